// The report files a judging writes (--html, --json), claimed before any
// test is judged, so that a report that cannot be written stops it before
// it starts, and written at the end. A claim the judging made (the file
// was not there) is removed again unless the report was written: a judge
// that stops early leaves no empty report behind. An owner: it removes
// what is left when it goes.
#pragma once

#include <string>
#include <vector>

namespace judge {

class ReportClaims {
 public:
  ReportClaims() = default;
  ReportClaims(const ReportClaims&) = delete;
  ReportClaims& operator=(const ReportClaims&) = delete;
  ~ReportClaims();

  // False with failure set when the file cannot be written. An empty path
  // is no report, and always claimed.
  bool claim(const std::string& path, std::string& failure);
  // Writes a claimed report whole; false with failure set when it failed,
  // and the claim then goes with the others.
  bool write(const std::string& path, const std::string& text, std::string& failure);

 private:
  std::vector<std::string> created_;
};

}  // namespace judge
