/*
 * Checks --env entries, gives bare names their values and lays the result over three defaults. The
 * calls build on each other: solutionEnvironment copies entries as they stand, so bare names must
 * have gone through resolveEnvironmentEntries first.
 */
#include "judge/solution_environment.h"

namespace judge {
namespace {

std::string nameOf(const std::string& entry) {
  // Without '=' find gives npos and substr the whole entry, so a bare NAME is its own name; A=b=c
  // has the name A.
  return entry.substr(0, entry.find('='));
}

}  // namespace

std::string environmentEntryError(const std::string& entry) {
  const std::string name = nameOf(entry);
  bool good = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (const char c : name) {
    good = good &&
           ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
  if (good) return "";
  return "--env takes NAME or NAME=VALUE, NAME of letters, digits and '_', not '" + entry + "'";
}

bool resolveEnvironmentEntries(std::vector<std::string>& entries,
                               const platform::Environment& callers, std::string& error) {
  for (std::string& entry : entries) {
    if (entry.find('=') != std::string::npos) continue;
    const std::optional<std::string> value = callers.variable(entry);
    if (!value) {
      error = "--env " + entry + ": " + entry + " is not set here";
      return false;
    }
    // Entries are changed in place, so a failure at a later one leaves the earlier ones already
    // resolved.
    entry += "=" + *value;
  }
  return true;
}

std::vector<std::string> solutionEnvironment(const std::vector<std::string>& entries,
                                             const std::string& home) {
  std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home,
                                          "LANG=C"};
  for (const std::string& entry : entries) {
    bool replaced = false;
    for (std::string& present : environment) {
      // Entries added by this loop are compared too, so of A=1 and A=2 the later one stands, in
      // the first one's place.
      if (nameOf(present) == nameOf(entry)) {
        present = entry;
        replaced = true;
      }
    }
    if (!replaced) environment.push_back(entry);
  }
  return environment;
}

}  // namespace judge
