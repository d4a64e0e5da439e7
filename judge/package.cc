/*
 * Reads a problem package from disk into one Package and refuses it at the first thing that makes
 * it unusable. readPackage runs the steps in order: folder, problem.yaml, time limit, tests,
 * validator, submissions. The later steps are helpers that fill their part of the same Package and
 * return false with the error set; what can merely be left out is recorded in notes. The helpers
 * share one error string that must be empty when they start, because it alone tells a failed
 * listing from an empty folder. Choosing a language and writing a validator's build script work on
 * names only and open no file.
 */
#include "judge/package.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "platform/work_files.h"

namespace judge {
namespace {

using platform::Links;
using platform::PathKind;

// Deeper than any package's groups; a link that loops stops here.
constexpr int DEEPEST = 16;
// Far more than problem.yaml or .timelimit ever holds.
constexpr std::size_t CONFIG_LIMIT = 1 << 20;

// The package's files are the jury's: a link among them is followed.
PathKind kindOf(const std::string& path) {
  // walkFiles bypasses this helper in the one place where a link must not be followed.
  return platform::pathKind(path, Links::followed);
}

// The last name of a path.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// From the last '.' of the last name on, as a file's extension is taken:
// none for a name that only starts with a '.'.
std::string extensionOf(const std::string& path) {
  const std::string name = baseName(path);
  const std::size_t dot = name.rfind('.');
  // The last '.' of ".." is at position 1, so the test for 0 does not catch it. "a.tar.cc" gives
  // ".cc".
  if (dot == std::string::npos || dot == 0 || name == "..") return "";
  return name.substr(dot);
}

// An absolute path with its "." and ".." taken lexically and no '/'
// doubled or at the end.
std::string normalPath(const std::string& absolute) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Cuts at each '/' and keeps a stack of names: "/a//b/../c/" pushes a and b, drops b at "..",
  // pushes c and gives "/a/c". The empty pieces from doubled and outer slashes are skipped.
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string name = absolute.substr(start, end - start);
    if (name == "..") {
      // At the root there is nothing to drop, so "/../a" becomes "/a".
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path.empty() ? "/" : path;
}

// A configuration file of the package, whole; none with error set.
std::optional<std::string> readConfigFile(const std::string& path, std::string& error) {
  // One byte more than the limit is asked for, so that a file that is too large can be told from
  // one of exactly 1048576 bytes.
  std::optional<std::string> bytes =
      platform::readRegularFile(path, CONFIG_LIMIT + 1, error, Links::followed);
  if (bytes && bytes->size() > CONFIG_LIMIT) {
    error = path + " is larger than " + std::to_string(CONFIG_LIMIT >> 20) + " MiB";
    return std::nullopt;
  }
  return bytes;
}

// The names in a folder in byte order, as problemtools' sorted listing
// gives them.
std::vector<std::string> sortedNames(const std::string& folder, std::string& error) {
  std::optional<std::vector<std::string>> names = platform::folderEntries(folder, error);
  // A failed listing looks like an empty folder to the caller, who must test error afterwards.
  if (!names) return {};
  std::sort(names->begin(), names->end());
  return *names;
}

// Every test under a folder of data/: a .ans with its .in, folders in
// place among the files, in the order of their names.
bool collectTests(const std::string& folder, const std::string& prefix, int depth,
                  std::vector<PackageTest>& tests, std::string& error) {
  // data/sample and data/secret are depth 0. Links to folders are followed here, so without this
  // bound a link to a parent folder would recurse without end.
  if (depth > DEEPEST) {
    error = "folders nested too deep under " + folder;
    return false;
  }
  const std::vector<std::string> names = sortedNames(folder, error);
  if (!error.empty()) return false;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (kindOf(path) == PathKind::folder) {
      if (!collectTests(path, prefix + name + "/", depth + 1, tests, error)) return false;
      continue;
    }
    const bool answer = name.ends_with(".ans");
    // Files with other endings may lie beside the tests and are passed over without a note.
    if (!answer && !name.ends_with(".in")) continue;
    const std::string base = name.substr(0, name.size() - (answer ? 4 : 3));
    const std::string input = folder + "/" + base + ".in";
    const std::string other = folder + "/" + base + (answer ? ".in" : ".ans");
    // Checked from both sides, so a lone .in is refused as well as a lone .ans; a test half there
    // would otherwise go missing unseen.
    if (kindOf(other) != PathKind::regularFile) {
      error = "data/" + prefix + name + " has no " + (answer ? "input " : "answer ") + "data/" +
              prefix + base + (answer ? ".in" : ".ans");
      return false;
    }
    // Both files of a pair come through this loop, and adding only at the .ans makes them one
    // test. In data/secret/group, "x_1.ans" gives the name "secret/group/x_1".
    if (answer) tests.push_back({prefix + base, input, path});
  }
  return true;
}

// Every file in a folder depth levels under top, and under its folders.
bool walkFiles(const std::string& top, const std::string& folder, int depth,
               std::vector<std::string>& files, std::string& error) {
  const std::vector<std::string> names = sortedNames(folder, error);
  if (!error.empty()) return false;
  // An empty folder below the limit holds nothing to lose, so it does not refuse the package.
  if (!names.empty() && depth > DEEPEST) {
    error = "folders nested too deep under " + top;
    return false;
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (platform::pathKind(path, Links::notFollowed) == PathKind::folder) {
      // Going into a folder at its place among the names sorts name by name: "a/x" comes before
      // "a.c", although '.' sorts before '/' when whole paths are compared.
      if (!walkFiles(top, path, depth + 1, files, error)) return false;
    } else if (kindOf(path) == PathKind::regularFile) {
      files.push_back(path);
    }
  }
  return true;
}

// Every file under a folder, in the order of their paths from there, name
// by name. A link to a file counts as the file; a link to a folder is not
// entered, so that no link makes the walk loop.
bool filesUnder(const std::string& folder, std::vector<std::string>& files, std::string& error) {
  return walkFiles(folder, folder, 0, files, error);
}

// The order here is the order of package.submissions, which is to have the accepted ones first.
const Promise PROMISES[] = {Promise::accepted, Promise::wrongAnswer, Promise::runtimeError,
                            Promise::timeLimit};

// Goes through the promised folders in the order of PROMISES, each one optional, and adds one
// Submission per usable name. Names that start with '.' are skipped without a note; other names
// that do not fit leave one.
bool readSubmissions(Package& package, std::string& error) {
  const std::string top = package.folder + "/submissions";
  if (kindOf(top) != PathKind::folder) {
    error = "no submissions/ folder in " + package.folder;
    return false;
  }
  std::set<std::string> known;
  for (const Promise promise : PROMISES) known.insert(promiseFolder(promise));
  for (const std::string& name : sortedNames(top, error)) {
    if (!known.count(name) && name.front() != '.')
      package.notes.push_back("submissions/" + name + " left out: not a folder of a verdict " +
                              "a pass-fail problem promises");
  }
  // If the listing failed, the loop above ran over nothing, and only this test tells that from an
  // empty folder.
  if (!error.empty()) return false;
  for (const Promise promise : PROMISES) {
    const std::string folder = top + "/" + promiseFolder(promise);
    if (kindOf(folder) != PathKind::folder) continue;
    for (const std::string& name : sortedNames(folder, error)) {
      const std::string shown = std::string(promiseFolder(promise)) + "/" + name;
      if (name.front() == '.') continue;
      if (!isSubmissionName(name)) {
        package.notes.push_back("submissions/" + shown + " left out: not a submission's name");
        continue;
      }
      Submission submission;
      submission.promise = promise;
      submission.name = shown;
      submission.path = folder + "/" + name;
      std::vector<std::string> files;
      const bool isFolder = kindOf(submission.path) == PathKind::folder;
      if (isFolder) {
        // An executable build decides before any source is looked at, so such a folder is taken
        // whatever its language, and its sources stay empty.
        if (platform::isExecutableFile(submission.path + "/build", Links::followed)) {
          submission.language = Language::buildRun;
          package.submissions.push_back(submission);
          continue;
        }
        if (!filesUnder(submission.path, files, error)) return false;
      } else {
        files.push_back(submission.path);
      }
      submission.language = languageOfFiles(files, submission.sources);
      // The submission stays in the list with its reason, so it can be reported, and it counts
      // when readPackage asks whether there are any submissions.
      if (submission.language == Language::none)
        submission.skipped = std::string("not judged: ") +
                             (isFolder ? "no C or C++ source in it" : "not a C or C++ source") +
                             "; only those, and folders with an executable build, are judged here";
      package.submissions.push_back(submission);
    }
    if (!error.empty()) return false;
  }
  return true;
}

// With default validation nothing here can fail but the listing of the folder. With custom
// validation there must be exactly one entry, a file or a folder, and its files are listed flat in
// validatorFiles.
bool readValidator(Package& package, std::string& error) {
  const std::string top = package.folder + "/output_validators";
  const bool custom = package.config.validation == "custom";
  if (kindOf(top) != PathKind::folder) {
    if (custom) error = "validation is custom, but there is no output_validators/ folder";
    // A missing folder is fine for default validation and an error for custom.
    return !custom;
  }
  std::vector<std::string> names;
  for (const std::string& name : sortedNames(top, error)) {
    if (name.front() != '.') names.push_back(name);
  }
  if (!error.empty()) return false;
  if (!custom) {
    if (!names.empty())
      package.notes.push_back("output_validators/ left out: validation is default");
    return true;
  }
  if (names.size() != 1) {
    error = names.empty() ? "validation is custom, but output_validators/ is empty"
                          : "more than one output validator in output_validators/";
    return false;
  }
  package.validatorName = "output_validators/" + names[0];
  const std::string program = top + "/" + names[0];
  std::vector<std::string> files;
  if (kindOf(program) == PathKind::folder) {
    if (!filesUnder(program, files, error)) return false;
  } else {
    files.push_back(program);
  }
  if (files.empty()) {
    error = package.validatorName + " holds no file";
    return false;
  }
  // A judge host keeps every file under its base name in one folder: two of
  // one name would overwrite each other there.
  std::set<std::string> basenames;
  for (const std::string& file : files) {
    const std::string basename = baseName(file);
    // insert reports false for a name already there, so "a/util.h" and "b/util.h" refuse the
    // package instead of one replacing the other.
    if (!basenames.insert(basename).second) {
      error = package.validatorName + " holds two files named " + basename +
              ", which a judge host keeps in one folder";
      return false;
    }
    package.validatorFiles.push_back({basename, file});
  }
  return true;
}

}  // namespace

// These names are also the folders that readSubmissions looks for on disk, so changing one changes
// which submissions are found. The switch has no default, which lets a compiler warn when a new
// Promise is not handled.
const char* promiseFolder(Promise promise) {
  switch (promise) {
    case Promise::accepted:
      return "accepted";
    case Promise::wrongAnswer:
      return "wrong_answer";
    case Promise::runtimeError:
      return "run_time_error";
    case Promise::timeLimit:
      return "time_limit_exceeded";
  }
  return "";
}

const char* promiseVerdict(Promise promise) {
  switch (promise) {
    case Promise::accepted:
      return "AC";
    case Promise::wrongAnswer:
      return "WA";
    case Promise::runtimeError:
      return "RTE";
    case Promise::timeLimit:
      return "TLE";
  }
  return "";
}

bool isProblemPackage(const std::string& folder) {
  return kindOf(folder + "/problem.yaml") == PathKind::regularFile;
}

// Files of other kinds, headers among them, do not count and are not added to sources.
Language languageOfFiles(const std::vector<std::string>& files, std::vector<std::string>& sources) {
  std::vector<std::string> cpp, c;
  for (const std::string& file : files) {
    const std::string extension = extensionOf(file);
    if (extension == ".c") {
      c.push_back(file);
    } else if (extension == ".cc" || extension == ".C" || extension == ".cpp" ||
               extension == ".cxx" || extension == ".c++") {
      cpp.push_back(file);
    }
  }
  // Two .cc and two .c files give C++ with only the two .cc as sources; one .cc and two .c give C.
  // The test for empty keeps a folder without any source from passing as a tie of 0 to 0.
  if (!cpp.empty() && cpp.size() >= c.size()) {
    sources.insert(sources.end(), cpp.begin(), cpp.end());
    return Language::cpp;
  }
  if (!c.empty()) {
    sources.insert(sources.end(), c.begin(), c.end());
    return Language::c;
  }
  return Language::none;
}

// Takes the names by value because it sorts them. The script names a single source, so any others
// must be reached through it, by an include for instance.
std::string validatorBuildScript(std::vector<std::string> basenames) {
  std::sort(basenames.begin(), basenames.end());
  auto quoted = [](const std::string& name) {
    std::string text = "'";
    // A single quote cannot stand inside single quotes in sh, so it closes them, adds an escaped
    // quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
  // The names decide, not the order of the extensions: with "a.cc" and "b.cpp" the result is
  // "a.cc", although ".cpp" is listed first.
  auto first = [&](std::initializer_list<const char*> extensions) -> std::string {
    for (const std::string& name : basenames) {
      for (const char* extension : extensions) {
        if (extensionOf(name) == extension) return name;
      }
    }
    return "";
  };
  const std::string header = "#!/bin/sh\n\n";
  // C goes first whatever the names: with "a.cpp" and "b.c" it is "b.c" that gets compiled.
  if (const std::string c = first({".c"}); !c.empty())
    return header + "gcc -Wall -O2 -std=gnu11 " + quoted(c) + " -o run -lm\n";
  if (const std::string cpp = first({".cpp", ".C", ".cc"}); !cpp.empty())
    return header + "g++ -Wall -O2 -std=gnu++20 " + quoted(cpp) + " -o run\n";
  // The name, quoted already, closes and reopens the quotes of the echo around it. For check.py
  // the line written to run is: python3 "$COMPARE_DIR/check.py" "$@".
  if (const std::string py = first({".py"}); !py.empty()) {
    // The run script finds the source beside itself, wherever it is called from.
    return header + "echo '#!/bin/sh' > run\n" + "echo 'COMPARE_DIR=$(dirname \"$0\")' >> run\n" +
           "echo 'python3 \"$COMPARE_DIR/'" + quoted(py) + "'\" \"$@\"' >> run\n" +
           "chmod +x run\n";
  }
  return "";
}

bool isSubmissionName(const std::string& name) {
  // Static, so that the expression is compiled once. It needs at least two characters before an
  // optional ".c++", and regex_match tests the whole name, not a part of it.
  static const std::regex pattern("[a-zA-Z0-9][a-zA-Z0-9_.-]*[a-zA-Z0-9](\\.c\\+\\+)?");
  return std::regex_match(name, pattern);
}

// Cheap and basic checks come first, so the error names the most basic thing wrong. After an error
// the package may be partly filled and is not to be used.
ReadPackage readPackage(const std::string& folder) {
  ReadPackage read;
  Package& package = read.package;
  // An empty name stays empty instead of being made absolute, and the test below then refuses it.
  const std::string absolute = folder.empty() ? "" : platform::absolutePath(folder);
  package.folder = absolute.empty() ? "" : normalPath(absolute);
  auto fail = [&](const std::string& error) {
    read.error = error;
    return read;
  };
  if (package.folder.empty() || kindOf(package.folder) != PathKind::folder)
    return fail("no package folder " + folder);
  const std::string& top = package.folder;
  std::string error;
  if (kindOf(top + "/problem.yaml") != PathKind::regularFile)
    return fail("not a problem package: no problem.yaml in " + folder);
  const std::optional<std::string> yaml = readConfigFile(top + "/problem.yaml", error);
  if (!yaml) return fail(error);
  const ReadConfig config = parseProblemYaml(*yaml);
  if (!config.error.empty()) return fail("problem.yaml, " + config.error);
  package.config = config.config;

  // Both this and the validation are checked before any test or submission is read, as the later
  // steps assume a pass-fail problem with one of two kinds of validation.
  if (package.config.type != "pass-fail")
    return fail("problem.yaml: type " + package.config.type +
                ": only pass-fail problems are judged here");
  if (package.config.validation != "default" && package.config.validation != "custom")
    return fail("problem.yaml: validation '" + package.config.validation +
                "': only default and custom validation are judged here");

  // As a judge host imports it: .timelimit, or problem.yaml's time_limit,
  // and the package is refused when the two disagree.
  package.timeLimit = package.config.timeLimit;
  if (package.timeLimit) package.timeLimitFrom = "problem.yaml";
  // Anything by that name is read, not just a regular file, so an unusable .timelimit stops the
  // package instead of being taken for none.
  if (kindOf(top + "/.timelimit") != PathKind::missing) {
    const std::optional<std::string> text = readConfigFile(top + "/.timelimit", error);
    if (!text) return fail(error);
    const std::optional<double> seconds = parseTimeLimitFile(*text);
    if (!seconds) return fail(".timelimit does not hold a positive number of seconds");
    // Compared with a slack of 1e-9 s, so that two values that differ only by rounding agree; 2
    // against 2.5 is refused.
    if (package.timeLimit && std::fabs(*package.timeLimit - *seconds) > 1e-9) {
      std::ostringstream message;
      message << "conflicting time limits: .timelimit says " << *seconds
              << " s, problem.yaml's limits.time_limit " << *package.timeLimit << " s";
      return fail(message.str());
    }
    package.timeLimit = seconds;
    package.timeLimitFrom = ".timelimit";
  }

  // The order puts the sample tests before the secret ones in package.tests. Either folder may be
  // missing, as long as the two together hold a test.
  for (const char* group : {"sample", "secret"}) {
    const std::string data = top + "/data/" + group;
    if (kindOf(data) != PathKind::folder) continue;
    if (!collectTests(data, std::string(group) + "/", 0, package.tests, error)) return fail(error);
  }
  if (package.tests.empty()) return fail("no tests (.in with .ans) in data/sample or data/secret");
  // Has to follow the reading of problem.yaml, whose validation decides whether a validator is
  // wanted at all.
  if (!readValidator(package, error)) return fail(error);
  if (!readSubmissions(package, error)) return fail(error);
  if (package.submissions.empty()) return fail("no submissions under submissions/");
  return read;
}

}  // namespace judge
