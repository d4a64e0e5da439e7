#include "checklib/start_up.h"

#include "checklib/file_scanner.h"
#include "checklib/verdict.h"
#include "platform/cp866.h"

namespace checklib {

using platform::literals::operator""_cp866;

ShortString resultFileName;
std::string resultFilePath;
ShortString programName;

std::string_view programFileName(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

void startUp(int argc, const char* const* argv) {
  const int arguments = argc - 1;
  if (arguments != 3 && arguments != 4) {
    programName = programFileName(argc > 0 && argv[0] ? argv[0] : "");
    programName += " <input file> <output file> <answer file> [<result file>]";
    conclude(
        VERDICT_FAIL,
        ShortString("Тестирующая программа должна вызываться со следующими параметрами:"_cp866) +
            "\n\r" + programName);
  }
  if (arguments == 4) {
    resultFilePath = argv[4];
    resultFileName = resultFilePath;
  } else {
    resultFilePath.clear();
    resultFileName.clear();
  }
  inputScanner.open(argv[1], ROLE_INPUT);
  outputScanner.open(argv[2], ROLE_OUTPUT);
  answerScanner.open(argv[3], ROLE_ANSWER);
}

}  // namespace checklib
