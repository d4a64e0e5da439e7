// How the judge's readers of a package's YAML files (problem.yaml,
// submissions.yaml) take the text to yaml-cpp's nodes: one document, every
// exception of the parser caught here and made the kit's "line N: why", so
// that none leaves the reader. Only those readers include this.
#pragma once

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace judge {

// Finds the first key of a mapping written with no ':' after it. YAML
// refuses such a key, but yaml-cpp takes one at the end of a block mapping
// as the key with a null value, which it gives the key's own place; the
// same text with a line more after it is refused. Read from the parser's
// events, so that an alias is passed once, however often it is used.
class KeyWithoutColon : public YAML::EventHandler {
 public:
  long line = -1;  // of the first such key, counted from 0; -1 when none

  void OnDocumentStart(const YAML::Mark&) override {}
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

 private:
  struct Collection {
    bool map;
    bool keyNext;
    YAML::Mark key;  // of the key whose value comes next
  };

  void node(const YAML::Mark& mark, bool null) {
    if (open_.empty() || !open_.back().map) return;
    Collection& map = open_.back();
    if (map.keyNext) {
      map.key = mark;
    } else if (null && mark.pos == map.key.pos && line < 0) {
      line = map.key.line;
    }
    map.keyNext = !map.keyNext;
  }

  std::vector<Collection> open_;
};

// The line a node was written on, counted from 1, as a message gives it.
inline std::string lineOf(const YAML::Node& node) {
  const YAML::Mark mark = node.Mark();
  return mark.line < 0 ? "" : "line " + std::to_string(mark.line + 1) + ": ";
}

// The document the text holds (null when it is empty); false with error set
// when it is no YAML (a key with no ':' after it or a quoted value that does
// not end among it), or more than one document. A byte-order mark is taken, as the parser takes it.
inline bool loadYamlDocument(std::string_view text, YAML::Node& document, std::string& error) {
  try {
    const std::vector<YAML::Node> documents = YAML::LoadAll(std::string(text));
    if (documents.size() > 1) {
      error = lineOf(documents[1]) + "more than one document";
      return false;
    }
    document = documents.empty() ? YAML::Node() : documents[0];
    // yaml-cpp takes a quoted value that does not end, up to the end of the
    // text, when a line break ends the text; with no blank at the end it
    // refuses it, as YAML does. The text is read once more so.
    std::string_view kept = text;
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r' || kept.back() == ' ' ||
                             kept.back() == '\t'))
      kept.remove_suffix(1);
    std::istringstream stream{std::string(kept)};
    YAML::Parser parser(stream);
    KeyWithoutColon keys;
    while (keys.line < 0 && parser.HandleNextDocument(keys)) {
    }
    if (keys.line < 0) return true;
    error = "line " + std::to_string(keys.line + 1) + ": a ':' expected after the key";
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
