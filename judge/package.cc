#include "judge/package.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>

namespace judge {
namespace fs = std::filesystem;
namespace {

// Deeper than any package's groups; a link that loops stops here.
constexpr int DEEPEST = 16;

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isExecutableFile(const fs::path& path) {
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  const fs::perms executable =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return !code && fs::is_regular_file(status) &&
         (status.permissions() & executable) != fs::perms::none;
}

std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

// The names in a folder in byte order, as problemtools' sorted listing
// gives them.
std::vector<std::string> sortedNames(const fs::path& folder, std::string& error) {
  std::vector<std::string> names;
  std::error_code code;
  fs::directory_iterator entries(folder, code);
  for (; !code && entries != fs::directory_iterator(); entries.increment(code)) {
    names.push_back(entries->path().filename().string());
  }
  if (code) error = "cannot read the folder " + folder.string() + ": " + code.message();
  std::sort(names.begin(), names.end());
  return names;
}

// Every test under a folder of data/: a .ans with its .in, folders in
// place among the files, in the order of their names.
bool collectTests(const fs::path& folder, const std::string& prefix, int depth,
                  std::vector<PackageTest>& tests, std::string& error) {
  if (depth > DEEPEST) {
    error = "folders nested too deep under " + folder.string();
    return false;
  }
  const std::vector<std::string> names = sortedNames(folder, error);
  if (!error.empty()) return false;
  std::error_code code;
  for (const std::string& name : names) {
    const fs::path path = folder / name;
    if (fs::is_directory(path, code)) {
      if (!collectTests(path, prefix + name + "/", depth + 1, tests, error)) return false;
      continue;
    }
    const bool answer = endsWith(name, ".ans");
    if (!answer && !endsWith(name, ".in")) continue;
    const std::string base = name.substr(0, name.size() - (answer ? 4 : 3));
    const fs::path input = folder / (base + ".in");
    const fs::path other = folder / (base + (answer ? ".in" : ".ans"));
    if (!fs::is_regular_file(other, code)) {
      error = "data/" + prefix + name + " has no " + (answer ? "input " : "answer ") + "data/" +
              prefix + base + (answer ? ".in" : ".ans");
      return false;
    }
    if (answer) tests.push_back({prefix + base, input.string(), path.string()});
  }
  return true;
}

// Every file under a folder, by its path from there, in order.
bool filesUnder(const fs::path& folder, std::vector<fs::path>& files, std::string& error) {
  std::error_code code;
  fs::recursive_directory_iterator entries(folder, code);
  for (; !code && entries != fs::recursive_directory_iterator(); entries.increment(code)) {
    if (entries.depth() > DEEPEST) {
      error = "folders nested too deep under " + folder.string();
      return false;
    }
    if (entries->is_regular_file(code)) files.push_back(entries->path());
  }
  if (code) {
    error = "cannot read the folder " + folder.string() + ": " + code.message();
    return false;
  }
  std::sort(files.begin(), files.end());
  return true;
}

const Promise PROMISES[] = {Promise::accepted, Promise::wrongAnswer, Promise::runtimeError,
                            Promise::timeLimit};

bool readSubmissions(Package& package, std::string& error) {
  const fs::path top = fs::path(package.folder) / "submissions";
  std::error_code code;
  if (!fs::is_directory(top, code)) {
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
  if (!error.empty()) return false;
  for (const Promise promise : PROMISES) {
    const fs::path folder = top / promiseFolder(promise);
    if (!fs::is_directory(folder, code)) continue;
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
      submission.path = (folder / name).string();
      std::vector<std::string> files;
      if (fs::is_directory(submission.path, code)) {
        if (isExecutableFile(folder / name / "build")) {
          submission.language = Language::buildRun;
          package.submissions.push_back(submission);
          continue;
        }
        std::vector<fs::path> found;
        if (!filesUnder(submission.path, found, error)) return false;
        for (const fs::path& file : found) files.push_back(file.string());
      } else {
        files.push_back(submission.path);
      }
      submission.language = languageOfFiles(files, submission.sources);
      if (submission.language == Language::none)
        submission.skipped = std::string("not judged: ") +
                             (fs::is_directory(submission.path, code) ? "no C or C++ source in it"
                                                                      : "not a C or C++ source") +
                             "; only those, and folders with an executable build, are judged here";
      package.submissions.push_back(submission);
    }
    if (!error.empty()) return false;
  }
  return true;
}

bool readValidator(Package& package, std::string& error) {
  const fs::path top = fs::path(package.folder) / "output_validators";
  std::error_code code;
  const bool custom = package.config.validation == "custom";
  if (!fs::is_directory(top, code)) {
    if (custom) error = "validation is custom, but there is no output_validators/ folder";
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
  const fs::path program = top / names[0];
  std::vector<fs::path> files;
  if (fs::is_directory(program, code)) {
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
  for (const fs::path& file : files) {
    const std::string basename = file.filename().string();
    if (!basenames.insert(basename).second) {
      error = package.validatorName + " holds two files named " + basename +
              ", which a judge host keeps in one folder";
      return false;
    }
    package.validatorFiles.push_back({basename, file.string()});
  }
  return true;
}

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
  std::error_code code;
  return fs::is_regular_file(fs::path(folder) / "problem.yaml", code);
}

Language languageOfFiles(const std::vector<std::string>& files, std::vector<std::string>& sources) {
  std::vector<std::string> cpp, c;
  for (const std::string& file : files) {
    const std::string extension = fs::path(file).extension().string();
    if (extension == ".c") {
      c.push_back(file);
    } else if (extension == ".cc" || extension == ".C" || extension == ".cpp" ||
               extension == ".cxx" || extension == ".c++") {
      cpp.push_back(file);
    }
  }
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

std::string validatorBuildScript(std::vector<std::string> basenames) {
  std::sort(basenames.begin(), basenames.end());
  auto quoted = [](const std::string& name) {
    std::string text = "'";
    for (const char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
  auto first = [&](std::initializer_list<const char*> extensions) -> std::string {
    for (const std::string& name : basenames) {
      for (const char* extension : extensions) {
        if (fs::path(name).extension() == extension) return name;
      }
    }
    return "";
  };
  const std::string header = "#!/bin/sh\n\n";
  if (const std::string c = first({".c"}); !c.empty())
    return header + "gcc -Wall -O2 -std=gnu11 " + quoted(c) + " -o run -lm\n";
  if (const std::string cpp = first({".cpp", ".C", ".cc"}); !cpp.empty())
    return header + "g++ -Wall -O2 -std=gnu++20 " + quoted(cpp) + " -o run\n";
  if (const std::string py = first({".py"}); !py.empty()) {
    // The run script finds the source beside itself, wherever it is called from.
    return header + "echo '#!/bin/sh' > run\n" + "echo 'COMPARE_DIR=$(dirname \"$0\")' >> run\n" +
           "echo 'python3 \"$COMPARE_DIR/'" + quoted(py) + "'\" \"$@\"' >> run\n" +
           "chmod +x run\n";
  }
  return "";
}

bool isSubmissionName(const std::string& name) {
  static const std::regex pattern("[a-zA-Z0-9][a-zA-Z0-9_.-]*[a-zA-Z0-9](\\.c\\+\\+)?");
  return std::regex_match(name, pattern);
}

ReadPackage readPackage(const std::string& folder) {
  ReadPackage read;
  Package& package = read.package;
  std::error_code code;
  package.folder = fs::absolute(folder, code).lexically_normal().string();
  if (!package.folder.empty() && package.folder.back() == '/' && package.folder.size() > 1)
    package.folder.pop_back();
  auto fail = [&](const std::string& error) {
    read.error = error;
    return read;
  };
  if (code || !fs::is_directory(package.folder, code)) return fail("no package folder " + folder);
  const fs::path top(package.folder);
  if (!fs::is_regular_file(top / "problem.yaml", code))
    return fail("not a problem package: no problem.yaml in " + folder);
  const std::optional<std::string> yaml = readWhole(top / "problem.yaml");
  if (!yaml) return fail("cannot read " + (top / "problem.yaml").string());
  const ReadConfig config = parseProblemYaml(*yaml);
  if (!config.error.empty()) return fail("problem.yaml, " + config.error);
  package.config = config.config;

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
  if (fs::exists(top / ".timelimit", code)) {
    const std::optional<std::string> text = readWhole(top / ".timelimit");
    if (!text) return fail("cannot read " + (top / ".timelimit").string());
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

  std::string error;
  for (const char* group : {"sample", "secret"}) {
    const fs::path data = top / "data" / group;
    if (!fs::is_directory(data, code)) continue;
    if (!collectTests(data, std::string(group) + "/", 0, package.tests, error)) return fail(error);
  }
  if (package.tests.empty()) return fail("no tests (.in with .ans) in data/sample or data/secret");
  if (!readValidator(package, error)) return fail(error);
  if (!readSubmissions(package, error)) return fail(error);
  if (package.submissions.empty()) return fail("no submissions under submissions/");
  return read;
}

}  // namespace judge
