/*
 * Keeps in created_ the paths whose files a claim made, and drops a path from it once its report
 * is written, so the destructor removes just what is left over.
 */
#include "judge/report_claims.h"

#include <algorithm>

#include "platform/report_file.h"

namespace judge {

ReportClaims::~ReportClaims() {
  std::string ignored;
  for (const std::string& path : created_) platform::removeReportFile(path, ignored);
}

bool ReportClaims::claim(const std::string& path, std::string& failure) {
  if (path.empty()) return true;
  bool created = false;
  if (!platform::claimReportFile(path, created, failure)) return false;
  // A file that was there before the claim stays off the list, so it outlives a judging that stops
  // early.
  if (created) created_.push_back(path);
  return true;
}

bool ReportClaims::write(const std::string& path, const std::string& text, std::string& failure) {
  if (!platform::writeReportFile(path, text, failure)) return false;
  std::erase(created_, path);
  return true;
}

}  // namespace judge
