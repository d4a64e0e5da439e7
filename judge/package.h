// A problem package as the judge reads it, in the layout of its format
// (judge/package_format.h): problem.yaml and .timelimit, the tests of
// data/sample and data/secret, the inputs of data/invalid_input, the input
// validators, the submissions under submissions/ with the rules of the
// verdicts each may get (its folder's, and submissions.yaml's), and the
// output validator's files (legacy: as a judge host receives them,
// flattened into one folder). Reading touches nothing; a package that
// cannot be read whole is refused with the file and the reason. Nothing of
// it is trusted (judge/package_paths.h): a path that leads outside it, and
// a file of the wrong kind, are refused by name; every name it gives is
// kept for the files and shown made safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "judge/problem_yaml.h"
#include "judge/test_arguments.h"
#include "judge/verdict_permission.h"

namespace judge {

// The verdict a submission folder promises, in problemtools' terms.
enum class Promise { accepted, wrongAnswer, runtimeError, timeLimit, rejected, bruteForce };

// The folder under submissions/ of each promise, and its verdict's name.
const char* promiseFolder(Promise promise);
const char* promiseVerdict(Promise promise);  // AC, WA, RTE, TLE, not AC, RTE/TLE

struct PackageTest {
  std::string name;         // under data/, without .in: sample/1, secret/group/x_1; shown safe
  std::string input;        // absolute paths
  std::string answer;       // none for an invalid input
  TestArguments arguments;  // its validators'
};

// An input validator: a program of input_validators/, a file or a folder.
struct InputValidator {
  std::string name;  // input_validators/NAME, shown safe
  std::string path;  // absolute
  bool folder = false;
};

enum class Language {
  cpp,       // every C++ source of it, compiled together with g++
  c,         // every C source, with gcc
  buildRun,  // a folder with an executable build that leaves a run
  none,      // nothing the judge can build: skipped
};

struct Submission {
  Promise promise = Promise::accepted;
  std::string name;                // accepted/reference.cc, shown safe
  std::vector<VerdictRule> rules;  // its folder's first
  std::string path;                // absolute: the file, or the folder
  Language language = Language::none;
  std::vector<std::string> sources;  // absolute, for cpp and c
  std::string skipped;               // with none: why
};

struct ValidatorFile {
  std::string basename;
  std::string path;  // absolute
};

struct Package {
  std::string folder;               // absolute, resolved
  ProblemConfig config;             // its format among it
  std::optional<double> timeLimit;  // fixed by the package
  std::string timeLimitFrom;        // ".timelimit" or "problem.yaml"
  std::vector<PackageTest> tests;
  std::vector<PackageTest> invalidInputs;  // data/invalid_input, where the format has it
  std::vector<InputValidator> inputValidators;
  std::vector<Submission> submissions;  // accepted first
  // With custom validation: output_validators/NAME, or output_validator.
  std::string validatorName;
  std::vector<ValidatorFile> validatorFiles;
  // The legacy format's validator is kept flat, as a judge host keeps it;
  // the newer formats' as the folder it is (path from there, in basename).
  bool validatorFlat = true;
  std::vector<std::string> notes;  // what was left out, and why
};

struct ReadPackage {
  Package package;
  std::string error;  // empty when the package was read
};

// Whether the folder is a problem package: it holds problem.yaml (of any
// kind: reading it says what is wrong with it).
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
