// The judge's run over a problem package: its output validator built as a
// judge host builds it (every file flat in a fresh folder, then its build),
// every submission compiled and run on every test under the package's
// limits, in order, each checked by that validator under the ICPC protocol
// or by the default token comparison; then whether each got the verdict
// its folder promises.
//
// Each submission is built and run as a solution is judged: in a box of its
// own (platform/child_process.h), unless --no-box, the compiler or its
// build too. The build's box sees of the package only the submission, its
// file or its folder, read-only (a folder with a build gets a copy of its
// own, which the build writes in), and leaves the program in a folder of
// the judge's, which each run's box then shows read-only; no box sees a
// test or an answer, and each run gets the test on standard input. The
// output validator is the jury's own and runs outside any box, like the
// kit's checker.
//
// The time limit is the package's (.timelimit, or problem.yaml's
// limits.time_limit, or --cpu-limit); without one it is set as
// problemtools sets it: the accepted submissions run first, under a
// generous limit, and the limit is the slowest one's CPU time times
// limits.time_multiplier, rounded, at least 1 s.
#pragma once

#include "judge/options.h"
#include "platform/child_process.h"
#include "platform/error_stream.h"
#include "platform/judge_machine.h"
#include "platform/standard_streams.h"

namespace judge {

// The limit the accepted submissions run under while the time limit is yet
// to be set from them.
constexpr double GENEROUS_SECONDS = 60;
// The limit when there is no accepted submission to set it from: DOMjudge's
// default.
constexpr double FALLBACK_SECONDS = 10;

// Returns the exit status: 0 every submission judged got its promised
// verdict, 1 any did not, 2 the judge's own error (reported on err: a
// package it cannot read, an output validator that does not build), 128 + N
// when signal N interrupted it.
int runPackageJudge(const Options& options, platform::JudgeMachine& machine,
                    platform::ProcessRunner& runner, platform::StandardOutput& out,
                    platform::ErrorStream& err);

}  // namespace judge
