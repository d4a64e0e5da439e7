// The test generator's dialogue: for each of the nine tests it creates
// x_N.tst, asks "test #N: " for the number of vertices, draws the graph and
// writes the test file, then x_N.ans with the number of edges whose two ends
// differ in colour. The first failed file or console operation stops the
// program with a run-time error.
//
// A size above 100 does not fit the matrix. At a terminal the operator is
// told so and asked again for the same test; from a script the program stops
// with a range-check error, so that a script never gets shifted tests.
#pragma once

#include "platform/file_system.h"
#include "platform/process_exit.h"
#include "platform/standard_streams.h"

namespace testgen {

struct GeneratorServices {
  platform::FileSystem& files;
  platform::StandardInput& in;
  platform::StandardOutput& out;
  platform::ProcessExit& exit;
};

// Runs the whole dialogue and ends the process: status 0 after test 9, or
// the run-time error's number.
[[noreturn]] void runGenerator(GeneratorServices& services);

}  // namespace testgen
