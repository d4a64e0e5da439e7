// A problem package as the judge reads it: problem.yaml and .timelimit,
// the tests of data/sample and data/secret, the submissions under
// submissions/ with the verdict each folder promises, and the output
// validator's files as a judge host receives them, flattened into one
// folder. Reading touches nothing; a package that cannot be read whole is
// refused with the file and the reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "judge/problem_yaml.h"

namespace judge {

// The verdict a submission folder promises, in problemtools' terms.
enum class Promise { accepted, wrongAnswer, runtimeError, timeLimit };

// The folder under submissions/ of each promise, and its verdict's name.
const char* promiseFolder(Promise promise);
const char* promiseVerdict(Promise promise);  // AC, WA, RTE, TLE

struct PackageTest {
  std::string name;   // under data/, without .in: sample/1, secret/group/x_1
  std::string input;  // absolute paths
  std::string answer;
};

enum class Language {
  cpp,       // every C++ source of it, compiled together with g++
  c,         // every C source, with gcc
  buildRun,  // a folder with an executable build that leaves a run
  none,      // nothing the judge can build: skipped
};

struct Submission {
  Promise promise = Promise::accepted;
  std::string name;  // accepted/reference.cc
  std::string path;  // absolute: the file, or the folder
  Language language = Language::none;
  std::vector<std::string> sources;  // absolute, for cpp and c
  std::string skipped;               // with none: why
};

struct ValidatorFile {
  std::string basename;
  std::string path;  // absolute
};

struct Package {
  std::string folder;  // absolute
  ProblemConfig config;
  std::optional<double> timeLimit;  // fixed by the package
  std::string timeLimitFrom;        // ".timelimit" or "problem.yaml"
  std::vector<PackageTest> tests;
  std::vector<Submission> submissions;  // accepted first
  std::string validatorName;            // with custom validation: output_validators/NAME
  std::vector<ValidatorFile> validatorFiles;
  std::vector<std::string> notes;  // what was left out, and why
};

struct ReadPackage {
  Package package;
  std::string error;  // empty when the package was read
};

// Whether the folder is a problem package: it holds problem.yaml.
bool isProblemPackage(const std::string& folder);

ReadPackage readPackage(const std::string& folder);

// The language of a submission from its files' names: problemtools'
// extensions, the language with more sources winning (C++ on a tie). The
// sources of that language are added to sources.
Language languageOfFiles(const std::vector<std::string>& files, std::vector<std::string>& sources);

// The build a judge host writes for an output validator that brings
// neither build nor run, as DOMjudge does: the first C source (by name)
// compiled with gcc, else the first C++ one with g++, else the first Python
// one run by python3; empty when there is none.
std::string validatorBuildScript(std::vector<std::string> basenames);

// Whether a name under a submission folder is a submission, as problemtools
// takes it: letters, digits, '_', '.', '-', not starting or ending with a
// punctuation mark (a trailing ".c++" allowed).
bool isSubmissionName(const std::string& name);

}  // namespace judge
