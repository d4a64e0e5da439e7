// checker-icpc <input file> <answer file> <feedback dir> [flags...] < output
//
// The integer check as an output validator of DOMjudge, Kattis and
// problemtools: exit 42 accepted, 43 rejected, 1 when the check failed.
#include "checker/integer_check.h"
#include "checklib/console.h"
#include "checklib/protocol.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"

int main(int argc, char** argv) {
  platform::startPosixProcess();
  checklib::startConsole(platform::posixSystem());
  checklib::startUp(checklib::icpcProtocol(), argc, argv);
  checker::checkIntegerAnswer();
}
