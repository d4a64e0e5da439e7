// How the judge's readers of a package's YAML files (problem.yaml,
// submissions.yaml) take the text to yaml-cpp's nodes: one document, every
// exception of the parser caught here and made the kit's "line N: why", so
// that none leaves the reader. Only those readers include this.
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>
#include <string_view>

namespace judge {

// The line a node was written on, counted from 1, as a message gives it.
inline std::string lineOf(const YAML::Node& node) {
  const YAML::Mark mark = node.Mark();
  return mark.line < 0 ? "" : "line " + std::to_string(mark.line + 1) + ": ";
}

// The document the text holds (null when it is empty); false with error set
// when it is no YAML, or more than one document. A byte-order mark is
// taken, as the parser takes it.
inline bool loadYamlDocument(std::string_view text, YAML::Node& document, std::string& error) {
  try {
    const std::vector<YAML::Node> documents = YAML::LoadAll(std::string(text));
    if (documents.size() > 1) {
      error = lineOf(documents[1]) + "more than one document";
      return false;
    }
    document = documents.empty() ? YAML::Node() : documents[0];
    return true;
  } catch (const YAML::Exception& exception) {
    error = (exception.mark.is_null() ? std::string()
                                      : "line " + std::to_string(exception.mark.line + 1) + ": ") +
            exception.msg;
  } catch (const std::exception& exception) {
    error = exception.what();
  }
  return false;
}

}  // namespace judge
