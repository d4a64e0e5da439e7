// A judging's plan, made and checked before any test is judged: the test
// set whole (judge/test_listing.h), the solution and the checker able to
// start, the checker's protocol, the limits, and the report files claimed
// (judge/report_claims.h), none of them a file the judge reads. Where any
// of it fails the judging does not start, and says why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "judge/options.h"
#include "judge/report_claims.h"
#include "judge/test_judging.h"
#include "judge/test_listing.h"
#include "platform/child_process.h"

namespace judge {

struct JudgePlan {
  std::string folder;  // the tests folder, absolute
  std::vector<TestFile> tests;
  JudgedPrograms programs;
  platform::ChildLimits limits;
};

// The plan, or none with error set: the judge's own error, before any test.
std::optional<JudgePlan> planJudging(const Options& options, ReportClaims& claims,
                                     std::string& error);

}  // namespace judge
