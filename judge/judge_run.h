// The judge's run over a test set: every x_N.tst of the folder in the order
// of N, the solution under its limits, then the checker with a result file,
// exactly as a contest system runs it. A row is printed as each test ends.
#pragma once

#include "judge/options.h"
#include "platform/error_stream.h"
#include "platform/standard_streams.h"

namespace judge {

// Returns the exit status: 0 every test accepted, 1 not, 2 the judge's own
// error (reported on err).
int runJudge(const Options& options, platform::StandardOutput& out, platform::ErrorStream& err);

}  // namespace judge
