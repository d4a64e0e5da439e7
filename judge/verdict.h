// The verdicts the judge gives a test: the checker's, the ones of its own
// limits, and a failed check, which is never a verdict on the solution.
#pragma once

namespace judge {

enum class Verdict {
  accepted,
  wrongAnswer,
  presentationError,
  partialCredit,
  timeLimit,
  memoryLimit,
  outputLimit,
  runtimeError,
  checkFailed,
};

}  // namespace judge
