/*
 * Turns the judge's arguments into Options and holds the usage and help texts. One pass takes the
 * words up to "--", filling the options and stopping at the first error; what depends on several
 * options together is checked after it, since they may come in any order. A command line then goes
 * one of two ways: a package, which must pass packageError, or a tests folder with a solution
 * after "--". A lone folder without a solution fails here but is marked, so that main can look
 * whether it is a package and drop the error.
 */
#include "judge/options.h"

#include <cstdlib>

#include "judge/checker_protocol.h"
#include "judge/limit_number.h"
#include "judge/solution_environment.h"

namespace judge {

const char SYNOPSIS[] =
    "usage: {name} [options] TESTS_DIR -- SOLUTION [ARGS...]\n"
    "       {name} [options] --package DIR\n"
    "       {name} [options] DIR          (DIR a problem package: it holds problem.yaml)\n"
    "       {name} --help | --version\n";

// The defaults named in this text (2, 4, 256, 64 and one job) are set by the initialisers of
// Options, and the range of values by parseOptions; a change there has to be made here too.
const char DESCRIPTION[] =
    "Runs SOLUTION on every x_N.tst in TESTS_DIR, in order, checks its output\n"
    "against x_N.ans with the checker, as a contest system would, and prints\n"
    "one row per test and a summary.\n"
    "\n"
    "With a problem package (the legacy format, 2023-07-draft or 2025-09, as its\n"
    "problem.yaml says), first checks every test with its input validators and\n"
    "every answer with its output validator, then judges every submission under\n"
    "DIR/submissions/ on every test of DIR/data/sample and DIR/data/secret with\n"
    "the package's output validator (or its default validation) under the\n"
    "package's limits, and prints one row per submission: whether each test got\n"
    "a verdict its folder (and submissions.yaml) permits, and a warning for a\n"
    "run within the safety margin of the time limit.\n"
    "\n"
    "options:\n"
    "  --cpu-limit SECONDS    CPU time per test (default 2)\n"
    "  --wall-limit SECONDS   wall-clock time per test (default 4)\n"
    "  --memory-limit MIB     peak resident memory per test (default 256)\n"
    "  --output-limit MIB     the largest file the solution may write, its output\n"
    "                         and standard error included (default 64)\n"
    "  --jobs N               judge N tests side by side (default 1, so that the\n"
    "                         times are not disturbed)\n"
    "  --json FILE            also write every row to FILE as JSON\n"
    "  --html FILE            also write a report page to FILE, with a picture of\n"
    "                         every test (with a package: every submission, and\n"
    "                         the table of its tests)\n"
    "  --files                give the test as input.txt and take output.txt in a\n"
    "                         fresh working folder, instead of standard input and\n"
    "                         standard output\n"
    "  --checker PATH         the checker to run (default: the one built with the\n"
    "                         judge)\n"
    "  --checker-protocol P   how the checker is called and read, as its contest\n"
    "                         system does: native (the kit's own), icpc (an\n"
    "                         output validator: exit 42 or 43, judgemessage.txt)\n"
    "                         or cms (the score on standard output, the message\n"
    "                         on standard error); by default icpc for the kit's\n"
    "                         checker-icpc, cms for its checker-cms, else native\n"
    "  --keep DIR             keep what each test's run left in DIR/x_N/: the\n"
    "                         solution's output.txt and stderr.txt, the\n"
    "                         checker's result; DIR is made, or must be an\n"
    "                         empty folder of yours\n"
    "  --package DIR          judge the submissions of the problem package DIR;\n"
    "                         a limit given on the command line replaces the\n"
    "                         package's, --cpu-limit its time limit\n"
    "  --verbose              with a package: a row per test too\n"
    "  --env NAME[=VALUE]     give the solution NAME, with VALUE or the value it\n"
    "                         has here; it has only PATH, HOME (its working\n"
    "                         folder) and LANG=C otherwise (may be repeated)\n"
    "  --no-box               run the solution without a box of its own, as\n"
    "                         you, its limits kept by a cgroup where one can be\n"
    "                         made, else sampled (for a solution that needs more\n"
    "                         of the machine than a box shows)\n"
    "  --version              the kit's version\n"
    "  -h, --help             this text\n"
    "\n"
    "At a terminal the verdicts are coloured, unless NO_COLOR is set and not\n"
    "empty.\n"
    "\n"
    "The limits hold for the solution and every process it starts; everything\n"
    "left of them when a test ends is killed. Each test's solution runs in a box\n"
    "of its own where the machine allows: new namespaces, an unprivileged user,\n"
    "the system read-only and no file of yours but its program and arguments,\n"
    "limits a cgroup keeps. The summary says how the runs were kept. A\n"
    "package's submissions are built and run in such boxes too, the build\n"
    "seeing of the package only the submission itself.\n"
    "\n"
    "exit status: 0 every test accepted, 1 any test not accepted, 2 the\n"
    "judge's own error (bad options, no tests, a solution or checker that\n"
    "cannot be started, a --keep folder it refuses or could not keep every\n"
    "test's files in, a working folder it cannot make or remove, or a test\n"
    "it could not judge: a FAIL row, its check or a step of its own failed,\n"
    "which is never a verdict on the solution), 128+N interrupted by signal\n"
    "N, after cleaning up. With a package: 0 every submission judged got\n"
    "its promised verdicts, 1 any did not or a test is not what the\n"
    "package's validators accept, 2 a package it cannot read (a file of the\n"
    "wrong kind, a link that leads outside it) or a validator that does not\n"
    "build.\n"
    "\n"
    "Without a box (--no-box, or a machine that gives none, as the summary\n"
    "then says) {name} is no security sandbox: the solution runs as you, with\n"
    "your rights, and can read and write your files.\n";

// The first error wins, and the options read up to it are returned with it. As main asks for
// version and help before it looks at the error, "--help --bogus" shows the help, while "--bogus
// --help" is an error.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  // Outlives the loop on purpose: afterwards it stands at the "--", or equals the number of
  // arguments when there was none.
  std::size_t i = 0;
  auto fail = [&](const std::string& error) {
    parsed.error = error;
    return parsed;
  };
  // --package before another option takes the folder named on its own
  // (judge --package --verbose DIR): options come in any order.
  bool packageFlag = false;
  for (; i < arguments.size(); ++i) {
    std::string word = arguments[i];
    if (word == "--") break;
    // Returns at once, so the help needs neither a folder nor a solution.
    if (word == "-h" || word == "--help") {
      o.help = true;
      return parsed;
    }
    if (word == "--version") {
      o.version = true;
      return parsed;
    }
    // A lone "-" or "-x" is no folder anyone means: an option misspelt.
    if (word.starts_with("-") && !word.starts_with("--"))
      return fail("unknown option '" + word + "'");
    if (!word.starts_with("--")) {
      if (!o.testsFolder.empty()) return fail("more than one tests folder: '" + word + "'");
      o.testsFolder = word;
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Split at the first "=" only, so "--env=NAME=VALUE" leaves "NAME=VALUE" as the value.
    // "--json=" counts as having a value, an empty one, and so does not take the next word; it is
    // refused below.
    if (const std::size_t equals = word.find('='); equals != std::string::npos) {
      value = word.substr(equals + 1);
      word = word.substr(0, equals);
      hasValue = true;
    }
    if (word == "--files" || word == "--verbose" || word == "--no-box") {
      if (hasValue) return fail(word + " takes no value");
      if (word == "--no-box") {
        o.box = false;
      } else {
        (word == "--files" ? o.files : o.verbose) = true;
      }
      continue;
    }
    // Points at the limit to fill, and is null for an option that takes text. The same pointer
    // later tells which of the Given flags to set, which lets a package's own limit yield only to
    // one from the command line.
    double* number = word == "--cpu-limit"      ? &o.cpuSeconds
                     : word == "--wall-limit"   ? &o.wallSeconds
                     : word == "--memory-limit" ? &o.memoryMebibytes
                     : word == "--output-limit" ? &o.outputMebibytes
                                                : nullptr;
    const double smallest = word == "--cpu-limit" || word == "--wall-limit" ? MILLISECOND : BYTE;
    // A new option with a text value needs its name here, or it is unknown, and a branch of its
    // own below, because the last choice among the paths is the package.
    const bool text = word == "--checker" || word == "--json" || word == "--html" ||
                      word == "--jobs" || word == "--package" || word == "--env" ||
                      word == "--keep" || word == "--checker-protocol";
    if (!number && !text) return fail("unknown option '" + word + "'");
    // Has to come before the general rule for values, which would take "--verbose" in "--package
    // --verbose DIR" as the folder. Here only the flag is noted, DIR is then read as the tests
    // folder, and after the loop it is moved to package.
    if (!hasValue && word == "--package" &&
        (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--"))) {
      packageFlag = true;
      continue;
    }
    // The next word is the value even when it starts with a dash, so "--cpu-limit -1" is refused
    // as a number, not as an unknown option. Only a bare "--" is never taken.
    if (!hasValue) {
      if (i + 1 >= arguments.size() || arguments[i + 1] == "--") {
        return fail(word + " needs a value");
      }
      value = arguments[++i];
    }
    if (word == "--jobs") {
      char* end = nullptr;
      const long jobs = std::strtol(value.c_str(), &end, 10);
      // The end pointer must reach the end of the text, which refuses "4x". A number too large for
      // a long comes back as the largest long and fails the upper bound, so the cast to int cannot
      // lose anything.
      if (value.empty() || *end != '\0' || jobs < 1 || jobs > 256)
        return fail("--jobs takes a whole number from 1 to 256, not '" + value + "'");
      o.jobs = static_cast<int>(jobs);
    } else if (word == "--env") {
      if (const std::string error = environmentEntryError(value); !error.empty())
        return fail(error);
      // Kept as written and in order. An entry with a name alone gets its value later, when main
      // calls resolveEnvironmentEntries.
      o.environment.push_back(value);
    } else if (word == "--checker-protocol") {
      if (!checkerProtocolNamed(value))
        return fail("--checker-protocol takes native, icpc or cms, not '" + value + "'");
      o.checkerProtocol = value;
    } else if (!number) {
      // An empty path would look the same as an option not given, since an empty field means just
      // that in Options.
      if (value.empty()) return fail(word + " needs a path");
      (word == "--checker" ? o.checker
       : word == "--json"  ? o.json
       : word == "--html"  ? o.html
       : word == "--keep"  ? o.keep
                           : o.package) = value;
    } else if (!positiveNumber(value, *number, smallest)) {
      // The unit in the message follows from smallest: a time limit of 0.0001 seconds is a tenth
      // of a millisecond and ends here.
      return fail(word + " takes a positive number of " +
                  (smallest == MILLISECOND ? "seconds" : "MiB") +
                  " that is not 0 when rounded, not '" + value + "'");
    } else {
      (number == &o.cpuSeconds        ? o.cpuGiven
       : number == &o.wallSeconds     ? o.wallGiven
       : number == &o.memoryMebibytes ? o.memoryGiven
                                      : o.outputGiven) = true;
    }
  }
  // Settles a --package that had no value beside it: the folder named on its own becomes the
  // package. The tests folder is cleared, or the next check would complain that both were given.
  if (packageFlag) {
    if (!o.package.empty()) return fail("--package given twice");
    if (o.testsFolder.empty()) return fail("--package needs a value");
    o.package = o.testsFolder;
    o.testsFolder.clear();
  }
  if (!o.package.empty()) {
    if (!o.testsFolder.empty()) return fail("both a tests folder and --package given");
    // An index short of the end means that a "--" was found.
    if (i < arguments.size())
      return fail("a package is judged on its own submissions: no '--' and solution with it");
    if (const std::string error = packageError(o); !error.empty()) return fail(error);
    return parsed;
  }
  if (o.testsFolder.empty()) return fail("no tests folder given");
  // The error is set together with the mark, so it stands unless main finds a package in the
  // folder. This comes before the check of --verbose, because "judge --verbose DIR" is a good
  // command line for a package.
  if (i >= arguments.size()) {
    parsed.packageCandidate = true;
    return fail("no '--' before the solution");
  }
  if (o.verbose) return fail("--verbose is for judging a package");
  // Everything after the "--" belongs to the solution, dashes or not: from "tests -- ./a -v" the
  // index is 1 and the solution becomes "./a" and "-v".
  o.solution.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
  // Ensures that later code can read solution[0] as the program.
  if (o.solution.empty() || o.solution[0].empty()) return fail("no solution after '--'");
  return parsed;
}

// Asked on both ways to a package: by parseOptions for --package, and by main for a lone folder
// that proves to be one. An option that packages do not support has to be refused here to cover
// both. The limits are not refused, as they replace the package's own, and an explicit "--jobs 1"
// passes because it equals the default.
std::string packageError(const Options& options) {
  if (options.files) return "--files does not apply to a package";
  if (!options.checker.empty())
    return "--checker does not apply to a package: its own output validator checks it";
  if (!options.checkerProtocol.empty())
    return "--checker-protocol does not apply to a package: its own output validator checks it";
  if (!options.keep.empty()) return "--keep does not apply to a package";
  if (options.jobs != 1) return "--jobs does not apply to a package: its tests run one at a time";
  return "";
}

}  // namespace judge
