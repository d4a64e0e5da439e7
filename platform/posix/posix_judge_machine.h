// The judge's machine on POSIX (platform/judge_machine.h), for the judge
// program to pass to the judge.
#pragma once

#include "platform/judge_machine.h"

namespace platform {

JudgeMachine& posixJudgeMachine();

}  // namespace platform
