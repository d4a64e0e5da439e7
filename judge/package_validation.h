// The package's tests checked before any submission runs, as verifyproblem
// and bt validate check them: every input (data/sample, data/secret) by
// every input validator, which must exit 42; every answer by the output
// validator as if it were a submission's output, which must be accepted
// (exit 42); every input of data/invalid_input rejected by at least one
// input validator. The default validation takes any answer as its own
// output, and needs no run. A test that fails is a row naming it and what
// the validator said; the package's submissions are then not judged.
#pragma once

#include <string>
#include <vector>

#include "judge/package.h"
#include "platform/child_process.h"

namespace judge {

struct DataProblem {
  std::string test;     // sample/1, invalid_input/crlf
  std::string problem;  // one line: which validator, and its words
};

struct BuiltValidator {
  std::string name;     // input_validators/validate, shown safe
  std::string program;  // its run
  std::string key;      // its name as the test group files name it: validate
};

struct DataValidation {
  const Package& package;
  std::vector<BuiltValidator> inputValidators;
  std::string outputValidator;                    // its run; empty with the default validation
  std::vector<std::string> outputValidatorFlags;  // problem.yaml's, before each test's own
  std::string work;                               // a folder of the judge's for the runs' files
};

enum class DataStep { done, interrupted };

// Checks every test; problems gets a row for each that failed.
DataStep validateData(const DataValidation& validation, platform::ProcessRunner& runner,
                      std::vector<DataProblem>& problems);

// A problem as a row at the terminal.
std::string formatDataProblem(const DataProblem& problem, std::size_t testWidth);

}  // namespace judge
