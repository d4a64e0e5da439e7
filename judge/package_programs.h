// The package's own programs, built as the formats build them before any
// submission is judged: the output validator and the input validators.
// Each program's files are copied into a fresh folder of the judge's (the
// legacy format's output validator flat, as a judge host keeps it; any
// other as the tree it is), then its build runs there, or, with neither
// build nor run, one is written as a judge host writes it
// (validatorBuildScript). What is left is the program's run. They are the
// jury's programs and run outside any box, as the kit's checker does.
#pragma once

#include <string>
#include <vector>

#include "judge/package.h"
#include "platform/child_process.h"

namespace judge {

struct ProgramSource {
  std::string name;                  // as shown: output_validators/checker
  std::vector<ValidatorFile> files;  // basename: its path in the copy
  bool flat = false;                 // only build and run keep their execute bit
};

// The program of an input validator: its file, or every file of its
// folder by its path there.
ProgramSource inputValidatorSource(const InputValidator& validator, std::string& error);

enum class BuildStep { built, failed, interrupted };

// Builds the program in the folder into (made here); with built, run is
// the program to run; with failed, failure says why, the build's output
// among it.
BuildStep buildProgram(platform::ProcessRunner& runner, const ProgramSource& source,
                       const std::string& into, std::string& run, std::string& failure);

}  // namespace judge
