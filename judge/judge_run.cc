/*
 * Carries one judging from its options to its exit status. Nothing is created until the plan has
 * passed its checks; then the working folder is made, the kept folder claimed if asked for, and
 * the tests go through the scheduler, which prints rows in order. The working folder is removed
 * before the summary and reports are written, and these are reached only when no test stopped the
 * run and the removal succeeded.
 */
#include "judge/judge_run.h"

#include <memory>
#include <string>
#include <vector>

#include "judge/judge_plan.h"
#include "judge/judge_reports.h"
#include "judge/ordered_scheduler.h"
#include "judge/progress_line.h"
#include "judge/report.h"
#include "judge/report_claims.h"
#include "judge/test_judging.h"
#include "platform/child_process.h"
#include "platform/kept_folder.h"
#include "platform/work_files.h"

namespace judge {
namespace {

using Scheduler = OrderedScheduler<JudgedTest>;

// Judges every test, side by side as --jobs says, and prints each row as
// soon as it and every row before it are done, under the header; at a
// terminal a line of progress stands under the rows while they wait.
Scheduler::Ran judgeInOrder(const Options& options, const JudgePlan& plan,
                            const TestJudging& judging, platform::StandardOutput& out) {
  out.write(formatHeader());
  out.flush();
  std::vector<std::string> names;
  for (const TestFile& test : plan.tests) names.push_back(test.name);
  ProgressLine progress(platform::standardOutputIsTerminal(), names, ProgressLine::Clock::now());
  const auto show = [&](const std::string& text) {
    // An empty text costs neither a write nor a flush.
    if (text.empty()) return;
    out.write(text);
    out.flush();
  };
  const auto line = [&](const SchedulerState& state) {
    return progress.update(state.done, state.running, ProgressLine::Clock::now());
  };
  // Left empty when no line of progress is shown, so that the scheduler has nothing to redraw
  // between rows.
  Scheduler::Tick tick;
  if (progress.shown()) tick = [&](const SchedulerState& state) { show(line(state)); };
  Scheduler::Ran ran = Scheduler::run(
      plan.tests.size(), options.jobs,
      [&](std::size_t index, std::size_t slot) { return judging.judge(plan.tests[index], slot); },
      [](const JudgedTest& test) { return test.ending != JudgedTest::Ending::row; },
      // The row takes the line of progress's place, and the line comes back
      // under it.
      [&](std::size_t, const JudgedTest& test, const SchedulerState& state) {
        const std::string erase = progress.erase();
        show(erase + formatRow(test.row, options.colour) + line(state));
      },
      tick, ProgressLine::STEP);
  show(progress.erase());
  return ran;
}

}  // namespace

int runJudge(const Options& options, platform::ProcessRunner& runner, platform::StandardOutput& out,
             platform::ErrorStream& err) {
  auto fail = [&](const std::string& message) {
    err.write(options.programName + ": " + message + "\n");
    return 2;
  };
  ReportClaims claims;
  std::string failure;
  const std::optional<JudgePlan> plan = planJudging(options, claims, failure);
  if (!plan) return fail(failure);
  const std::string work = platform::makeWorkFolder("judge");
  if (work.empty()) return fail("cannot make a working folder");
  std::unique_ptr<platform::KeptFolder> kept;
  // Claimed after the working folder exists, so a refusal has to remove that folder again. The
  // removal's own error is dropped to leave the claim's reason in failure.
  if (!options.keep.empty() && !(kept = platform::claimKeptFolder(options.keep, failure))) {
    std::string ignored;
    platform::removeTree(work, ignored);
    return fail(failure);
  }

  const TestJudging judging(options, runner, plan->folder, work, plan->programs, plan->limits,
                            kept.get());
  const Scheduler::Ran judged = judgeInOrder(options, *plan, judging, out);

  int status = 0;
  if (judged.stoppedBy && judged.stoppedBy->ending == JudgedTest::Ending::interrupted) {
    err.write(options.programName + ": interrupted\n");
    // An interrupt by signal 2, for example, gives 130.
    status = 128 + runner.interruption();
  } else if (judged.stoppedBy) {
    status = fail("cannot start the solution " + options.solution[0] + ": " +
                  platform::startErrorText(judged.stoppedBy->startError));
  }
  // Runs however the judging ended. A failed removal replaces the status, so even an interrupted
  // run then ends with 2.
  if (!platform::removeTree(work, failure)) {
    status = fail("cannot remove the working folder " + work + ": " + failure);
  }
  if (status != 0) return status;
  // Statuses 0 and 1 pass through as they are; only 2 comes with a message to print.
  status = writeJudgeReports(options, *plan, judged.shown, claims, out, failure);
  return status == 2 ? fail(failure) : status;
}

}  // namespace judge
