// The console of a checker, and the operating-system services behind it.
//
// startConsole() is the first thing a checker does: it takes the services the
// library is to use (the machine's own, or a test's doubles) and starts the
// text screen on their standard error. Everything the library shows goes
// through console(), and the process ends only through endProcess(), which
// gives the screen its last word first.
#pragma once

#include "pcscreen/text_screen.h"
#include "platform/system.h"

namespace checklib {

void startConsole(platform::System& system);

// The services installed by startConsole(). Called before it, these end the
// process with a message: a programming error.
platform::System& services();
pcscreen::TextScreen& console();

// Finishes the screen and ends the process with the low 8 bits of status.
[[noreturn]] void endProcess(int status);

}  // namespace checklib
