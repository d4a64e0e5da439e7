#include "platform/posix/program_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/child_process.h"
#include "platform/posix/folder_entries.h"
#include "platform/posix/posix_errors.h"

namespace platform {
namespace {

// Whether the kernel was taught formats of its own (binfmt_misc: a jar run
// by Java, a foreign machine's program through an emulator): then a file
// that is neither ELF nor a script may still run, and only exec can tell.
// A folder that cannot be read through tells of none.
bool formatsRegistered() {
  bool any = false;
  const int error = forEachEntry("/proc/sys/fs/binfmt_misc", [&](const dirent& entry) {
    const std::string_view name = entry.d_name;
    any = name != "register" && name != "status";
    return !any;
  });
  return error == 0 && any;
}

// Why the file at the path cannot be executed, as exec would say it (0
// when it can): what stat and access(X_OK) find, a folder EISDIR, anything
// but a regular file EACCES.
int executableFileError(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EACCES;
  return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

// Why an executable file cannot be run for what it holds, or empty when it
// can or that cannot be told (a file it may run but not read): the kernel
// runs an ELF program or a script whose #! line names an interpreter that
// can run, and refuses anything else.
std::string contentProblem(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return "";
  // As much as the kernel reads of a #! line.
  char head[256];
  ssize_t got;
  do {
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) return "";
  const std::string_view start(head, static_cast<std::size_t>(got));
  if (start.substr(0, 4) ==
      "\x7f"
      "ELF") {
    return "";
  }
  if (start.substr(0, 2) != "#!") {
    return formatsRegistered() ? "" : "it has no #! line, and is no ELF program";
  }
  std::size_t from = start.find_first_not_of(" \t", 2);
  if (from == std::string_view::npos) from = start.size();
  const std::size_t end = std::min(start.find_first_of(" \t\r\n", from), start.size());
  const std::string interpreter(start.substr(from, end - from));
  if (interpreter.empty()) return "its #! line names no interpreter";
  // A relative one is looked up from the folder it runs in, which is not
  // this one.
  if (interpreter.front() != '/') return "";
  const int error = executableFileError(interpreter);
  if (error == 0) return "";
  if (error == ENOENT) return "its #! line names " + interpreter + ", which is missing";
  return "its #! line names " + interpreter + ", which cannot be run: " + errnoText(error);
}

}  // namespace

// Looked up as execvp would, but before the fork, so that the child only
// makes the system call.
std::string resolveProgram(const std::string& program, int& error) {
  error = ENOENT;
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) {
    error = executableFileError(program);
    return error == 0 ? program : "";
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty entry is the current folder.
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += program;
    if (executableFileError(candidate) == 0) {
      error = 0;
      return candidate;
    }
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

bool canStart(const std::string& program) {
  int ignored;
  return !resolveProgram(program, ignored).empty();
}

std::string whyCannotStart(const std::string& program) {
  if (program.empty()) return "no program named";
  int error = 0;
  const std::string path = resolveProgram(program, error);
  if (path.empty() && program.find('/') == std::string::npos) {
    return "no program of that name on PATH";
  }
  switch (error) {
    case 0:
      return contentProblem(path);
    case ENOENT:
      return "it is missing";
    case ENOTDIR:
      return "a part of its path is no folder";
    case EISDIR:
      return "it is a folder";
    case EACCES: {
      struct stat info;
      if (::stat(program.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return "it is not a regular file";
        if ((info.st_mode & 0111) == 0) return "it is not executable (no x permission)";
      }
      return "permission denied";
    }
    default:
      return errnoText(error);
  }
}

std::string startErrorText(int error) {
  switch (error) {
    case ENOEXEC:
      return "not a program the system can run (no #! line, or not for this machine)";
    case ENOENT:
      return "missing, or the interpreter its #! line names is";
    case EACCES:
      return "permission denied: not executable, or a folder on its path is closed";
    case EISDIR:
      return "it is a folder";
    default:
      return errnoText(error);
  }
}

}  // namespace platform
