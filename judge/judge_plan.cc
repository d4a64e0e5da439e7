#include "judge/judge_plan.h"

#include <filesystem>

#include "judge/limit_number.h"
#include "platform/report_file.h"
#include "platform/work_files.h"

namespace judge {
namespace fs = std::filesystem;
namespace {

// The tasks (threads too) a solution's box may hold at once: a fork bomb
// stops there.
constexpr std::uint64_t PROCESS_LIMIT = 256;

// The checker built with the judge: in the same build tree, or installed
// beside it under the kit's prefix, or beside it as it is.
std::string defaultChecker() {
  const fs::path self = platform::ownExecutablePath();
  for (const fs::path& candidate :
       {self.parent_path().parent_path() / "checker" / "checker",
        self.parent_path() / (KIT_PROGRAM_PREFIX "checker"), self.parent_path() / "checker"}) {
    if (platform::canStart(candidate.string())) return candidate.string();
  }
  return "checker";
}

// A program named by a path keeps working from another folder; empty when
// the current folder is gone and a relative path means nothing.
std::string usablePath(const std::string& program) {
  if (program.find('/') == std::string::npos) return program;
  return platform::absolutePath(program);
}

const char GONE[] = "cannot tell the current folder: it is gone";

bool findTests(const Options& options, JudgePlan& plan, std::string& error) {
  plan.folder = platform::absolutePath(options.testsFolder);
  if (plan.folder.empty()) {
    error = GONE;
    return false;
  }
  std::string failure;
  const auto names = platform::folderEntries(plan.folder, failure);
  if (!names) {
    error = "no tests folder " + options.testsFolder + " (" + failure + ")";
    return false;
  }
  // A test set the judge cannot judge whole is refused before any test is.
  TestListing listing = listTests(*names, options.testsFolder);
  if (!listing.error.empty()) {
    error = listing.error;
    return false;
  }
  if (listing.tests.empty()) {
    error = "no tests (x_N.tst) in " + options.testsFolder;
    return false;
  }
  plan.tests = std::move(listing.tests);
  return true;
}

bool findPrograms(const Options& options, JudgedPrograms& programs, std::string& error) {
  std::vector<std::string>& solution = programs.solution;
  solution = options.solution;
  solution[0] = usablePath(solution[0]);
  if (solution[0].empty()) {
    error = GONE;
    return false;
  }
  if (const std::string why = platform::whyCannotStart(solution[0]); !why.empty()) {
    error = "cannot start the solution " + options.solution[0] + ": " + why;
    return false;
  }
  // The solution's arguments that name files are shown in its box, where
  // its folder is another: by their whole paths.
  for (std::size_t i = 1; i < solution.size(); ++i) {
    std::string ignored;
    if (platform::isRegularFile(solution[i], ignored)) {
      solution[i] = platform::absolutePath(solution[i]);
      programs.shownPaths.push_back(solution[i]);
    }
  }
  programs.checker = options.checker.empty() ? defaultChecker() : usablePath(options.checker);
  if (programs.checker.empty()) {
    error = GONE;
    return false;
  }
  if (const std::string why = platform::whyCannotStart(programs.checker); !why.empty()) {
    error = "cannot start the checker " +
            (options.checker.empty() ? programs.checker : options.checker) + ": " + why;
    return false;
  }
  // The kit's own checkers are known by their names; any other speaks the
  // kit's protocol unless told otherwise.
  programs.protocol =
      options.checkerProtocol.empty()
          ? protocolOfKitChecker(programs.checker, KIT_PROGRAM_PREFIX)
          : checkerProtocolNamed(options.checkerProtocol).value_or(CheckerProtocol::native);
  return true;
}

// A report is never written over a file the judge reads, nor over the
// other report.
bool claimReports(const Options& options, const JudgePlan& plan, ReportClaims& claims,
                  std::string& error) {
  if (!claims.claim(options.html, error) || !claims.claim(options.json, error)) return false;
  std::vector<std::string> inputs = plan.programs.shownPaths;
  inputs.push_back(plan.programs.checker);
  const std::string& solution = plan.programs.solution[0];
  if (solution.find('/') != std::string::npos) inputs.push_back(solution);
  for (const TestFile& test : plan.tests) {
    inputs.push_back(plan.folder + "/" + test.name + ".tst");
    inputs.push_back(plan.folder + "/" + test.name + ".ans");
  }
  for (const std::string* report : {&options.html, &options.json}) {
    if (report->empty()) continue;
    for (const std::string& input : inputs) {
      if (platform::sameFile(*report, input)) {
        error = "cannot write " + *report + ": it is " + input + ", which the judge reads";
        return false;
      }
    }
  }
  if (!options.html.empty() && !options.json.empty() &&
      platform::sameFile(options.html, options.json)) {
    error = "--html and --json name one file, " + options.json;
    return false;
  }
  return true;
}

}  // namespace

std::optional<JudgePlan> planJudging(const Options& options, ReportClaims& claims,
                                     std::string& error) {
  JudgePlan plan;
  if (!findTests(options, plan, error) || !findPrograms(options, plan.programs, error) ||
      !claimReports(options, plan, claims, error)) {
    return std::nullopt;
  }
  plan.limits.cpuSeconds = options.cpuSeconds;
  plan.limits.wallSeconds = options.wallSeconds;
  plan.limits.memoryBytes = bytesOf(options.memoryMebibytes);
  plan.limits.outputBytes = bytesOf(options.outputMebibytes);
  plan.limits.processes = PROCESS_LIMIT;
  return plan;
}

}  // namespace judge
