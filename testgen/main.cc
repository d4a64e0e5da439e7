// testgen: asks for the number of vertices of each of nine tests and writes
// x_1.tst ... x_9.tst and x_1.ans ... x_9.ans into the current directory.
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"
#include "platform/standard_streams.h"
#include "testgen/generator.h"

int main() {
  platform::startPosixProcess();
  testgen::GeneratorServices services{platform::posixFileSystem(), platform::posixStandardInput(),
                                      platform::posixStandardOutput(),
                                      platform::posixProcessExit()};
  platform::endOnInterrupt(255);
  testgen::runGenerator(services);
}
