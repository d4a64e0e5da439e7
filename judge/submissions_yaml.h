// submissions/submissions.yaml, where the newer formats have it: glob
// patterns of submissions (under submissions/), each with the verdicts its
// submissions may get (permitted), must get on at least one test
// (required), a message one of their judgemessage.txt must hold, and the
// same again for the tests under a key naming a test group or test (a glob
// under data/). A key that is a folder's own name (accepted, wrong_answer,
// ...) changes that folder's rule, each key it gives replacing the
// folder's; any other adds a rule. Read whole by the YAML parser; anything
// it cannot take for sure is refused with its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "judge/verdict_permission.h"

namespace judge {

struct SubmissionsYamlEntry {
  std::string pattern;
  VerdictRule rule;  // for every test it covers
  std::vector<VerdictRule> testRules;
  bool changesFolderRule = false;
};

struct SubmissionsYaml {
  std::vector<SubmissionsYamlEntry> entries;
  std::string error;  // empty when read; else "line N: why"
};

SubmissionsYaml parseSubmissionsYaml(std::string_view text);

// Every rule of a submission (its name under submissions/: accepted/x.cc):
// its folder's, as the file may change it, then each entry's that covers
// it, in the file's order.
std::vector<VerdictRule> rulesOf(const std::string& submission, const std::string& folder,
                                 const SubmissionsYaml& file);

}  // namespace judge
