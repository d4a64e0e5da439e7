// What a row tells of the solution's run besides its verdict: what it
// answered and, when it is not accepted, where its output parts from the
// jury's answer and the first lines of its standard error, all read back
// bounded from the files the run left.
#pragma once

#include <string>

#include "judge/report.h"
#include "platform/judge_machine.h"

namespace judge {

// Fills the row's answered, and its difference and solutionError when it is
// not accepted.
void addRunEvidence(platform::JudgeMachine& machine, TestRow& row, const std::string& outputFile,
                    const std::string& answerFile, const std::string& standardErrorFile);

}  // namespace judge
