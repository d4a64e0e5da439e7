// What a judging writes once every row is out: the summary under the rows
// (the verdicts counted, the slowest test, how the runs were kept), the
// report page and the JSON asked for, and the exit status all of it makes.
#pragma once

#include <string>
#include <vector>

#include "judge/judge_plan.h"
#include "judge/options.h"
#include "judge/report_claims.h"
#include "judge/test_judging.h"
#include "platform/standard_streams.h"

namespace judge {

// The exit status: 0 every test accepted, 1 not; 2 with error set when a
// report could not be written, a test's files could not be kept, or a test
// could not be judged (its row says why).
int writeJudgeReports(const Options& options, const JudgePlan& plan,
                      const std::vector<JudgedTest>& judged, ReportClaims& claims,
                      platform::StandardOutput& out, std::string& error);

}  // namespace judge
