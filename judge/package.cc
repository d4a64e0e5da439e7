#include "judge/package.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "judge/package_paths.h"
#include "judge/shown_name.h"
#include "judge/submissions_yaml.h"
#include "platform/package_files.h"
#include "platform/work_files.h"

namespace judge {
namespace {

using platform::Links;
using platform::PathKind;

// Deeper than any package's groups; a link that loops stops here.
constexpr int DEEPEST = 16;
// Far more than problem.yaml, submissions.yaml or .timelimit ever holds.
constexpr std::size_t CONFIG_LIMIT = 1 << 20;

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

// The names in a folder in byte order, as problemtools' sorted listing
// gives them.
std::vector<std::string> sortedNames(const std::string& folder, std::string& error) {
  std::optional<std::vector<std::string>> names = platform::folderEntries(folder, error);
  // A failed listing looks like an empty folder to the caller, who must test error afterwards.
  if (!names) return {};
  std::sort(names->begin(), names->end());
  return *names;
}

class Reader {
 public:
  Reader(Package& package, const PackagePaths& paths) : package_(package), paths_(paths) {}

  // A configuration file of the package, whole: a regular file inside it;
  // none with error set.
  std::optional<std::string> readConfigFile(const std::string& path, std::string& error) {
    if (!paths_.regularFile(path, error)) return std::nullopt;
    std::optional<std::string> bytes =
        platform::readRegularFile(path, CONFIG_LIMIT + 1, error, Links::followed);
    if (!bytes) error = shownName(error);
    if (bytes && bytes->size() > CONFIG_LIMIT) {
      error = paths_.shown(path) + " is larger than " + std::to_string(CONFIG_LIMIT >> 20) + " MiB";
      return std::nullopt;
    }
    return bytes;
  }

  // Every test under a folder of data/: a .in with its .ans (or, for an
  // invalid input, alone), folders in place among the files, in the order
  // of their names.
  bool collectTests(const std::string& folder, const std::string& prefix, int depth, bool answers,
                    TestArguments arguments, std::vector<PackageTest>& tests, std::string& error) {
    if (depth > DEEPEST) {
      error = "folders nested too deep under " + paths_.shown(folder);
      return false;
    }
    if (!readArguments(folder, arguments, error)) return false;
    const std::vector<std::string> names = sortedNames(folder, error);
    if (!error.empty()) return false;
    const std::vector<std::string> groupFiles = testGroupFiles(package_.config.format);
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      const bool answer = name.ends_with(".ans");
      const bool input = name.ends_with(".in");
      if (std::find(groupFiles.begin(), groupFiles.end(), name) != groupFiles.end()) continue;
      if (!answer && !input) {
        // A folder, or a link to one, holds more tests; nothing else here
        // is read.
        if (platform::pathKind(path, Links::followed) != PathKind::folder) continue;
        if (!paths_.folder(path, error)) return false;
        if (!collectTests(path, prefix + name + "/", depth + 1, answers, arguments, tests, error))
          return false;
        continue;
      }
      if (!paths_.regularFile(path, error)) return false;
      const std::string base = name.substr(0, name.size() - (answer ? 4 : 3));
      // The newer formats' test may say its own arguments in NAME.yaml.
      TestArguments own = arguments;
      if (input && package_.config.format != FormatVersion::legacy &&
          !readArgumentsFile(folder + "/" + base + ".yaml", base + ".yaml", own, error))
        return false;
      if (!answers) {
        if (input) tests.push_back({shownName(prefix + base), path, "", own});
        continue;
      }
      const std::string other = folder + "/" + base + (answer ? ".in" : ".ans");
      if (paths_.kind(other, error) == PathKind::missing && error.empty()) {
        error =
            paths_.shown(path) + " has no " + (answer ? "input " : "answer ") + paths_.shown(other);
        return false;
      }
      if (!paths_.regularFile(other, error)) return false;
      if (input) tests.push_back({shownName(prefix + base), path, other, own});
    }
    return true;
  }

  // The arguments a folder's group files give, over those inherited.
  bool readArguments(const std::string& folder, TestArguments& arguments, std::string& error) {
    for (const std::string& name : testGroupFiles(package_.config.format)) {
      if (!readArgumentsFile(folder + "/" + name, name, arguments, error)) return false;
    }
    return true;
  }

  // One such file, where it is.
  bool readArgumentsFile(const std::string& path, const std::string& name, TestArguments& arguments,
                         std::string& error) {
    if (platform::pathKind(path, Links::notFollowed) == PathKind::missing) return true;
    const std::optional<std::string> text = readConfigFile(path, error);
    if (!text) return false;
    const std::string read = readTestArguments(*text, name, arguments);
    if (read.empty()) return true;
    error = paths_.shown(path) + ", " + shownName(read);
    return false;
  }

  // Every file in a folder depth levels under top, and under its folders.
  // A link to a file counts as the file, when it stays inside the package;
  // a link to a folder is not entered, so that no link makes the walk
  // loop. Anything but files and folders is refused: nothing reads it.
  bool walkFiles(const std::string& top, const std::string& folder, int depth,
                 std::vector<std::string>& files, std::string& error) {
    const std::vector<std::string> names = sortedNames(folder, error);
    if (!error.empty()) return false;
    if (!names.empty() && depth > DEEPEST) {
      error = "folders nested too deep under " + paths_.shown(top);
      return false;
    }
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      const PathKind kind = paths_.kind(path, error);
      if (!error.empty()) return false;
      if (platform::pathKind(path, Links::notFollowed) == PathKind::folder) {
        if (!walkFiles(top, path, depth + 1, files, error)) return false;
      } else if (kind == PathKind::regularFile) {
        files.push_back(path);
      } else if (kind != PathKind::folder) {
        error = paths_.shown(path) + " is " + platform::kindInWords(path, Links::followed) +
                ", not a regular file: refused";
        return false;
      }
    }
    return true;
  }

  // Every file under a folder, in the order of their paths from there,
  // name by name.
  bool filesUnder(const std::string& folder, std::vector<std::string>& files, std::string& error) {
    return walkFiles(folder, folder, 0, files, error);
  }

  // The names of a folder but those starting with a '.', which every
  // format leaves to other tools.
  std::vector<std::string> visibleNames(const std::string& folder, std::string& error) {
    std::vector<std::string> names;
    for (const std::string& name : sortedNames(folder, error)) {
      if (name.front() != '.') names.push_back(name);
    }
    return names;
  }

  bool readSubmissions(std::string& error) {
    const FormatLayout& layout = layoutOf(package_.config.format);
    const std::string top = package_.folder + "/submissions";
    if (paths_.kind(top, error) == PathKind::missing && error.empty()) {
      error = "no submissions/ folder in " + shownName(package_.folder);
      return false;
    }
    if (!paths_.folder(top, error)) return false;
    SubmissionsYaml rules;
    const std::string yaml = top + "/submissions.yaml";
    if (layout.submissionsYaml &&
        platform::pathKind(yaml, Links::notFollowed) != PathKind::missing) {
      const std::optional<std::string> text = readConfigFile(yaml, error);
      if (!text) return false;
      rules = parseSubmissionsYaml(*text);
      if (!rules.error.empty()) {
        error = "submissions/submissions.yaml, " + rules.error;
        return false;
      }
    }
    const std::set<std::string> known(layout.submissionFolders.begin(),
                                      layout.submissionFolders.end());
    for (const std::string& name : visibleNames(top, error)) {
      if (known.count(name) || (layout.submissionsYaml && name == "submissions.yaml")) continue;
      package_.notes.push_back("submissions/" + shownName(name) +
                               " left out: not a folder of a verdict the " +
                               formatName(package_.config.format) + " format names");
    }
    if (!error.empty()) return false;
    for (const std::string& folderName : layout.submissionFolders) {
      const std::string folder = top + "/" + folderName;
      const PathKind folderKind = paths_.kind(folder, error);
      if (!error.empty()) return false;
      if (folderKind == PathKind::missing) continue;
      if (!paths_.folder(folder, error)) return false;
      for (const std::string& name : visibleNames(folder, error)) {
        const std::string shown = folderName + "/" + shownName(name);
        if (!isSubmissionName(name)) {
          package_.notes.push_back("submissions/" + shown + " left out: not a submission's name");
          continue;
        }
        Submission submission;
        submission.promise = promiseOfFolder(folderName);
        submission.name = shown;
        submission.path = folder + "/" + name;
        submission.rules = rulesOf(folderName + "/" + name, folderName, rules);
        std::vector<std::string> files;
        const PathKind kind = paths_.kind(submission.path, error);
        if (!error.empty()) return false;
        const bool isFolder = kind == PathKind::folder;
        if (isFolder) {
          // What the build copies must stay inside the package too.
          if (!filesUnder(submission.path, files, error)) return false;
          if (platform::isExecutableFile(submission.path + "/build", Links::followed)) {
            submission.language = Language::buildRun;
            package_.submissions.push_back(submission);
            continue;
          }
        } else {
          // A FIFO would block its compiler, a device feed it for ever.
          if (!paths_.regularFile(submission.path, error)) {
            error = "submission " + error + ": refused";
            return false;
          }
          files.push_back(submission.path);
        }
        submission.language = languageOfFiles(files, submission.sources);
        if (submission.language == Language::none)
          submission.skipped = std::string("not judged: ") +
                               (isFolder ? "no C or C++ source in it" : "not a C or C++ source") +
                               "; only those, and folders with an executable build, are judged "
                               "here";
        package_.submissions.push_back(submission);
      }
      if (!error.empty()) return false;
    }
    return true;
  }

  // The program of the output validator's folder, where the format keeps
  // it: legacy and the draft hold it as the folder's one entry (the
  // draft's may be the folder itself, when it holds the program's files),
  // 2025-09 has the folder be the program.
  bool readValidator(std::string& error) {
    const FormatLayout& layout = layoutOf(package_.config.format);
    const std::string topName = layout.outputValidatorFolder;
    const std::string top = package_.folder + "/" + topName;
    const bool legacy = layout.validationKey;
    const PathKind kind = paths_.kind(top, error);
    if (!error.empty()) return false;
    if (!legacy) package_.config.validation = kind == PathKind::missing ? "default" : "custom";
    const bool custom = package_.config.validation == "custom";
    if (kind == PathKind::missing) {
      if (custom) error = "validation is custom, but there is no " + topName + "/ folder";
      return !custom;
    }
    if (!paths_.folder(top, error)) return false;
    std::vector<std::string> names = visibleNames(top, error);
    if (!error.empty()) return false;
    if (!custom) {
      // As verifyproblem refuses it: the package's own validator is never
      // left for the default one.
      if (!names.empty()) {
        error = "there is an output validator in " + topName +
                "/, but problem.yaml's validation is default: say custom, or remove it";
        return false;
      }
      return true;
    }
    std::string program = top;
    package_.validatorName = topName;
    bool itself = layout.outputValidatorIsProgram;
    if (!itself && !legacy) {
      // The draft's folder is the program when it holds a build, a run or
      // a source beside the rest.
      std::vector<std::string> ignored;
      for (const std::string& name : names) {
        if (name == "build" || name == "run" ||
            (paths_.kind(top + "/" + name, error) == PathKind::regularFile &&
             languageOfFiles({name}, ignored) != Language::none) ||
            extensionOf(name) == ".py")
          itself = true;
      }
      if (!error.empty()) return false;
    }
    if (!itself) {
      if (names.size() != 1) {
        error = names.empty() ? "validation is custom, but " + topName + "/ is empty"
                              : "more than one output validator in " + topName + "/";
        return false;
      }
      package_.validatorName = topName + "/" + shownName(names[0]);
      program = top + "/" + names[0];
    }
    std::vector<std::string> files;
    const PathKind programKind = paths_.kind(program, error);
    if (!error.empty()) return false;
    if (programKind == PathKind::folder) {
      if (!filesUnder(program, files, error)) return false;
    } else {
      if (!paths_.regularFile(program, error)) return false;
      files.push_back(program);
    }
    if (files.empty()) {
      error = package_.validatorName + " holds no file";
      return false;
    }
    package_.validatorFlat = legacy;
    // A judge host keeps every file under its base name in one folder: two of
    // one name would overwrite each other there.
    std::set<std::string> basenames;
    for (const std::string& file : files) {
      const std::string basename = legacy || programKind != PathKind::folder
                                       ? baseName(file)
                                       : file.substr(program.size() + 1);
      if (!basenames.insert(basename).second) {
        error = package_.validatorName + " holds two files named " + shownName(basename) +
                ", which a judge host keeps in one folder";
        return false;
      }
      package_.validatorFiles.push_back({basename, file});
    }
    return true;
  }

  // Every program of input_validators/: each file or folder is one. A
  // checktestdata or VIVA file is refused: the judge runs neither, and
  // would leave its inputs unchecked.
  bool readInputValidators(std::string& error) {
    if (platform::pathKind(package_.folder + "/answer_validators", Links::notFollowed) !=
        PathKind::missing)
      package_.notes.push_back(
          "answer_validators/ left out: no format read here names it; the output validator "
          "checks every answer");
    const std::string top = package_.folder + "/input_validators";
    const PathKind kind = paths_.kind(top, error);
    if (!error.empty()) return false;
    if (kind == PathKind::missing) return true;
    if (!paths_.folder(top, error)) return false;
    for (const std::string& name : visibleNames(top, error)) {
      const std::string path = top + "/" + name;
      InputValidator validator{"input_validators/" + shownName(name), path, false};
      const PathKind programKind = paths_.kind(path, error);
      if (!error.empty()) return false;
      if (programKind == PathKind::folder) {
        std::vector<std::string> files;
        if (!filesUnder(path, files, error)) return false;
        validator.folder = true;
      } else {
        if (!paths_.regularFile(path, error)) return false;
        const std::string extension = extensionOf(name);
        if (extension == ".ctd" || extension == ".viva") {
          error = validator.name + ": " + (extension == ".ctd" ? "checktestdata" : "VIVA") +
                  " input validators are not run here, and its inputs would go unchecked";
          return false;
        }
      }
      package_.inputValidators.push_back(validator);
    }
    return error.empty();
  }

  static Promise promiseOfFolder(const std::string& folder) {
    for (const Promise promise : {Promise::accepted, Promise::wrongAnswer, Promise::runtimeError,
                                  Promise::timeLimit, Promise::rejected, Promise::bruteForce}) {
      if (folder == promiseFolder(promise)) return promise;
    }
    return Promise::rejected;
  }

 private:
  Package& package_;
  const PackagePaths& paths_;
};

}  // namespace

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
    case Promise::rejected:
      return "rejected";
    case Promise::bruteForce:
      return "brute_force";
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
    case Promise::rejected:
      return "not AC";
    case Promise::bruteForce:
      return "RTE/TLE";
  }
  return "";
}

bool isProblemPackage(const std::string& folder) {
  return platform::pathKind(folder + "/problem.yaml", Links::notFollowed) != PathKind::missing;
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

ReadPackage readPackage(const std::string& folder) {
  ReadPackage read;
  Package& package = read.package;
  auto fail = [&](const std::string& error) {
    read.error = error;
    return read;
  };
  std::string error;
  if (folder.empty() || platform::pathKind(folder, Links::followed) != PathKind::folder)
    return fail("no package folder " + shownName(folder));
  // Resolved once: every path of the package must lead inside this.
  package.folder = platform::resolvedPath(folder, error);
  if (package.folder.empty()) return fail(shownName(error));
  const PackagePaths paths(package.folder);
  Reader reader(package, paths);
  const std::string& top = package.folder;
  const std::string problemYaml = top + "/problem.yaml";
  if (platform::pathKind(problemYaml, Links::notFollowed) == PathKind::missing)
    return fail("not a problem package: no problem.yaml in " + shownName(folder));
  const std::optional<std::string> yaml = reader.readConfigFile(problemYaml, error);
  if (!yaml) return fail(error);
  const ReadConfig config = parseProblemYaml(*yaml);
  if (!config.error.empty()) return fail("problem.yaml, " + shownName(config.error));
  package.config = config.config;

  if (package.config.type != "pass-fail")
    return fail("problem.yaml: type " + shownName(package.config.type) +
                ": only pass-fail problems are judged here");
  if (package.config.validation != "default" && package.config.validation != "custom")
    return fail("problem.yaml: validation '" + shownName(package.config.validation) +
                "': only default and custom validation are judged here");

  // As a judge host imports it: .timelimit, or problem.yaml's time_limit,
  // and the package is refused when the two disagree.
  package.timeLimit = package.config.timeLimit;
  if (package.timeLimit) package.timeLimitFrom = "problem.yaml";
  if (platform::pathKind(top + "/.timelimit", Links::notFollowed) != PathKind::missing) {
    const std::optional<std::string> text = reader.readConfigFile(top + "/.timelimit", error);
    if (!text) return fail(error);
    const std::optional<double> seconds = parseTimeLimitFile(*text);
    if (!seconds) return fail(".timelimit does not hold a positive number of seconds");
    if (package.timeLimit && std::fabs(*package.timeLimit - *seconds) > 1e-9) {
      std::ostringstream message;
      message << "conflicting time limits: .timelimit says " << *seconds
              << " s, problem.yaml's limits.time_limit " << *package.timeLimit << " s";
      return fail(message.str());
    }
    package.timeLimit = seconds;
    package.timeLimitFrom = ".timelimit";
  }

  const PathKind data = paths.kind(top + "/data", error);
  if (!error.empty()) return fail(error);
  if (data != PathKind::missing && !paths.folder(top + "/data", error)) return fail(error);
  const bool invalidInput = layoutOf(package.config.format).invalidInput;
  // What data/ itself says, every group inherits.
  TestArguments arguments;
  if (data == PathKind::folder && !reader.readArguments(top + "/data", arguments, error))
    return fail(error);
  for (const char* group : {"sample", "secret", "invalid_input"}) {
    const bool invalid = std::string(group) == "invalid_input";
    if (invalid && !invalidInput) continue;
    const std::string tests = top + "/data/" + group;
    const PathKind kind = paths.kind(tests, error);
    if (!error.empty()) return fail(error);
    if (kind == PathKind::missing) continue;
    if (!paths.folder(tests, error)) return fail(error);
    if (!reader.collectTests(tests, std::string(group) + "/", 0, !invalid, arguments,
                             invalid ? package.invalidInputs : package.tests, error))
      return fail(error);
  }
  if (package.tests.empty()) return fail("no tests (.in with .ans) in data/sample or data/secret");
  if (!reader.readInputValidators(error)) return fail(error);
  if (!reader.readValidator(error)) return fail(error);
  if (!reader.readSubmissions(error)) return fail(error);
  if (package.submissions.empty()) return fail("no submissions under submissions/");
  return read;
}

}  // namespace judge
