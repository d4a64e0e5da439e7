// The JSON the judge writes, made with nlohmann's JSON library: documents
// are built as its ordered objects (keys in the order given), and written
// in the kit's layout: the outer levels one entry a line, indented by two,
// the inner ones each on one line ({"test": "x_1", "verdict": "ok"}), so
// that a report reads, and greps, a row a line. Every string is escaped by
// the library; a byte that is not UTF-8 becomes U+FFFD, so that the file
// is always JSON.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace judge {

using Json = nlohmann::ordered_json;

// The value as text: the levels above linesDeep written a line an entry,
// those at linesDeep and below each on one line; a line end after it.
std::string jsonText(const Json& value, int linesDeep);
// The document build makes, as jsonText writes it: an exception of the
// library while it is built or written stays here, and the text then
// says what went wrong, as JSON.
std::string jsonText(const std::function<Json()>& build, int linesDeep);

// A figure rounded to the digits a report gives it (0.001 s, 0.1 MiB).
double rounded(double value, int decimals);

// The text back as JSON; none, with error set, when it is not JSON.
std::optional<Json> parseJson(const std::string& text, std::string& error);

}  // namespace judge
