// checker <input file> <output file> <answer file> [<result file>]
//
// Compares the integer in the contestant's output with the one in the answer
// file. The test's input file is opened but not read.
#include "checker/integer_check.h"
#include "checklib/console.h"
#include "checklib/start_up.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"

int main(int argc, char** argv) {
  platform::startPosixProcess();
  checklib::startConsole(platform::posixSystem());
  checklib::startUp(argc, argv);
  checker::checkIntegerAnswer();
}
