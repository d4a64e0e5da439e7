#include "sandbox/trace.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/write_all.h"

namespace sandbox {
namespace {

constexpr const char* PREFIX = "cgkit trace: ";
constexpr std::size_t MOST_PARTS = 14;

}  // namespace

bool tracing() {
  static const bool asked = [] {
    const char* value = std::getenv("CGKIT_TRACE");
    return value && *value;
  }();
  return asked;
}

void trace(std::string_view line) {
  const int saved = errno;  // a failure about to be told keeps its errno
  const std::string text = PREFIX + std::string(line) + "\n";
  // A standard error that takes no trace loses it: the trace is no part of
  // the judge's work.
  static_cast<void>(platform::writeAll(STDERR_FILENO, text.data(), text.size()));
  errno = saved;
}

void traceParts(int fd, const char* const parts[], std::size_t count) {
  if (fd < 0) return;
  iovec pieces[MOST_PARTS + 2];
  std::size_t n = 0;
  pieces[n++] = {const_cast<char*>(PREFIX), std::strlen(PREFIX)};
  for (std::size_t i = 0; i < count && i < MOST_PARTS; ++i) {
    pieces[n++] = {const_cast<char*>(parts[i]), std::strlen(parts[i])};
  }
  pieces[n++] = {const_cast<char*>("\n"), 1};
  const int saved = errno;  // a failure being reported must keep its errno
  ssize_t written;
  do {
    written = ::writev(fd, pieces, static_cast<int>(n));
  } while (written < 0 && errno == EINTR);
  errno = saved;
}

const char* decimal(long long number, char* text) {
  char digits[24];
  std::size_t n = 0;
  unsigned long long magnitude = number < 0 ? 0ull - static_cast<unsigned long long>(number)
                                            : static_cast<unsigned long long>(number);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  std::size_t at = 0;
  if (number < 0) text[at++] = '-';
  while (n > 0) text[at++] = digits[--n];
  text[at] = '\0';
  return text;
}

}  // namespace sandbox
