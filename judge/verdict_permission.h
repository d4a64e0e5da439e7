// Which verdicts a submission of a package may get, test by test, and
// whether it got them: every test of it is run, and each rule that applies
// to it holds when every test it covers has a permitted verdict and at
// least one has a required one (and, where the rule asks, the output
// validator said its message on one of them). The folders' own rules are
// the formats':
//   accepted             permitted AC
//   wrong_answer         permitted AC WA,  required WA
//   time_limit_exceeded  permitted AC TLE, required TLE
//   run_time_error       permitted AC RTE, required RTE
//   rejected             required RTE TLE WA
//   brute_force          permitted AC RTE TLE, required RTE TLE
// and submissions/submissions.yaml (judge/submissions_yaml.h) adds rules of
// its own, and may change a folder's. A failed check (JE) is permitted by
// no rule.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace judge {

using VerdictSet = std::set<std::string>;  // of AC, WA, TLE, RTE

// "AC, WA", in that order.
std::string verdictList(const VerdictSet& verdicts);
// The four a rule may name.
const VerdictSet& everyVerdict();

struct VerdictRule {
  std::string source;       // where it comes from, for the message: "its folder's"
  std::string testPattern;  // the tests it covers (a glob under data/); empty: every test
  std::optional<VerdictSet> permitted;
  std::optional<VerdictSet> required;
  std::optional<std::string> message;  // in some judgemessage.txt of the tests it covers
  // Whether the submission's times bound the time limit (false: not, and
  // so no warning of a run near it).
  bool forTimeLimit = true;
};

// The rule of a folder under submissions/; none for a folder no format
// names.
std::optional<VerdictRule> folderRule(const std::string& folder);

struct TestVerdict {
  std::string test;     // sample/1, secret/group/x_1
  std::string verdict;  // AC WA TLE RTE JE
  std::string judgeMessage;
};

struct RuleCheck {
  bool kept = true;
  std::string violation;  // the first rule broken: "TLE on secret/x_9, permitted: AC, WA"
};

RuleCheck checkRules(const std::vector<VerdictRule>& rules,
                     const std::vector<TestVerdict>& verdicts);

// What the rules together promise, as the rows' "promised" column says it:
// the verdicts required where one rule requires some, else the permitted.
std::string promisedText(const std::vector<VerdictRule>& rules);

// Whether a path matches a glob of submissions.yaml: '*' any run of
// characters but '/', {a,b,c} any one of the alternatives, nothing else
// special.
bool globMatches(const std::string& pattern, const std::string& path);
// Whether the path, or a folder it lies in, matches: "accepted" matches
// "accepted/x.cc", "secret" every test of data/secret.
bool globCovers(const std::string& pattern, const std::string& path);

}  // namespace judge
