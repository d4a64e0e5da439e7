/*
 * Holds one constant table with an entry per verdict, and looks it up by the verdict's numeric
 * value. The table's order is therefore checked at compile time, and colouring a text goes through
 * the same lookup.
 */
#include "judge/verdict_presentation.h"

#include <cstddef>

namespace judge {
namespace {

constexpr const char* GREEN = "\x1b[32m";
constexpr const char* YELLOW = "\x1b[33m";
constexpr const char* RED = "\x1b[31m";
constexpr const char* MAGENTA = "\x1b[35m";

// In the order of Verdict.
constexpr VerdictPresentation PRESENTATIONS[] = {
    {Verdict::accepted, "ok", GREEN, "accepted", "#1a7f37"},
    {Verdict::wrongAnswer, "WA", RED, "rejected", "#c62828"},
    {Verdict::presentationError, "PE", RED, "rejected", "#c62828"},
    {Verdict::partialCredit, "PC", YELLOW, "partial", "#9a6700"},
    {Verdict::timeLimit, "TL", RED, "rejected", "#c62828"},
    {Verdict::memoryLimit, "ML", RED, "rejected", "#c62828"},
    {Verdict::outputLimit, "OL", RED, "rejected", "#c62828"},
    {Verdict::runtimeError, "RE", RED, "rejected", "#c62828"},
    {Verdict::checkFailed, "FAIL", MAGENTA, "failed", "#8250df"},
};

// Evaluated by the compiler: swapping two entries, or reordering the enum without the table, stops
// the build instead of showing wrong labels.
constexpr bool inOrder() {
  for (std::size_t i = 0; i < sizeof PRESENTATIONS / sizeof PRESENTATIONS[0]; ++i) {
    if (static_cast<std::size_t>(PRESENTATIONS[i].verdict) != i) return false;
  }
  return true;
}
static_assert(inOrder(), "the table is indexed by the verdict");

}  // namespace

const char TERMINAL_DEFAULT_COLOUR[] = "\x1b[39m";

const VerdictPresentation& presentationOf(Verdict verdict) {
  // Unchecked index: the value must be one of the enumerators.
  return PRESENTATIONS[static_cast<std::size_t>(verdict)];
}

std::span<const VerdictPresentation> verdictPresentations() {
  return PRESENTATIONS;
}

std::string tinted(const std::string& text, Verdict verdict, bool colour) {
  if (!colour) return text;
  // Code 39 resets the text colour only, so bold or a background set around the text survives.
  return presentationOf(verdict).terminalColour + text + TERMINAL_DEFAULT_COLOUR;
}

}  // namespace judge
