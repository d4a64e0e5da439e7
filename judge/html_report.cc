/*
 * Builds the report page as one string, from the head with its styles down to a table row for each
 * test. Rows, pictures and jury answers are matched by index, and a missing entry in the latter
 * two counts as none. Text from the report goes through xmlText before it enters the markup, while
 * pictures go in as base64 data URLs. Badge colours come from the verdict presentations, tied to a
 * row by its CSS class. utcMinute is separate and formats a moment for reading.
 */
#include "judge/html_report.h"

#include <cstdio>

#include "judge/verdict_presentation.h"
#include "visualiser/test_picture.h"

namespace judge {
namespace {

using visualiser::xmlText;

// Packs three bytes into 24 bits and writes them as four digits of six bits, with '=' for digits
// no byte reaches. "Ma" has two bytes left, giving 0x4D6100 and so "TWE=".
std::string base64(const std::string& bytes) {
  static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact final length, rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8
  // characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Without the cast a byte above 127 could be negative where char is signed, and its sign bits
    // would spoil the rest of the group.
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

// The format must hold exactly one conversion, for a double. A text over 31 characters is cut.
std::string figure(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The class names here must match those formatHtml writes. Opening a picture needs no script: its
// link points at its own block, which then matches :target and covers the window, and the close
// link moves the target to the table. In a narrow window the header row is hidden, so number cells
// take their heading from data-label.
const char STYLE[] = R"(
body{font-family:sans-serif;margin:1.5em;color:#111;background:#fff}
h1{font-size:1.4em;margin:0 0 .4em}
code{font-family:monospace;word-break:break-all}
.generated{color:#555;font-size:.9em}
.limits{display:flex;flex-wrap:wrap;gap:.4em 1.5em;padding:0;list-style:none}
.summary{font-weight:bold;overflow-wrap:anywhere}
.rows{overflow-x:auto}
table{border-collapse:collapse;min-width:100%}
th,td{border-bottom:1px solid #ccc;padding:.35em .6em;text-align:left;vertical-align:middle}
td.number{text-align:right;white-space:nowrap}
td.comment{overflow-wrap:anywhere}
.verdict{font-weight:bold;padding:.1em .5em;border-radius:.3em;color:#fff}
img.thumbnail{display:block;width:96px;height:auto;border:1px solid #999;background:#fff;
  cursor:zoom-in}
.opened,a.close{display:none}
.picture:target{position:fixed;inset:0;z-index:10;display:flex;flex-wrap:wrap;
  align-items:center;justify-content:center;align-content:center;gap:1em;padding:1em;
  overflow:auto;background:rgba(0,0,0,.8)}
.picture:target img.thumbnail{width:auto;max-width:min(100%,1240px);max-height:80vh;
  cursor:default}
@media (min-width:900px){.picture:target img.thumbnail{max-width:calc(100vw - 32em);
  max-height:92vh}}
.picture:target .opened{display:block;max-width:26em;padding:.6em 1em;border-radius:.4em;
  background:#fff;overflow-wrap:anywhere}
.opened p{margin:.3em 0}
.picture:target a.close{display:block;position:fixed;top:.6em;right:1em;color:#fff;
  font-size:1.4em;text-decoration:none}
@media (max-width:640px){body{margin:.6em;font-size:14px}
  thead{display:none}
  table,tbody,tr{display:block;min-width:0}
  tr{border-bottom:1px solid #ccc;padding:.3em 0}
  td{display:inline-block;border:0;padding:.15em .3em}
  td.comment,td.picture{display:block}
  td.number::before{content:attr(data-label) " ";color:#555}}
@media print{.picture:target{position:static;display:block;background:none}
  .picture:target img.thumbnail{max-width:100%}
  a.close{display:none!important}.rows{overflow:visible}}
)";

// Each row class's badge colour, once.
std::string verdictStyle() {
  std::string style;
  for (const VerdictPresentation& shown : verdictPresentations()) {
    const std::string rule = "." + std::string(shown.cssClass) + " .verdict{background:";
    // Verdicts may share a class, and the first one met sets its colour. Searching for the whole
    // rule start, leading dot included, keeps a class from being taken for the tail of a longer
    // name.
    if (style.find(rule) == std::string::npos) style += rule + shown.pageColour + "}\n";
  }
  return style;
}

}  // namespace

std::string formatHtml(const HtmlReport& report) {
  const Options& o = report.options;
  std::string command;
  // Joined with plain spaces for display only: an argument that itself holds a space looks like
  // two.
  for (const std::string& word : o.solution) command += (command.empty() ? "" : " ") + word;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Judging report: " +
      xmlText(command) + "</title>\n<style>" + STYLE + verdictStyle() +
      "</style>\n</head>\n<body>\n";
  html += "<h1>Judging report</h1>\n";
  html += "<p class=\"solution\">Solution <code>" + xmlText(command) +
          "</code> on the tests of <code>" + xmlText(report.testsFolder) + "</code></p>\n";
  html += "<p class=\"generated\">Judged by " + xmlText(o.programName) + " " +
          xmlText(report.version) + " on " + xmlText(report.judgedAt) + "</p>\n";
  html += "<ul class=\"limits\">\n<li>CPU time " + figure("%g s", o.cpuSeconds) +
          "</li>\n<li>wall-clock time " + figure("%g s", o.wallSeconds) + "</li>\n<li>memory " +
          figure("%g MiB", o.memoryMebibytes) + "</li>\n<li>output " +
          figure("%g MiB", o.outputMebibytes) + "</li>\n</ul>\n";
  html += "<p class=\"summary\">" + xmlText(report.summary) + "</p>\n";
  // The id is where the pictures' close links lead. The headings must keep the order of the cells
  // written in the loop below.
  html +=
      "<div class=\"rows\" id=\"rows\">\n<table>\n<thead><tr><th>test</th><th>verdict</th>"
      "<th>CPU</th><th>wall</th><th>memory</th><th>comment</th><th>picture</th></tr>"
      "</thead>\n<tbody>\n";
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    const TestRow& row = report.rows[i];
    // These three are already markup, used both in the row and beside the opened picture, so they
    // must not be escaped again.
    const std::string name = xmlText(row.test);
    const std::string verdict = "<span class=\"verdict\">" + xmlText(row.label) + "</span>";
    const std::string comment = xmlText(shownComment(row));
    // The class on the row is what gives the badge inside it the colour from verdictStyle.
    html += "<tr class=\"" + std::string(presentationOf(row.verdict).cssClass) + "\"><td>" + name +
            "</td><td>" + verdict + "</td>";
    html += "<td class=\"number\" data-label=\"CPU\">" + figure("%.3f s", row.cpuSeconds) + "</td>";
    html +=
        "<td class=\"number\" data-label=\"wall\">" + figure("%.3f s", row.wallSeconds) + "</td>";
    html += "<td class=\"number\" data-label=\"memory\">" +
            figure("%.1f MiB", static_cast<double>(row.peakMemoryBytes) / (1024.0 * 1024.0)) +
            "</td>";
    html += "<td class=\"comment\">" + comment + "</td><td class=\"picture\">";
    // The literal makes this conditional yield a temporary string, a copy of the picture, which
    // the reference keeps alive to the end of the row.
    const std::string& picture = i < report.pictures.size() ? report.pictures[i] : "";
    if (picture.empty()) {
      html += "not a valid test";
    } else {
      const std::optional<std::string> jury =
          i < report.juryAnswers.size() ? report.juryAnswers[i] : std::nullopt;
      // The link and the block must carry the same id for the picture to open, and test names must
      // differ, or two rows would share one.
      const std::string id = "picture-" + name;
      // The picture opened stands beside what the solution did on it.
      html += "<div class=\"picture\" id=\"" + id + "\"><a href=\"#" + id +
              "\"><img class=\"thumbnail\" alt=\"the graph of " + name +
              "\" src=\"data:image/svg+xml;base64," + base64(picture) +
              "\"></a><div class=\"opened\"><p>" + name + " " + verdict + "</p>";
      // An absent answer is worded apart from an empty one, which shows as empty code.
      html += "<p>the solution answered " +
              (row.answered ? "<code>" + xmlText(*row.answered) + "</code>" : "nothing") +
              "; the jury's answer " + (jury ? "<code>" + xmlText(*jury) + "</code>" : "none") +
              "</p>";
      // The table cell is written even when the comment is empty, to keep the columns in line;
      // here an empty paragraph would only take room.
      if (!comment.empty()) html += "<p>" + comment + "</p>";
      html += "</div><a class=\"close\" href=\"#rows\">close</a></div>";
    }
    html += "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n</div>\n</body>\n</html>\n";
  return html;
}

std::string utcMinute(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // Rounds to the earlier day, so the time of day stays positive even before 1970; a plain cast
  // would round towards zero.
  const auto day = floor<days>(moment);
  const year_month_day date(day);
  // Seconds are dropped, not rounded: 14:03:59 gives 843 minutes, shown as 14:03. The type needs
  // its full name because the variable minutes already hides it here.
  const auto minutes = duration_cast<std::chrono::minutes>(moment - day).count();
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

}  // namespace judge
