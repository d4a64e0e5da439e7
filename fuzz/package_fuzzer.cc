// libFuzzer target: a problem package as judge --package reads it, made on
// disk from the bytes, and the names in it as the judge takes them.
//
// A package read must be what its files say: problem.yaml and .timelimit as
// they read alone; every test a .in beside its .ans under data/sample or
// data/secret, named by its path there shown safe, sample before secret and
// in the order of the paths, each once, none left out; every submission
// under the folder of its promise, accepted first, with a submission's name,
// judged in the language of its sources (or built by its build, or skipped
// with a reason); a custom validator's files, under the file or folder its
// name shows safe, each basename once. A package that is not read says why.
// Any read must end, whatever links loop in it.
//
// The names: a submission's name is letters, digits, '_', '.' and '-', a
// letter or digit at each end (a last ".c++" aside); a listing of x_N.tst
// gives each test once, in the order of N, with its answer; a validator's
// build compiles the first source of its language, quoted for the shell.
//
// Input layout: lines. "@@f PATH", "@@x PATH" (executable), "@@d PATH" and
// "@@l PATH" start a file, a folder or a symbolic link at PATH in the
// package; the lines up to the next such line are the file's bytes or, the
// first of them, the link's target. A PATH or target that could leave the
// package is passed over, and so is what would go inside a file or link.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/require.h"
#include "judge/package.h"
#include "judge/problem_yaml.h"
#include "judge/shown_name.h"
#include "judge/test_listing.h"
#include "platform/posix/posix_judge_machine.h"
#include "platform/work_files.h"

using fuzzing::require;
using platform::Links;
using platform::PathKind;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MOST_ENTRIES = 48;
constexpr std::size_t MOST_DEPTH = 8;
constexpr std::size_t LONGEST_NAME = 255;  // NAME_MAX

std::string top;  // the package's folder

struct Entry {
  char kind;  // f, x, d or l
  std::vector<std::string> names;
  std::string bytes;  // a file's bytes; a link's target
};

std::vector<std::string> split(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    names.emplace_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return names;
    start = slash + 1;
  }
}

std::string joined(const std::vector<std::string>& names, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += (i ? "/" : "") + names[i];
  return path;
}

bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= LONGEST_NAME &&
         name.find('\0') == std::string::npos;
}

// A target that stays in the package: up from the link's folder at most as
// far as the package's folder, then down by names alone.
bool staysInside(const std::string& target, std::size_t depth) {
  if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos)
    return false;
  bool down = false;
  std::size_t up = 0;
  for (const std::string& name : split(target)) {
    if (name == "..") {
      if (down || ++up > depth) return false;
    } else if (name == "." || name.empty()) {
      continue;
    } else if (!plainName(name)) {
      return false;
    } else {
      down = true;
    }
  }
  return true;
}

std::vector<Entry> entriesOf(std::string_view text) {
  std::vector<Entry> entries;
  Entry* current = nullptr;
  bool firstLine = false;
  while (!text.empty() && entries.size() <= MOST_ENTRIES) {
    const std::size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (line.size() > 4 && line.substr(0, 2) == "@@" && line[3] == ' ' &&
        std::string_view("fxdl").find(line[2]) != std::string_view::npos) {
      entries.push_back({line[2], split(line.substr(4)), ""});
      current = &entries.back();
      firstLine = true;
      continue;
    }
    if (!current) continue;
    if (current->kind == 'l') {
      if (firstLine) current->bytes = line;
    } else if (current->kind != 'd') {
      current->bytes += std::string(line) + (lf == std::string_view::npos ? "" : "\n");
    }
    firstLine = false;
  }
  if (entries.size() > MOST_ENTRIES) entries.pop_back();
  return entries;
}

// What was made, path by path under the package's folder.
struct Made {
  std::map<std::string, Entry> at;
  bool isFolder(const std::string& path) const {
    const auto entry = at.find(path);
    return entry != at.end() && entry->second.kind == 'd';
  }
};

void writeFile(const std::string& path, const std::string& bytes, bool executable) {
  FILE* file = std::fopen(path.c_str(), "wb");
  require(file != nullptr);
  require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  require(std::fclose(file) == 0);
  if (executable) require(::chmod(path.c_str(), 0755) == 0);
}

Made make(const std::vector<Entry>& entries) {
  Made made;
  std::error_code error;
  fs::remove_all(top, error);
  require(!error);
  require(::mkdir(top.c_str(), 0755) == 0);
  for (const Entry& entry : entries) {
    const std::size_t depth = entry.names.size();
    if (depth > MOST_DEPTH || !std::all_of(entry.names.begin(), entry.names.end(), plainName))
      continue;
    // The folders on the way are made, or were; a file or a link there
    // passes the entry over.
    bool room = true;
    for (std::size_t i = 1; i < depth && room; ++i) {
      const std::string folder = joined(entry.names, i);
      if (made.at.count(folder) == 0) {
        require(::mkdir((top + "/" + folder).c_str(), 0755) == 0);
        made.at[folder] = {'d', {}, ""};
      }
      room = made.isFolder(folder);
    }
    const std::string path = joined(entry.names, depth);
    if (!room || made.at.count(path)) continue;
    const std::string full = top + "/" + path;
    if (entry.kind == 'd') {
      require(::mkdir(full.c_str(), 0755) == 0);
    } else if (entry.kind == 'l') {
      if (!staysInside(entry.bytes, depth - 1)) continue;
      require(::symlink(entry.bytes.c_str(), full.c_str()) == 0);
    } else {
      writeFile(full, entry.bytes, entry.kind == 'x');
    }
    made.at[path] = entry;
  }
  return made;
}

std::string baseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

bool regularFile(const std::string& path) {
  return platform::pathKind(path, Links::followed) == PathKind::regularFile;
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A letter or digit at each end, letters, digits, '_', '.' and '-' between.
bool coreName(std::string_view name) {
  if (name.size() < 2 || !isAlnum(name.front()) || !isAlnum(name.back())) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return isAlnum(c) || c == '_' || c == '.' || c == '-'; });
}

void checkSubmissionName(const std::string& name) {
  const bool expected =
      coreName(name) ||
      (name.ends_with(".c++") && coreName(std::string_view(name).substr(0, name.size() - 4)));
  require(judge::isSubmissionName(name) == expected);
}

// The test listing of the names of a folder.
void checkListing(const std::vector<std::string>& names) {
  const judge::TestListing listing = judge::listTests(names, "tests");
  const std::set<std::string> present(names.begin(), names.end());
  if (!listing.error.empty()) {
    require(listing.error.find("tests/") != std::string::npos);
    return;
  }
  std::size_t expected = 0;
  for (const std::string& name : names) {
    if (name.size() <= 6 || !name.starts_with("x_") || !name.ends_with(".tst")) continue;
    const std::string digits = name.substr(2, name.size() - 6);
    expected += digits.find_first_not_of("0123456789") == std::string::npos;
  }
  require(listing.tests.size() == expected);
  for (std::size_t i = 0; i < listing.tests.size(); ++i) {
    const judge::TestFile& test = listing.tests[i];
    require(test.number >= 0 && test.number <= judge::LARGEST_TEST_NUMBER);
    require(i == 0 || listing.tests[i - 1].number < test.number);
    require(present.count(test.name + ".tst") && present.count(test.name + ".ans"));
    require(std::stol("0" + test.name.substr(2)) == test.number);
  }
}

// Undoes the shell's single quotes of a word at the start of text.
std::optional<std::string> unquoted(std::string_view& text) {
  std::string word;
  while (!text.empty() && (text.front() == '\'' || text.substr(0, 2) == "\\'")) {
    if (text.front() == '\\') {
      word += '\'';
      text.remove_prefix(2);
      continue;
    }
    const std::size_t close = text.find('\'', 1);
    if (close == std::string_view::npos) return std::nullopt;
    word += text.substr(1, close - 1);
    text.remove_prefix(close + 1);
  }
  return word;
}

std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

void checkBuildScript(std::vector<std::string> names) {
  const std::string script = judge::validatorBuildScript(names);
  std::sort(names.begin(), names.end());
  auto first = [&](std::initializer_list<const char*> extensions) -> std::string {
    for (const std::string& name : names) {
      for (const char* extension : extensions)
        if (extensionOf(name) == extension) return name;
    }
    return "";
  };
  const std::string c = first({".c"}), cpp = first({".cpp", ".C", ".cc"}), py = first({".py"});
  const std::string chosen = !c.empty() ? c : !cpp.empty() ? cpp : py;
  if (chosen.empty()) {
    require(script.empty());
    return;
  }
  // A compiler's command line with the source as one word; or, for Python,
  // a run script echoed a line at a time, the source's line as one word.
  const std::string start = !c.empty()     ? "#!/bin/sh\n\ngcc -Wall -O2 -std=gnu11 "
                            : !cpp.empty() ? "#!/bin/sh\n\ng++ -Wall -O2 -std=gnu++20 "
                                           : "#!/bin/sh\n\necho '#!/bin/sh' > run\n"
                                             "echo 'COMPARE_DIR=$(dirname \"$0\")' >> run\n"
                                             "echo ";
  require(script.rfind(start, 0) == 0);
  std::string_view rest = std::string_view(script).substr(start.size());
  const std::optional<std::string> word = unquoted(rest);
  require(word == (py == chosen ? "python3 \"$COMPARE_DIR/" + py + "\" \"$@\"" : chosen));
  require(rest == (!c.empty()     ? " -o run -lm\n"
                   : !cpp.empty() ? " -o run\n"
                                  : " >> run\nchmod +x run\n"));
}

void checkNames(const Made& made) {
  std::map<std::string, std::vector<std::string>> folders;  // the names in each
  for (const auto& [path, entry] : made.at) {
    const std::size_t slash = path.rfind('/');
    folders[slash == std::string::npos ? "" : path.substr(0, slash)].push_back(baseName(path));
    checkSubmissionName(baseName(path));
  }
  for (const auto& [folder, names] : folders) {
    checkListing(names);
    checkBuildScript(names);
  }
}

constexpr judge::Promise PROMISES[] = {judge::Promise::accepted, judge::Promise::wrongAnswer,
                                       judge::Promise::runtimeError, judge::Promise::timeLimit};

int rankOf(judge::Promise promise) {
  return static_cast<int>(std::find(std::begin(PROMISES), std::end(PROMISES), promise) -
                          std::begin(PROMISES));
}

// The order of the tests: their paths under the group, name by name in
// byte order, the last name with its ".ans".
std::vector<std::string> orderOf(const std::string& name) {
  std::vector<std::string> names = split(name);
  names.back() += ".ans";
  return names;
}

// The test's path under data/, without its ".in": what its name shows.
std::string pathOf(const judge::PackageTest& test) {
  const std::string data = top + "/data/";
  require(test.input.starts_with(data) && test.input.ends_with(".in"));
  const std::string path = test.input.substr(data.size(), test.input.size() - data.size() - 3);
  require(test.answer == data + path + ".ans");
  return path;
}

void checkTests(const judge::Package& package, const Made& made) {
  require(!package.tests.empty());
  std::set<std::string> paths;
  for (std::size_t i = 0; i < package.tests.size(); ++i) {
    const judge::PackageTest& test = package.tests[i];
    const std::string path = pathOf(test);
    // The name is the path, shown safe: itself where nothing was unsafe.
    require(test.name == judge::shownName(path) && judge::shownName(test.name) == test.name);
    require(path.starts_with("sample/") || path.starts_with("secret/"));
    require(regularFile(test.input) && regularFile(test.answer));
    require(paths.insert(path).second);
    if (i == 0) continue;
    const std::string before = pathOf(package.tests[i - 1]);
    if (before.substr(0, 7) == path.substr(0, 7)) {
      require(orderOf(before) < orderOf(path));
    } else {
      require(before.starts_with("sample/") && path.starts_with("secret/"));
    }
  }
  // Every test made of plain files in plain folders is among them.
  for (const auto& [path, entry] : made.at) {
    if (entry.kind == 'd' || entry.kind == 'l' || !path.ends_with(".ans")) continue;
    if (!path.starts_with("data/sample/") && !path.starts_with("data/secret/")) continue;
    const std::string base = path.substr(0, path.size() - 4);
    const auto input = made.at.find(base + ".in");
    if (input == made.at.end() || input->second.kind == 'd' || input->second.kind == 'l') continue;
    require(paths.count(base.substr(5)) == 1);
  }
}

void checkSubmissions(const judge::Package& package) {
  require(!package.submissions.empty());
  for (std::size_t i = 0; i < package.submissions.size(); ++i) {
    const judge::Submission& submission = package.submissions[i];
    require(i == 0 || rankOf(package.submissions[i - 1].promise) <= rankOf(submission.promise));
    const std::string name = baseName(submission.path);
    require(submission.name == std::string(judge::promiseFolder(submission.promise)) + "/" + name);
    require(submission.path == top + "/submissions/" + submission.name);
    require(judge::isSubmissionName(name));
    const bool folder = platform::pathKind(submission.path, Links::followed) == PathKind::folder;
    switch (submission.language) {
      case judge::Language::buildRun:
        require(folder && platform::isExecutableFile(submission.path + "/build", Links::followed));
        require(submission.sources.empty() && submission.skipped.empty());
        break;
      case judge::Language::none:
        require(submission.sources.empty() && !submission.skipped.empty());
        break;
      case judge::Language::cpp:
      case judge::Language::c: {
        require(!submission.sources.empty() && submission.skipped.empty());
        const bool c = submission.language == judge::Language::c;
        for (const std::string& source : submission.sources) {
          const std::string extension = extensionOf(baseName(source));
          require(c ? extension == ".c"
                    : extension == ".cc" || extension == ".C" || extension == ".cpp" ||
                          extension == ".cxx" || extension == ".c++");
          require(folder ? source.starts_with(submission.path + "/") : source == submission.path);
          require(regularFile(source));
        }
        break;
      }
    }
  }
}

// No name of the path is "." or "..", or empty.
bool plainPath(const std::string& path) {
  const std::vector<std::string> names = split(path);
  return std::all_of(names.begin(), names.end(), plainName);
}

void checkValidator(const judge::Package& package) {
  const bool custom = package.config.validation == "custom";
  require(custom == !package.validatorName.empty());
  require(custom == !package.validatorFiles.empty());
  if (!custom) return;
  // Its name is the folder's, shown safe; its files are under that folder
  // (the name's, before it was shown safe), each its basename there: a
  // base name when the validator is kept flat, else its path from there.
  const std::string& name = package.validatorName;
  require(judge::shownName(name) == name);
  require(name == "output_validator" || name == "output_validators" ||
          name.starts_with("output_validator/") || name.starts_with("output_validators/"));
  const std::string topName = name.substr(0, name.find('/'));
  std::set<std::string> basenames;
  for (const judge::ValidatorFile& file : package.validatorFiles) {
    require(basenames.insert(file.basename).second);
    require(!file.basename.empty() && plainPath(file.basename));
    require(file.path.starts_with(top + "/"));
    const std::string path = file.path.substr(top.size() + 1);
    require(plainPath(path) && regularFile(file.path));
    // The validator's own file or folder: the one the name shows.
    const std::vector<std::string> names = split(path);
    require(names[0] == topName);
    std::string own = topName;
    if (name != topName) {
      require(names.size() >= 2);
      own += "/" + names[1];
      require(judge::shownName(own) == name);
    }
    require(path == own || path.starts_with(own + "/"));
    if (package.validatorFlat || path == own) {
      require(baseName(path) == file.basename);
    } else {
      require(path == own + "/" + file.basename);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/package-fuzz-XXXXXX";
  require(::mkdtemp(pattern.data()) != nullptr);
  static const std::string folder = pattern;
  // As the judge makes it: absolute, no '/' doubled.
  top = fs::absolute(fs::path(folder) / "package").lexically_normal().string();
  std::atexit([] {
    std::error_code error;
    fs::remove_all(folder, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Made made = make(entriesOf(std::string_view(reinterpret_cast<const char*>(data), size)));
  checkNames(made);

  const judge::ReadPackage read = judge::readPackage(platform::posixJudgeMachine(), top);
  if (!read.error.empty()) return 0;
  const judge::Package& package = read.package;
  require(package.folder == top);
  const auto yaml = made.at.find("problem.yaml");
  if (yaml != made.at.end() && yaml->second.kind != 'l') {
    const judge::ReadConfig config = judge::parseProblemYaml(yaml->second.bytes);
    require(config.error.empty() && config.config.validation == package.config.validation &&
            config.config.timeLimit == package.config.timeLimit &&
            config.config.memoryMebibytes == package.config.memoryMebibytes);
  }
  const auto timeLimit = made.at.find(".timelimit");
  if (timeLimit != made.at.end() && timeLimit->second.kind != 'l') {
    require(package.timeLimit == judge::parseTimeLimitFile(timeLimit->second.bytes));
    require(package.timeLimitFrom == ".timelimit");
  } else if (timeLimit == made.at.end()) {
    require(package.timeLimit == package.config.timeLimit);
  }
  require(!package.timeLimit || *package.timeLimit > 0);
  checkTests(package, made);
  checkSubmissions(package);
  checkValidator(package);
  return 0;
}
