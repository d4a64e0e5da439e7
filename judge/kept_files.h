// What the judge keeps of each test for its user (--keep DIR): DIR/x_N/
// holds the files the test's run and check left in its folder of the
// judge, under names that say whose they are:
//   output.txt          what the solution wrote (its standard output, or
//                       its output.txt with --files)
//   stdout.txt          with --files, its standard output
//   stderr.txt          its standard error
//   checker-result.txt  the native checker's result file
//   checker-stdout.txt  a CMS checker's standard output, the score
//   checker-stderr.txt  the checker's standard error
//   feedback/           an ICPC checker's feedback folder
// Those a run did not leave are not there.
#pragma once

#include <string>

#include "platform/judge_machine.h"
#include "platform/kept_folder.h"

namespace judge {

// Copies the test's files from its folder of the judge into kept/<test>/;
// false with failure set when any could not be kept.
bool keepTestFiles(platform::JudgeMachine& machine, platform::KeptFolder& kept,
                   const std::string& folder, const std::string& test, std::string& failure);

}  // namespace judge
