// The protocols a checker may speak, and what the judge makes of each as
// its contest system does:
// - native, the kit's own: checker <test> <output> <answer> <result>; exit
//   0 with the three-line result file (judge/report.h, rowOfCheck).
// - icpc, an output validator of DOMjudge, Kattis and problemtools:
//   checker <test> <answer> <feedback dir> < output; exit 42 accepted, 43
//   wrong answer with judgemessage.txt's words, anything else a failed
//   check.
// - cms, a CMS checker: checker <test> <answer> <output>; exit 0 with the
//   score on the first line of standard output (1.0 accepted, 0.0 a wrong
//   answer, between a partial score) and the message on the first line of
//   standard error; anything else a failed check, and so is a message CMS
//   refuses to show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "judge/report.h"
#include "platform/child_process.h"
#include "platform/judge_machine.h"

namespace judge {

enum class CheckerProtocol { native, icpc, cms };

// The protocol of its name on the command line: native, icpc or cms.
std::optional<CheckerProtocol> checkerProtocolNamed(std::string_view name);

// The protocol a checker the kit built speaks, told by its file name:
// checker-icpc and checker-cms (prefix before them when installed so) speak
// theirs; every other checker is taken to speak the native one.
CheckerProtocol protocolOfKitChecker(std::string_view path, std::string_view prefix);

// The row of a test checked by an output validator: its exit status and
// judgemessage.txt (and, when it failed, judgeerror.txt and its standard
// error).
TestRow rowOfIcpcCheck(platform::JudgeMachine& machine, const std::string& test,
                       const platform::ChildOutcome& solution,
                       const platform::ChildOutcome& checker, const std::string& judgeMessage,
                       const std::string& judgeError, const std::string& checkerShowed);

// The row of a test checked by a CMS checker, from its standard output and
// standard error.
TestRow rowOfCmsCheck(platform::JudgeMachine& machine, const std::string& test,
                      const platform::ChildOutcome& solution, const platform::ChildOutcome& checker,
                      const std::string& standardOutput, const std::string& standardError);

// A checker's words without the verdict's label that starts them: the
// kit's checkers begin their line with it ("WA Неверный ответ"), which the
// row shows already.
std::string withoutLabel(const std::string& words, const std::string& label);

}  // namespace judge
