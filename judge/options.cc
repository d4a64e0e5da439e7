#include "judge/options.h"

#include <cstdlib>

namespace judge {

const char USAGE[] =
    "usage: judge [options] TESTS_DIR -- SOLUTION [ARGS...]\n"
    "\n"
    "Runs SOLUTION on every x_N.tst in TESTS_DIR, in order, checks its output\n"
    "against x_N.ans with the checker, as a contest system would, and prints\n"
    "one row per test and a summary.\n"
    "\n"
    "options:\n"
    "  --cpu-limit SECONDS    CPU time per test (default 2)\n"
    "  --wall-limit SECONDS   wall-clock time per test (default 4)\n"
    "  --memory-limit MIB     peak resident memory per test (default 256)\n"
    "  --files                give the test as input.txt and take output.txt in a\n"
    "                         fresh working folder, instead of standard input and\n"
    "                         standard output\n"
    "  --checker PATH         the checker to run (default: the one built with the\n"
    "                         judge)\n"
    "  -h, --help             this text\n"
    "\n"
    "exit status: 0 every test accepted, 1 any test not accepted (a failed\n"
    "check included), 2 the judge's own error (bad options, no tests, a\n"
    "solution or checker that cannot be started).\n"
    "\n"
    "judge is a local tool for problem setters, not a security sandbox: the\n"
    "solution runs as you, with your rights, and can read and write your files.\n"
    "Judge only programs you trust.\n";

namespace {

bool positiveNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && value > 0 && value < 1e6;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  std::size_t i = 0;
  auto fail = [&](const std::string& error) {
    parsed.error = error;
    return parsed;
  };
  for (; i < arguments.size(); ++i) {
    std::string word = arguments[i];
    if (word == "--") break;
    if (word == "-h" || word == "--help") {
      o.help = true;
      return parsed;
    }
    if (word.rfind("--", 0) != 0) {
      if (!o.testsFolder.empty()) return fail("more than one tests folder: '" + word + "'");
      o.testsFolder = word;
      continue;
    }
    std::string value;
    bool hasValue = false;
    if (const std::size_t equals = word.find('='); equals != std::string::npos) {
      value = word.substr(equals + 1);
      word = word.substr(0, equals);
      hasValue = true;
    }
    if (word == "--files") {
      if (hasValue) return fail("--files takes no value");
      o.files = true;
      continue;
    }
    double* number = word == "--cpu-limit"      ? &o.cpuSeconds
                     : word == "--wall-limit"   ? &o.wallSeconds
                     : word == "--memory-limit" ? &o.memoryMebibytes
                                                : nullptr;
    if (!number && word != "--checker") return fail("unknown option '" + word + "'");
    if (!hasValue) {
      if (i + 1 >= arguments.size() || arguments[i + 1] == "--") {
        return fail(word + " needs a value");
      }
      value = arguments[++i];
    }
    if (!number) {
      if (value.empty()) return fail("--checker needs a path");
      o.checker = value;
    } else if (!positiveNumber(value, *number)) {
      return fail(word + " takes a positive number, not '" + value + "'");
    }
  }
  if (o.testsFolder.empty()) return fail("no tests folder given");
  if (i >= arguments.size()) return fail("no '--' before the solution");
  o.solution.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
  if (o.solution.empty() || o.solution[0].empty()) return fail("no solution after '--'");
  return parsed;
}

}  // namespace judge
