// The verdicts the judge gives a test: the checker's, the ones of its own
// limits, and checkFailed, a test the judge could not judge (its check or
// a step of its own failed), which is never a verdict on the solution.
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
