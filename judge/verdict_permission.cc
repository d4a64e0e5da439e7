/*
 * Judges the verdicts a submission got against a list of rules, and puts those rules into short
 * text. Rules come from the caller; the ones tied to a folder's name are built here. Each is
 * checked against the tests its glob covers, and only the first breach is reported. Globs are
 * matched in two stages: braces are expanded into plain patterns, then each is tried with stars
 * alone, on the whole path and, where folders count, on its parents. Nothing is kept between calls
 * but one constant set.
 */
#include "judge/verdict_permission.h"

#include <algorithm>

#include "judge/shown_name.h"

namespace judge {
namespace {

// Every text the braces of a pattern stand for; no braces, the pattern.
std::vector<std::string> expanded(const std::string& pattern) {
  // Only the first brace group is split here; the recursion takes nested and later ones.
  // "x{a,b{c,d}}y" is cut at the outer comma, then "ay" and "b{c,d}y" are expanded, giving xay,
  // xbcy and xbdy.
  const std::size_t open = pattern.find('{');
  if (open == std::string::npos) return {pattern};
  int depth = 0;
  std::size_t close = std::string::npos;
  std::vector<std::size_t> commas;
  for (std::size_t i = open; i < pattern.size(); ++i) {
    if (pattern[i] == '{') ++depth;
    if (pattern[i] == '}' && --depth == 0) {
      close = i;
      break;
    }
    // A comma deeper than 1 belongs to a nested group and must stay in its alternative.
    if (pattern[i] == ',' && depth == 1) commas.push_back(i);
  }
  // An unmatched brace is taken as the character it is.
  if (close == std::string::npos) return {pattern};
  std::vector<std::string> texts;
  std::size_t start = open + 1;
  // The closing brace ends the last alternative as a comma ends the others.
  commas.push_back(close);
  const std::string before = pattern.substr(0, open), after = pattern.substr(close + 1);
  for (const std::size_t end : commas) {
    for (const std::string& rest : expanded(pattern.substr(start, end - start) + after))
      texts.push_back(before + rest);
    start = end + 1;
  }
  return texts;
}

bool starMatches(const char* pattern, const char* path) {
  for (; *pattern; ++pattern, ++path) {
    if (*pattern == '*') {
      // A star takes no '/': the rest of the pattern must match from some
      // point within this name.
      for (const char* at = path;; ++at) {
        if (starMatches(pattern + 1, at)) return true;
        if (!*at || *at == '/') return false;
      }
    }
    // A path that runs out first fails here too, as its final NUL equals no pattern character.
    if (*pattern != *path) return false;
  }
  return !*path;
}

std::string sourced(const VerdictRule& rule) {
  return rule.source.empty() ? "" : " (" + rule.source + ")";
}

}  // namespace

const VerdictSet& everyVerdict() {
  static const VerdictSet all = {"AC", "WA", "TLE", "RTE"};
  return all;
}

// The set itself iterates alphabetically (AC, RTE, TLE, WA), so the usual order is spelt out;
// unknown names follow, so that none is dropped from a message.
std::string verdictList(const VerdictSet& verdicts) {
  std::string list;
  for (const char* verdict : {"AC", "WA", "TLE", "RTE", "JE"}) {
    if (verdicts.count(verdict)) list += (list.empty() ? "" : ", ") + std::string(verdict);
  }
  for (const std::string& verdict : verdicts) {
    if (!everyVerdict().count(verdict) && verdict != "JE")
      list += (list.empty() ? "" : ", ") + verdict;
  }
  return list;
}

std::optional<VerdictRule> folderRule(const std::string& folder) {
  VerdictRule rule;
  rule.source = "the rule of " + folder + "/";
  if (folder == "accepted") {
    rule.permitted = VerdictSet{"AC"};
  } else if (folder == "wrong_answer") {
    rule.permitted = VerdictSet{"AC", "WA"};
    rule.required = VerdictSet{"WA"};
  } else if (folder == "time_limit_exceeded") {
    rule.permitted = VerdictSet{"AC", "TLE"};
    rule.required = VerdictSet{"TLE"};
  } else if (folder == "run_time_error") {
    rule.permitted = VerdictSet{"AC", "RTE"};
    rule.required = VerdictSet{"RTE"};
  } else if (folder == "rejected") {
    // With permitted unset, AC on some tests breaks nothing, as long as one test fails.
    rule.required = VerdictSet{"RTE", "TLE", "WA"};
  } else if (folder == "brute_force") {
    rule.permitted = VerdictSet{"AC", "RTE", "TLE"};
    rule.required = VerdictSet{"RTE", "TLE"};
    // The format's own note: not used to set the time limit by default.
    rule.forTimeLimit = false;
  } else {
    return std::nullopt;
  }
  return rule;
}

RuleCheck checkRules(const std::vector<VerdictRule>& rules,
                     const std::vector<TestVerdict>& verdicts) {
  RuleCheck check;
  auto broken = [&](const std::string& why) {
    // Later breaches leave the text alone, so the order of the checks decides which is told, JE
    // before all rules.
    if (check.kept) check.violation = why;
    check.kept = false;
  };
  // A failed check is no verdict on the submission: no rule permits it.
  for (const TestVerdict& verdict : verdicts) {
    if (verdict.verdict == "JE") {
      broken("JE on " + verdict.test + ": a failed check, which no rule permits");
      break;
    }
  }
  for (const VerdictRule& rule : rules) {
    std::vector<const TestVerdict*> covered;
    for (const TestVerdict& verdict : verdicts) {
      if (rule.testPattern.empty() || globCovers(rule.testPattern, verdict.test))
        covered.push_back(&verdict);
    }
    // What the package wrote, made safe to show.
    const std::string tests = rule.testPattern.empty() ? "" : " of " + shownName(rule.testPattern);
    if (rule.permitted) {
      for (const TestVerdict* verdict : covered) {
        if (!rule.permitted->count(verdict->verdict)) {
          broken(verdict->verdict + " on " + verdict->test + ", permitted" + tests + ": " +
                 verdictList(*rule.permitted) + sourced(rule));
          break;
        }
      }
    }
    // With no test covered, none_of is true: a required verdict is then missing and the rule
    // broken, while a permitted set alone holds.
    if (rule.required && std::none_of(covered.begin(), covered.end(), [&](const TestVerdict* v) {
          return rule.required->count(v->verdict) > 0;
        }))
      broken("no " + verdictList(*rule.required) + " on any test" + tests + ", one required" +
             sourced(rule));
    if (rule.message && std::none_of(covered.begin(), covered.end(), [&](const TestVerdict* v) {
          return v->judgeMessage.find(*rule.message) != std::string::npos;
        }))
      broken("the message \"" + shownName(*rule.message) + "\" in no judgemessage.txt" + tests +
             sourced(rule));
  }
  return check;
}

std::string promisedText(const std::vector<VerdictRule>& rules) {
  VerdictSet permitted = everyVerdict(), required;
  for (const VerdictRule& rule : rules) {
    // A rule for some tests only says nothing of the submission as a whole.
    if (!rule.testPattern.empty()) continue;
    if (rule.permitted) {
      VerdictSet both;
      // set_intersection needs both ranges sorted alike, which the sets are.
      std::set_intersection(permitted.begin(), permitted.end(), rule.permitted->begin(),
                            rule.permitted->end(), std::inserter(both, both.end()));
      permitted = both;
    }
    // The first rule that requires something wins; later ones are not merged in.
    if (rule.required && required.empty()) required = *rule.required;
  }
  const VerdictSet& shown = required.empty() ? permitted : required;
  std::string text;
  for (const char* verdict : {"AC", "WA", "TLE", "RTE"}) {
    if (shown.count(verdict)) text += (text.empty() ? "" : "/") + std::string(verdict);
  }
  if (required == VerdictSet{"RTE", "TLE", "WA"}) return "not AC";
  // Rules whose permitted sets share nothing leave no verdict to show, hence the dash.
  return text.empty() ? "-" : text;
}

bool globMatches(const std::string& pattern, const std::string& path) {
  for (const std::string& text : expanded(pattern)) {
    if (starMatches(text.c_str(), path.c_str())) return true;
  }
  return false;
}

bool globCovers(const std::string& pattern, const std::string& path) {
  // Tries the path, then each folder above it: secret/group/x_1, secret/group, secret. An empty
  // path matches nothing, not even "*".
  for (std::size_t end = path.size(); end > 0;) {
    if (globMatches(pattern, path.substr(0, end))) return true;
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) break;
    end = slash;
  }
  return false;
}

}  // namespace judge
