/*
 * Lays JSON out with the outer levels over lines and the inner ones on one line each. write()
 * walks objects and arrays itself and leaves keys and plain values to the library, through
 * scalar(). Both jsonText overloads turn a library exception into a small error document, while
 * parseJson reports failure through its error text.
 */
#include "judge/json_text.h"

#include <cmath>

namespace judge {
namespace {

std::string scalar(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// With linesDeep 1, {"a": [1, 2]} opens at depth 0, so its entry gets a line indented by two; the
// array at depth 1 stays on that line.
void write(const Json& value, int depth, int linesDeep, std::string& out) {
  const bool container = value.is_object() || value.is_array();
  if (!container || value.empty()) {
    out += container ? (value.is_object() ? "{}" : "[]") : scalar(value);
    return;
  }
  const bool object = value.is_object();
  const bool lines = depth < linesDeep;
  const std::string indent(lines ? 2 * (depth + 1) : 0, ' ');
  out += object ? "{" : "[";
  bool first = true;
  for (auto entry = value.begin(); entry != value.end(); ++entry) {
    out += first ? "" : ",";
    out += lines ? "\n" + indent : (first ? "" : " ");
    first = false;
    if (object) out += scalar(Json(entry.key())) + ": ";
    write(entry.value(), depth + 1, linesDeep, out);
  }
  if (lines) out += "\n" + std::string(2 * depth, ' ');
  out += object ? "}" : "]";
}

}  // namespace

std::string jsonText(const Json& value, int linesDeep) {
  std::string out;
  // Nothing here throws with U+FFFD for broken UTF-8; should the library
  // ever, the report says so rather than ending the judge.
  try {
    write(value, 0, linesDeep, out);
  } catch (const Json::exception& exception) {
    return "{\"error\": " + Json(std::string(exception.what())).dump() + "}\n";
  }
  return out + "\n";
}

std::string jsonText(const std::function<Json()>& build, int linesDeep) {
  try {
    // build runs inside the try, so that an exception while the document is being made is caught
    // too.
    return jsonText(build(), linesDeep);
  } catch (const Json::exception& exception) {
    return "{\"error\": " + Json(std::string(exception.what())).dump() + "}\n";
  }
}

// Halves go away from zero: 1.23456 to 3 decimals becomes 1234.56, then 1235, then 1.235.
double rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

std::optional<Json> parseJson(const std::string& text, std::string& error) {
  // Parsed without exceptions: a document that is not JSON is discarded.
  Json parsed;
  try {
    parsed = Json::parse(text, nullptr, false);
  } catch (const Json::exception& exception) {
    error = exception.what();
    return std::nullopt;
  }
  if (parsed.is_discarded()) {
    error = "not JSON";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace judge
