// The judge's run over a test set: every x_N.tst of the folder, the solution
// under its limits, then the checker with a result file, exactly as a
// contest system runs it. Tests may be judged side by side (--jobs); rows
// are printed in the order of N, each as soon as it and all before it are
// done. Before any test is judged it makes sure it can judge them all: the
// test set whole (judge/test_listing.h), the solution and the checker able
// to start, the report files writable; otherwise it stops, saying why. At a
// terminal a line of progress stands under the rows while they wait.
#pragma once

#include "judge/options.h"
#include "platform/child_process.h"
#include "platform/error_stream.h"
#include "platform/judge_machine.h"
#include "platform/standard_streams.h"

namespace judge {

// Returns the exit status: 0 every test accepted, 1 not, 2 the judge's own
// error (reported on err), 128 + N when signal N interrupted it.
int runJudge(const Options& options, platform::JudgeMachine& machine,
             platform::ProcessRunner& runner, platform::StandardOutput& out,
             platform::ErrorStream& err);

}  // namespace judge
