// How the judge's readers of a package's YAML files (problem.yaml,
// submissions.yaml) take the text to yaml-cpp's nodes: one document, every
// exception of the parser caught here and made the kit's "line N: why", so
// that none leaves the reader. Only those readers include this.
#pragma once

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace judge {

// What yaml-cpp takes that YAML does not, found in the parser's events (an
// alias is passed once there, however often it is used), and the documents:
// - a key with no ':' after it at the end of a block mapping, which yaml-cpp
//   takes as the key with a null value given the key's own place (the same
//   text with a line more after it is refused);
// - a ',' where no value can start, on which yaml-cpp's parser stays: it
//   gives one null document after another there, never ending;
// - a second document.
class NotYaml : public YAML::EventHandler {
 public:
  long line = -1;   // of the first fault, counted from 0
  std::string why;  // empty when none was found

  void OnDocumentStart(const YAML::Mark&) override {
    ++documents_;
    rootNext_ = true;
  }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { node(mark, true); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { node(mark, false); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                const std::string&) override {
    node(mark, false);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    node(mark, false);
    open_.push_back({false, true, {}});
  }
  void OnSequenceEnd() override { open_.pop_back(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {
    node(mark, false);
    open_.push_back({true, true, {}});
  }
  void OnMapEnd() override { open_.pop_back(); }

  // At the end of the text.
  void ended() {
    if (documents_ >= 2) found(second_, "more than one document");
  }

 private:
  struct Collection {
    bool map;
    bool keyNext;
    YAML::Mark key;  // of the key whose value comes next
  };

  void found(const YAML::Mark& at, const char* fault) {
    if (!why.empty()) return;
    line = at.line;
    why = fault;
  }

  void node(const YAML::Mark& mark, bool null) {
    if (rootNext_) {
      rootNext_ = false;
      // A second document is told once the next shows that the parser moved.
      if (documents_ >= 2 && mark.pos == root_.pos) {
        found(mark, "a ',' where no value can start");
      } else if (documents_ == 2) {
        second_ = mark;
      } else if (documents_ == 3) {
        found(second_, "more than one document");
      }
      root_ = mark;
    }
    if (open_.empty() || !open_.back().map) return;
    Collection& map = open_.back();
    if (map.keyNext) {
      map.key = mark;
    } else if (null && mark.pos == map.key.pos) {
      found(map.key, "a ':' expected after the key");
    }
    map.keyNext = !map.keyNext;
  }

  int documents_ = 0;
  bool rootNext_ = false;
  YAML::Mark root_;    // of the last document's root
  YAML::Mark second_;  // of the second document's root
  std::vector<Collection> open_;
};

// The line a node was written on, counted from 1, as a message gives it.
inline std::string lineOf(const YAML::Node& node) {
  const YAML::Mark mark = node.Mark();
  return mark.line < 0 ? "" : "line " + std::to_string(mark.line + 1) + ": ";
}

// The document the text holds (null when it is empty); false with error set
// when it is no YAML (a key with no ':' after it or a quoted value that does
// not end among it, a NUL byte, a UTF-16 byte-order mark), or more than one
// document. A byte-order mark is taken, as the
// parser takes it.
inline bool loadYamlDocument(std::string_view text, YAML::Node& document, std::string& error) {
  // A package's YAML is UTF-8 text, which holds no NUL and starts with no
  // UTF-16 byte-order mark; from either yaml-cpp would guess UTF-16 or
  // UTF-32, and read other text where a line end or a UTF-8 byte-order mark
  // differs.
  if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE")) {
    error = "line 1: a UTF-16 byte-order mark, where UTF-8 text is expected";
    return false;
  }
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    error = "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) +
            ": a NUL byte, which UTF-8 text does not hold";
    return false;
  }
  try {
    // The first document alone: yaml-cpp's LoadAll never ends on a ','
    // where no value can start.
    // A CR that ends the text ends its line, as a CR LF would; yaml-cpp
    // would keep it in a plain value there.
    document = YAML::Load(std::string(text) + (text.ends_with('\r') ? "\n" : ""));
    // yaml-cpp takes a quoted value that does not end, up to the end of the
    // text, when a line break ends the text; with no blank at the end it
    // refuses it, as YAML does. So the text is checked without them.
    std::string_view kept = text;
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r' || kept.back() == ' ' ||
                             kept.back() == '\t'))
      kept.remove_suffix(1);
    std::istringstream stream{std::string(kept)};
    YAML::Parser parser(stream);
    NotYaml check;
    while (check.why.empty() && parser.HandleNextDocument(check)) {
    }
    check.ended();
    // yaml-cpp takes a quote that is the text's last character as an empty
    // quoted value: one more character after it shows whether it opens one.
    if (check.why.empty() && !kept.empty() && (kept.back() == '"' || kept.back() == '\'')) {
      std::istringstream more{std::string(kept) + "x"};
      YAML::Parser probe(more);
      NotYaml ignored;
      try {
        while (probe.HandleNextDocument(ignored) && ignored.why.empty()) {
        }
      } catch (const YAML::Exception& exception) {
        if (exception.msg == YAML::ErrorMsg::EOF_IN_SCALAR) throw;
      }
    }
    if (!check.why.empty()) {
      error = "line " + std::to_string(check.line + 1) + ": " + check.why;
      document = YAML::Node();
      return false;
    }
    return true;
  } catch (const YAML::Exception& exception) {
    if (exception.msg == YAML::ErrorMsg::EOF_IN_SCALAR) {
      error =
          "line " + std::to_string(exception.mark.line + 1) + ": a quoted value that does not end";
      return false;
    }
    error = (exception.mark.is_null() ? std::string()
                                      : "line " + std::to_string(exception.mark.line + 1) + ": ") +
            exception.msg;
  } catch (const std::exception& exception) {
    error = exception.what();
  }
  return false;
}

}  // namespace judge
