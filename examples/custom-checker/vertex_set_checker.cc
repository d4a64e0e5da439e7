// The checker of a problem whose answer is a set of vertices, in any order:
// the answer file and the contestant's output both hold the count k, then k
// vertex numbers from 1 to 100. The contestant's set must be the jury's;
// a vertex named twice, or outside 1 to 100, is a wrong answer.
//
// Built once per contest protocol (CONTEST_PROTOCOL is nativeProtocol,
// icpcProtocol or cmsProtocol; the native one when the build names none);
// everything else, the reading, the routing of problems by file and the
// report, is checklib's.
#include <bitset>

#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "checklib/verdict.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"

#ifndef CONTEST_PROTOCOL
#define CONTEST_PROTOCOL nativeProtocol
#endif

namespace {

constexpr int MAX_VERTEX = 100;

// Reads a set from a scanner; the scanner's role decides what a bad number
// means, and a set that breaks the rules is the contestant's wrong answer
// (or the jury's failure, through the same role).
std::bitset<MAX_VERTEX + 1> readSet(checklib::FileScanner& scanner) {
  std::bitset<MAX_VERTEX + 1> set;
  const int count = scanner.readInteger();
  if (count < 0 || count > MAX_VERTEX) scanner.reject(checklib::VERDICT_WA, "Bad count");
  for (int i = 0; i < count; ++i) {
    const int vertex = scanner.readInteger();
    if (vertex < 1 || vertex > MAX_VERTEX) scanner.reject(checklib::VERDICT_WA, "No such vertex");
    if (set[vertex]) scanner.reject(checklib::VERDICT_WA, "A vertex named twice");
    set[vertex] = true;
  }
  return set;
}

[[noreturn]] void checkVertexSet() {
  const auto contestant = readSet(checklib::outputScanner);
  const auto jury = readSet(checklib::answerScanner);
  checklib::conclude(contestant == jury ? checklib::VERDICT_OK : checklib::VERDICT_WA,
                     contestant == jury ? "" : "Another set");
}

}  // namespace

int main(int argc, char** argv) {
  platform::startPosixProcess();
  checklib::startConsole(platform::posixSystem());
  checklib::startUp(checklib::CONTEST_PROTOCOL(), argc, argv);
  checkVertexSet();
}
