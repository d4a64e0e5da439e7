/*
 * Builds the whole page as one string and writes nothing to disk itself. formatHtml appends the
 * style sheet, heading, limits, summary and a table row per test in turn, taking the badge colours
 * from verdictStyle and embedding each SVG through base64. Names, labels, comments and the command
 * pass through xmlText before they join the markup. Rows and pictures are parallel lists, matched
 * by index.
 */
#include "judge/html_report.h"

#include <cstdio>

#include "judge/verdict_presentation.h"
#include "visualiser/test_picture.h"

namespace judge {
namespace {

using visualiser::xmlText;

// Three bytes make 24 bits, cut into four 6-bit digits; a short last group is filled with zero
// bits and padded with =. The single byte 0x4D gives digits 19 and 16, so TQ==; empty input gives
// an empty string.
std::string base64(const std::string& bytes) {
  static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Where char is signed, a byte above 127 would sign-extend without the cast and spoil the
    // other digits.
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += DIGITS[(value >> 18) & 63];
    out += DIGITS[(value >> 12) & 63];
    out += left > 1 ? DIGITS[(value >> 6) & 63] : '=';
    out += left > 2 ? DIGITS[value & 63] : '=';
  }
  return out;
}

// The format must take exactly one double; text past 31 characters is cut off, not overrun.
std::string figure(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const char STYLE[] = R"(
body{font-family:sans-serif;margin:1.5em;color:#111;background:#fff}
h1{font-size:1.4em;margin:0 0 .4em}
code{font-family:monospace;word-break:break-all}
.limits{display:flex;flex-wrap:wrap;gap:.4em 1.5em;padding:0;list-style:none}
.summary{font-weight:bold}
.rows{overflow-x:auto}
table{border-collapse:collapse;min-width:100%}
th,td{border-bottom:1px solid #ccc;padding:.35em .6em;text-align:left;vertical-align:middle}
td.number{text-align:right;white-space:nowrap}
.verdict{font-weight:bold;padding:.1em .5em;border-radius:.3em;color:#fff}
img.thumbnail{width:96px;height:auto;border:1px solid #999;background:#fff;cursor:zoom-in}
img.thumbnail:target{position:fixed;inset:0;margin:auto;width:auto;height:auto;max-width:96vw;
  max-height:92vh;z-index:10;box-shadow:0 0 0 100vmax rgba(0,0,0,.75);cursor:default}
a.close{display:none}
img.thumbnail:target+a.close{display:block;position:fixed;top:.6em;right:1em;z-index:11;
  color:#fff;font-size:1.4em;text-decoration:none}
@media (max-width:640px){body{margin:.6em;font-size:14px}th,td{padding:.3em}}
@media print{img.thumbnail:target{position:static;box-shadow:none;max-width:none}
  a.close{display:none!important}.rows{overflow:visible}}
)";

// Each row class's badge colour, once.
std::string verdictStyle() {
  std::string style;
  for (const VerdictPresentation& shown : verdictPresentations()) {
    const std::string rule = "." + std::string(shown.cssClass) + " .verdict{background:";
    // The rule's text up to the colour is the key: when several verdicts share a class, the first
    // one's colour stays.
    if (style.find(rule) == std::string::npos) style += rule + shown.pageColour + "}\n";
  }
  return style;
}

}  // namespace

std::string formatHtml(const HtmlReport& report) {
  const Options& o = report.options;
  std::string command;
  // Words are joined by single spaces without quoting, and stay raw here because both uses below
  // escape them.
  for (const std::string& word : o.solution) command += (command.empty() ? "" : " ") + word;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Judging report: " +
      xmlText(command) + "</title>\n<style>" + STYLE + verdictStyle() +
      "</style>\n</head>\n<body>\n";
  html += "<h1>Judging report</h1>\n";
  html += "<p class=\"solution\">Solution <code>" + xmlText(command) +
          "</code> on the tests of <code>" + xmlText(o.testsFolder) + "</code></p>\n";
  html += "<ul class=\"limits\">\n<li>CPU time " + figure("%g s", o.cpuSeconds) +
          "</li>\n<li>wall-clock time " + figure("%g s", o.wallSeconds) + "</li>\n<li>memory " +
          figure("%g MiB", o.memoryMebibytes) + "</li>\n<li>output " +
          figure("%g MiB", o.outputMebibytes) + "</li>\n</ul>\n";
  html += "<p class=\"summary\">" + xmlText(report.summary) + "</p>\n";
  html +=
      "<div class=\"rows\" id=\"rows\">\n<table>\n<thead><tr><th>test</th><th>verdict</th>"
      "<th>CPU</th><th>wall</th><th>memory</th><th>comment</th><th>picture</th></tr>"
      "</thead>\n<tbody>\n";
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    const TestRow& row = report.rows[i];
    const std::string name = xmlText(row.test);
    // The class sits on the row, and verdictStyle's descendant rule colours the badge inside it.
    html += "<tr class=\"" + std::string(presentationOf(row.verdict).cssClass) + "\"><td>" + name +
            "</td><td><span class=\"verdict\">" + xmlText(row.label) + "</span></td>";
    html += "<td class=\"number\">" + figure("%.3f s", row.cpuSeconds) + "</td>";
    html += "<td class=\"number\">" + figure("%.3f s", row.wallSeconds) + "</td>";
    html += "<td class=\"number\">" +
            figure("%.1f MiB", static_cast<double>(row.peakMemoryBytes) / (1024.0 * 1024.0)) +
            "</td>";
    html += "<td class=\"comment\">" + xmlText(shownComment(row)) + "</td><td>";
    // A picture list shorter than the rows counts as empty for the rest. The conditional yields a
    // temporary string, which the reference keeps alive.
    const std::string& picture = i < report.pictures.size() ? report.pictures[i] : "";
    if (picture.empty()) {
      html += "not a valid test";
    } else {
      // The name is already escaped, so it is not escaped again here. The link's fragment has to
      // equal the img's id, since the style sheet enlarges the image that is :target.
      const std::string id = "picture-" + name;
      html += "<a href=\"#" + id + "\"><img class=\"thumbnail\" id=\"" + id +
              "\" alt=\"the graph of " + name + "\" src=\"data:image/svg+xml;base64," +
              base64(picture) + "\"></a><a class=\"close\" href=\"#rows\">close</a>";
    }
    html += "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n</div>\n</body>\n</html>\n";
  return html;
}

}  // namespace judge
