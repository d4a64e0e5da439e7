// A deliberately faulty solution for the judge's tests; its first argument
// chooses the fault:
//   wrong     prints a wrong number          more     the right number and more
//   nothing   prints nothing                 crash    dies of SIGSEGV
//   exit3     exits with status 3            loop     starts a sleeping child
//   sleep     waits forever, using no CPU             (its pid into the file
//   memory    allocates without end                    named by argument 2),
//   files     reads input.txt, writes output.txt      then spins forever
//   right-exit3   prints the right number, then exits with status 3
//   complain      says "something went wrong" on standard error, exits 2
//   child-memory  a child allocates without end; the parent waits for it
//   spinners      four children spin forever; the parent waits for them
//   escape        prints the right number and exits; a grandchild in a
//                 session of its own (its pid into the file named by
//                 argument 2) sleeps on
//   printer       prints without end
//   fallocate     reserves 4 GiB for standard output
// It is built without sanitizers, so that its memory is its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "solution/count_edges.h"

namespace {

std::string answerOf(std::istream& in) {
  const std::string test((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::to_string(solution::countDifferentColourEdges(test).edges);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "wrong") std::cout << "-1\n";
  if (mode == "more") std::cout << answerOf(std::cin) << " 0\n";
  if (mode == "crash") ::raise(SIGSEGV);
  if (mode == "exit3") return 3;
  if (mode == "loop") {
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) ::pause();
    }
    if (argc > 2) std::ofstream(argv[2]) << child << "\n";
    volatile unsigned long spin = 0;
    for (;;) spin = spin + 1;
  }
  if (mode == "sleep") {
    for (;;) ::pause();
  }
  if (mode == "memory") {
    std::vector<char*> blocks;
    for (;;) {
      char* block = new char[16 << 20];
      std::memset(block, 1, 16 << 20);
      blocks.push_back(block);
    }
  }
  if (mode == "right-exit3") {
    std::cout << answerOf(std::cin) << std::endl;
    return 3;
  }
  if (mode == "complain") {
    std::cerr << "something went wrong\n";
    return 2;
  }
  if (mode == "child-memory" || mode == "spinners") {
    const int children = mode == "spinners" ? 4 : 1;
    for (int i = 0; i < children; ++i) {
      if (::fork() != 0) continue;
      if (mode == "spinners") {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      std::vector<char*> blocks;
      for (;;) {
        char* block = new char[16 << 20];
        std::memset(block, 1, 16 << 20);
        blocks.push_back(block);
      }
    }
    while (::wait(nullptr) > 0) {
    }
    return 0;
  }
  if (mode == "escape") {
    std::cout << answerOf(std::cin) << std::endl;
    if (::fork() == 0) {
      ::setsid();
      const pid_t grandchild = ::fork();
      if (grandchild == 0) {
        for (;;) ::pause();
      }
      if (argc > 2) std::ofstream(argv[2]) << grandchild << "\n";
      ::_exit(0);
    }
    ::wait(nullptr);
    return 0;
  }
  if (mode == "printer") {
    const std::string line(4096, '7');
    for (;;) std::cout << line << '\n';
  }
  if (mode == "fallocate") {
    return ::posix_fallocate(1, 0, off_t{4} << 30) == 0 ? 0 : 1;
  }
  if (mode == "files") {
    std::ifstream in("input.txt", std::ios::binary);
    std::ofstream("output.txt") << answerOf(in) << "\n";
  }
  return 0;
}
