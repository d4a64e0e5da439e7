/*
 * Forks a child that redirects its streams and executes the program, while the parent waits and
 * then reads the captured standard error back from a temporary file.
 */
#include "bench/run_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace bench {

Run runProcess(const std::vector<std::string>& argv, const std::string& input,
               const std::string& output, const std::string& folder) {
  char errPath[] = "/tmp/kit-bench-err-XXXXXX";
  const int errFd = ::mkstemp(errPath);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    // Done before the opens, so relative input and output paths resolve inside folder.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
    if (!input.empty()) ::dup2(::open(input.c_str(), O_RDONLY), 0);
    ::dup2(errFd, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child killed by a signal gives -1; one that could not be executed gives 127.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxResidentKiB = usage.ru_maxrss;
  // A fresh open reads from the start, whereas errFd shares the offset the child's writes moved.
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  run.err = text.str();
  ::close(errFd);
  ::unlink(errPath);
  return run;
}

}  // namespace bench
