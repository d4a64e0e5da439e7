// The environment a solution runs with: the judge's choosing, never the
// caller's, so that no token or secret of the caller's environment is the
// solution's. A minimal PATH, HOME (its working folder) and LANG=C, and what
// the caller names with --env NAME=VALUE or --env NAME (the caller's value).
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"

namespace judge {

// Whether an --env value is NAME or NAME=VALUE with a NAME of letters,
// digits and '_' that does not start with a digit; empty when it is, else
// why not.
std::string environmentEntryError(const std::string& entry);

// The --env entries with every bare NAME given the caller's value. False
// with error set when a NAME is not set in the caller's environment.
bool resolveEnvironmentEntries(std::vector<std::string>& entries,
                               const platform::Environment& callers, std::string& error);

// The solution's whole environment, NAME=VALUE each: the defaults, each
// replaced by an entry of the same NAME, then the other entries in order.
std::vector<std::string> solutionEnvironment(const std::vector<std::string>& entries,
                                             const std::string& home);

}  // namespace judge
