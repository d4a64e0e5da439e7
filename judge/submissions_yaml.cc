/*
 * Turns the YAML text into entries of verdict rules, then picks the rules that hold for one
 * submission. Reader walks the document from patterns to keys to the rules inside test keys; its
 * helpers record an error and return false, which ends the walk. rulesOf begins with the rule
 * folderRule gives, changes it by the entry named like the folder, and appends the rules of the
 * other entries whose pattern covers the submission.
 */
#include "judge/submissions_yaml.h"

#include <set>

#include "judge/shown_name.h"
#include "judge/yaml_load.h"

namespace judge {
namespace {

// Keys of an entry that judging a pass-fail problem here leaves alone.
const std::set<std::string> IGNORED = {"authors", "model_solution", "score", "language",
                                       "entrypoint"};

// Good for one read: result_ gathers entries and the error and is not reset, so each parse makes a
// Reader of its own.
class Reader {
 public:
  SubmissionsYaml read(std::string_view text) {
    YAML::Node document;
    if (!loadYamlDocument(text, document, result_.error)) return result_;
    try {
      readDocument(document);
    } catch (const YAML::Exception& exception) {
      // The exception's message is put after the line of the document node, not that of the value
      // being read when it was thrown.
      result_.error = lineOf(document) + exception.msg;
    } catch (const std::exception& exception) {
      result_.error = exception.what();
    }
    // Entries read before the error are dropped, so a caller that overlooks the error finds no
    // half of the rules.
    if (!result_.error.empty()) result_.entries.clear();
    return result_;
  }

 private:
  // Keeps the first error and returns false, so that a caller can report and leave in one return
  // statement.
  bool fail(const YAML::Node& node, const std::string& why) {
    if (result_.error.empty()) result_.error = lineOf(node) + why;
    return false;
  }

  // The caller holds one seen set for each mapping: a name may come back at another level or under
  // another pattern, but not twice in the same mapping.
  bool keyOf(const YAML::Node& key, std::string& name, std::set<std::string>& seen) {
    if (!key.IsScalar()) return fail(key, "a key that is no plain name");
    name = key.Scalar();
    if (!seen.insert(name).second) return fail(key, shownName(name) + " is given twice");
    return true;
  }

  void readDocument(const YAML::Node& document) {
    if (document.IsNull()) return;
    if (!document.IsMap()) {
      fail(document, "submissions.yaml holds no mapping of submissions to rules");
      return;
    }
    std::set<std::string> seen;
    for (const auto& entry : document) {
      SubmissionsYamlEntry read;
      if (!keyOf(entry.first, read.pattern, seen)) return;
      read.changesFolderRule = folderRule(read.pattern).has_value();
      read.rule.source = "submissions.yaml, " + lineOf(entry.first) + shownName(read.pattern);
      // A pattern with nothing under it adds no entry, so a folder named this way keeps its own
      // rule. Its key has still been checked for being given twice.
      if (entry.second.IsNull()) continue;
      if (!entry.second.IsMap())
        return void(fail(entry.second, shownName(read.pattern) + ": a mapping expected"));
      std::set<std::string> keys;
      for (const auto& item : entry.second) {
        std::string key;
        if (!keyOf(item.first, key, keys)) return;
        // This must come before the fall through to test patterns below: "language: cpp" would
        // otherwise be taken for a test named language and refused as no mapping.
        if (IGNORED.count(key)) continue;
        if (isRuleKey(key)) {
          if (!readRuleKey(key, item.second, read.rule)) return;
          continue;
        }
        // Any other key names tests: a group or a test under data/.
        VerdictRule rule;
        // For example, "sample" with "permitted: [AC]" under it becomes a rule with the
        // testPattern sample, kept in testRules apart from the entry's own rule.
        rule.testPattern = key;
        rule.source = "submissions.yaml, " + lineOf(item.first) + shownName(read.pattern) + ", " +
                      shownName(key);
        if (!item.second.IsMap())
          return void(fail(item.second, shownName(key) + ": a mapping expected"));
        std::set<std::string> inner;
        for (const auto& part : item.second) {
          std::string name;
          if (!keyOf(part.first, name, inner)) return;
          // Inside a test key only score is passed over; the other keys ignored one level up, such
          // as authors, are refused here.
          if (name == "score") continue;
          if (!isRuleKey(name))
            return void(fail(part.first, shownName(key) + ": no rule named " + shownName(name)));
          if (!readRuleKey(name, part.second, rule)) return;
        }
        read.testRules.push_back(rule);
      }
      result_.entries.push_back(read);
    }
  }

  static bool isRuleKey(const std::string& key) {
    return key == "permitted" || key == "required" || key == "message" ||
           key == "use_for_time_limit";
  }

  bool readRuleKey(const std::string& key, const YAML::Node& value, VerdictRule& rule) {
    if (key == "message") {
      if (!value.IsScalar()) return fail(value, "message: a string expected");
      rule.message = value.Scalar();
      return true;
    }
    if (key == "use_for_time_limit") {
      if (!value.IsScalar()) return fail(value, "use_for_time_limit: false, true, lower or upper");
      const std::string text = value.Scalar();
      if (text == "false") {
        rule.forTimeLimit = false;
      } else if (text == "true" || text == "lower" || text == "upper") {
        // The three words end in the same flag: which bound lower or upper means is not kept.
        rule.forTimeLimit = true;
      } else {
        return fail(value, "use_for_time_limit: false, true, lower or upper expected");
      }
      return true;
    }
    VerdictSet verdicts;
    std::vector<YAML::Node> items;
    // A single verdict is read as a list of one, so "permitted: AC" and "permitted: [AC]" give the
    // same set.
    if (value.IsScalar()) {
      items.push_back(value);
    } else if (value.IsSequence()) {
      for (const auto& item : value) items.push_back(item);
    } else {
      return fail(value, key + ": a list of verdicts expected");
    }
    for (const YAML::Node& item : items) {
      // IsScalar is asked first, so an item that is no plain value is refused before its text is
      // looked up.
      if (!item.IsScalar() || !everyVerdict().count(item.Scalar()))
        return fail(item, key + ": " +
                              (item.IsScalar() ? "'" + shownName(item.Scalar()) + "'"
                                               : std::string("a list")) +
                              " is none of AC, WA, TLE, RTE");
      verdicts.insert(item.Scalar());
    }
    (key == "permitted" ? rule.permitted : rule.required) = verdicts;
    return true;
  }

  SubmissionsYaml result_;
};

}  // namespace

SubmissionsYaml parseSubmissionsYaml(std::string_view text) {
  return Reader().read(text);
}

std::vector<VerdictRule> rulesOf(const std::string& submission, const std::string& folder,
                                 const SubmissionsYaml& file) {
  std::vector<VerdictRule> rules;
  std::optional<VerdictRule> own = folderRule(folder);
  for (const SubmissionsYamlEntry& entry : file.entries) {
    // Here the pattern is compared as plain text with the folder, not as a glob. A folder without
    // a rule of its own has nothing to change, and this loop then does nothing.
    if (!own || !entry.changesFolderRule || entry.pattern != folder) continue;
    // Each key given replaces the folder's; the others stay.
    if (entry.rule.permitted) own->permitted = entry.rule.permitted;
    if (entry.rule.required) own->required = entry.rule.required;
    if (entry.rule.message) own->message = entry.rule.message;
    if (!entry.rule.forTimeLimit) own->forTimeLimit = false;
    own->source = entry.rule.source;
    for (const VerdictRule& rule : entry.testRules) rules.push_back(rule);
  }
  // The folder's rule goes to the front because the test rules of its entry were gathered before
  // it; both then stand ahead of the rules added below.
  if (own) rules.insert(rules.begin(), *own);
  for (const SubmissionsYamlEntry& entry : file.entries) {
    // This entry was merged into the folder's rule above; taking it again would give its test
    // rules twice.
    if (entry.changesFolderRule && entry.pattern == folder) continue;
    if (!globCovers(entry.pattern, submission)) continue;
    const VerdictRule& rule = entry.rule;
    // An entry that holds nothing but test keys adds no empty rule for the whole submission. A
    // use_for_time_limit of false is enough to make the rule count.
    if (rule.permitted || rule.required || rule.message || !rule.forTimeLimit)
      rules.push_back(rule);
    for (const VerdictRule& test : entry.testRules) rules.push_back(test);
  }
  return rules;
}

}  // namespace judge
