// How each verdict is shown, in one table: its label, its colour at a
// terminal and its class in the report page. The terminal rows and summary,
// the HTML page and the JSON report all take them from here, so that a
// verdict looks alike wherever it is read.
#pragma once

#include <span>
#include <string>

#include "judge/verdict.h"

namespace judge {

struct VerdictPresentation {
  Verdict verdict;
  const char* label;           // a partial credit's is PC<k>, with its k
  const char* terminalColour;  // an SGR sequence; the default colour ends it
  const char* cssClass;        // the report page's class of the row
  const char* pageColour;      // the CSS colour of the verdict's badge there
};

const VerdictPresentation& presentationOf(Verdict verdict);

// Every verdict's, in the order of Verdict.
std::span<const VerdictPresentation> verdictPresentations();

// The SGR sequence that gives the text back its default colour.
extern const char TERMINAL_DEFAULT_COLOUR[];

// Text at a terminal in the verdict's colour, the default colour after it;
// without colour the text as it is.
std::string tinted(const std::string& text, Verdict verdict, bool colour);

}  // namespace judge
