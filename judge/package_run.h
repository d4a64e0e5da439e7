// The judge's run over a problem package: its output validator built as a
// judge host builds it (every file flat in a fresh folder, then its build),
// every submission compiled and run on every test under the package's
// limits, in order, each checked by that validator under the ICPC protocol
// or by the default token comparison; then whether each got the verdict
// its folder promises.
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
int runPackageJudge(const Options& options, platform::ProcessRunner& runner,
                    platform::StandardOutput& out, platform::ErrorStream& err);

}  // namespace judge
