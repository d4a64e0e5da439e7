/*
 * Reads the validators' arguments out of a test group's file into a TestArguments. The file's name
 * chooses between two spellings: strings of flags in testdata.yaml, lists of args under another
 * name. Keys the file leaves out keep what the arguments held before the call. Input arguments are
 * held either as one list or by validator, and inputArgumentsOf picks between the two.
 */
#include "judge/test_arguments.h"

#include "judge/problem_yaml.h"
#include "judge/shown_name.h"
#include "judge/yaml_load.h"

namespace judge {
namespace {

// A list of plain words; false with error set otherwise.
bool wordsOf(const YAML::Node& node, const std::string& key, std::vector<std::string>& words,
             std::string& error) {
  // Cleared before the value is looked at, so a key with a null value means no words, not the
  // words held before.
  words.clear();
  if (node.IsNull()) return true;
  if (node.IsSequence()) {
    for (const auto& item : node) {
      if (!item.IsScalar()) {
        error = lineOf(item) + key + ": a list of words expected";
        return false;
      }
      words.push_back(item.Scalar());
    }
    return true;
  }
  error = lineOf(node) + key + ": a list of words expected";
  return false;
}

// A string of words, split on blanks.
bool flagsOf(const YAML::Node& node, const std::string& key, std::vector<std::string>& words,
             std::string& error) {
  words.clear();
  if (node.IsNull()) return true;
  if (!node.IsScalar()) {
    error = lineOf(node) + key + ": a string of words expected";
    return false;
  }
  words = splitFlags(node.Scalar());
  return true;
}

}  // namespace

// The reference points into arguments or at the static empty list, so it must not be used after
// the arguments change or go.
const std::vector<std::string>& inputArgumentsOf(const TestArguments& arguments,
                                                 const std::string& validator) {
  static const std::vector<std::string> none;
  if (!arguments.byValidator) return arguments.input;
  const auto found = arguments.byValidator->find(validator);
  // Once there is a map, a validator it does not name gets no arguments; the common list is not
  // used in its place.
  return found == arguments.byValidator->end() ? none : found->second;
}

std::vector<std::string> testGroupFiles(FormatVersion format) {
  switch (format) {
    case FormatVersion::legacy:
      return {"testdata.yaml"};
    case FormatVersion::draft2023_07:
      return {"testdata.yaml", "test_group.yaml"};
    case FormatVersion::v2025_09:
      return {"test_group.yaml"};
  }
  return {};
}

// Returns the error, empty when the text was read. Keys are stored as they are met, so after an
// error the arguments may already hold part of the file.
std::string readTestArguments(std::string_view text, const std::string& fileName,
                              TestArguments& arguments) {
  YAML::Node document;
  std::string error;
  if (!loadYamlDocument(text, document, error)) return error;
  try {
    // An empty document is no error and changes nothing.
    if (document.IsNull()) return "";
    if (!document.IsMap()) return lineOf(document) + "no mapping of keys to values";
    const bool flags = fileName == "testdata.yaml";
    for (const auto& entry : document) {
      if (!entry.first.IsScalar()) return lineOf(entry.first) + "a key that is no plain name";
      const std::string key = entry.first.Scalar();
      const YAML::Node& value = entry.second;
      // A key that matches neither this test nor the next is passed over without an error,
      // including the spelling that belongs to the other file name.
      if (key == (flags ? "output_validator_flags" : "output_validator_args")) {
        if (!(flags ? flagsOf(value, key, arguments.output, error)
                    : wordsOf(value, key, arguments.output, error)))
          return error;
      } else if (key == (flags ? "input_validator_flags" : "input_validator_args")) {
        // The two forms exclude each other: a plain value drops a map held before, and a map
        // clears the common list below.
        arguments.byValidator.reset();
        if (!value.IsMap()) {
          if (!(flags ? flagsOf(value, key, arguments.input, error)
                      : wordsOf(value, key, arguments.input, error)))
            return error;
          continue;
        }
        arguments.input.clear();
        // Made even when the mapping turns out empty, so "input_validator_args: {}" leaves each
        // validator without arguments.
        arguments.byValidator.emplace();
        if (flags) {
          // Legacy's map: the words for the one validator it names.
          const YAML::Node name = value["name"], words = value["flags"];
          if (!name.IsScalar()) return lineOf(value) + key + ": a map with name and flags expected";
          std::vector<std::string> split;
          if (!flagsOf(words, key + ".flags", split, error)) return error;
          (*arguments.byValidator)[name.Scalar()] = split;
          continue;
        }
        for (const auto& item : value) {
          if (!item.first.IsScalar())
            return lineOf(item.first) + key + ": a validator's name expected";
          std::vector<std::string> words;
          if (!wordsOf(item.second, key + "." + shownName(item.first.Scalar()), words, error))
            return error;
          (*arguments.byValidator)[item.first.Scalar()] = words;
        }
      }
    }
  } catch (const YAML::Exception& exception) {
    return lineOf(document) + exception.msg;
  } catch (const std::exception& exception) {
    return exception.what();
  }
  return "";
}

}  // namespace judge
