// What every program of the kit but the checkers answers on its command
// line, in one voice: --help and --version on standard output with exit 0,
// and a wrong call on standard error with exit 2, before any work is done.
// Every text names the program as it was called (cli/called_name.h): a text
// given here writes that name as "{name}".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_stream.h"
#include "platform/standard_streams.h"

namespace cli {

// The text with every "{name}" replaced by name.
std::string withName(std::string_view text, std::string_view name);

// "NAME (coloured-graph judging kit) VERSION" and a line end.
std::string versionText(std::string_view name);

// Writes text, filled with the name, to standard output: 0, or 2 with a
// word on standard error when it cannot be written (a closed pipe, a full
// disk).
int answer(platform::StandardOutput& out, platform::ErrorStream& err, std::string_view name,
           std::string_view text);

// A wrong call: "NAME: problem", the synopsis (filled with the name), and
// where to read more, on standard error; returns 2, the status of a wrong
// call.
int usageError(platform::ErrorStream& err, std::string_view name, std::string_view problem,
               std::string_view synopsis);

// The files of a "TEST [ANSWER]" command line. --help or -h (answered with
// help) and --version anywhere are answered; an option, no file or more
// than two are a wrong call. None, with the exit status set, when the call
// was answered or wrong.
std::optional<std::vector<std::string>> testAndAnswer(const std::vector<std::string>& arguments,
                                                      platform::StandardOutput& out,
                                                      platform::ErrorStream& err,
                                                      std::string_view name,
                                                      std::string_view synopsis,
                                                      std::string_view help, int& status);

}  // namespace cli
