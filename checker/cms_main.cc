// checker-cms <input file> <correct output> <contestant output>
//
// The integer check as a CMS checker: the score on standard output, the
// message on standard error, exit 0; 1 when the check failed.
#include "checker/integer_check.h"
#include "checklib/console.h"
#include "checklib/protocol.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"

int main(int argc, char** argv) {
  platform::startPosixProcess();
  checklib::startConsole(platform::posixSystem());
  checklib::startUp(checklib::cmsProtocol(), argc, argv);
  checker::checkIntegerAnswer();
}
