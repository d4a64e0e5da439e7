#include "judge/run_evidence.h"

#include "judge/read_back.h"

namespace judge {
namespace {

// What is compared of each file: a difference further on is told as the
// first part agreeing.
constexpr std::size_t COMPARED_BYTES = 1 << 20;

// What is read of an accepted output for its first word.
constexpr std::size_t ANSWER_BYTES = 64 * 1024;

// What is read of the standard error, more than shownLines shows.
constexpr std::size_t STANDARD_ERROR_BYTES = 4096;

}  // namespace

void addRunEvidence(platform::JudgeMachine& machine, TestRow& row, const std::string& outputFile,
                    const std::string& answerFile, const std::string& standardErrorFile) {
  if (row.verdict == Verdict::accepted) {
    row.answered = firstWord(readBack(machine, outputFile, ANSWER_BYTES));
    return;
  }
  // One byte past the bound tells a file cut from one that ends there.
  std::string output = readBack(machine, outputFile, COMPARED_BYTES + 1);
  row.answered = firstWord(output);
  std::string answer = readBack(machine, answerFile, COMPARED_BYTES + 1);
  const bool outputWhole = output.size() <= COMPARED_BYTES;
  const bool answerWhole = answer.size() <= COMPARED_BYTES;
  output.resize(std::min(output.size(), COMPARED_BYTES));
  answer.resize(std::min(answer.size(), COMPARED_BYTES));
  row.difference = differenceOf(output, outputWhole, answer, answerWhole);
  row.solutionError = shownLines(readBack(machine, standardErrorFile, STANDARD_ERROR_BYTES));
}

}  // namespace judge
