#include "judge/judge_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "judge/html_report.h"
#include "judge/limit_number.h"
#include "judge/progress_line.h"
#include "judge/read_back.h"
#include "judge/report.h"
#include "judge/test_listing.h"
#include "platform/child_process.h"
#include "platform/report_file.h"
#include "platform/work_files.h"
#include "problem/problem_facts.h"
#include "validator/test_format.h"
#include "visualiser/test_picture.h"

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

constexpr std::size_t RESULT_FILE_LIMIT = 64 * 1024;

// One test, from its own folder under the work folder to its row. The
// solution runs in a box whose one writable folder is its slot's (one per
// job), emptied before each test; the judge's own files of the test
// (standard output and error, the checker's result) lie beside it, where
// the box cannot reach.
class TestJudging {
 public:
  TestJudging(const Options& options, platform::ProcessRunner& runner, const std::string& folder,
              const std::string& work, const std::vector<std::string>& solution,
              const std::vector<std::string>& shownPaths, const std::string& checker,
              const platform::ChildLimits& limits)
      : options_(options),
        runner_(runner),
        folder_(folder),
        work_(work),
        solution_(solution),
        shownPaths_(shownPaths),
        checker_(checker),
        limits_(limits) {}

  enum class Ending { row, interrupted, solutionNotStarted };

  // solutionRan: the runner ran the solution, so the row tells how it was
  // kept; a row of the judge's own failure before or at the start does not.
  // startError: with solutionNotStarted, the errno that came back.
  Ending judge(const TestFile& test, std::size_t slot, TestRow& row, bool& solutionRan,
               int& startError) const {
    solutionRan = false;
    std::string failure;
    const std::string here = work_ + "/" + test.name;
    const std::string box = work_ + "/slot-" + std::to_string(slot);
    const std::string testFile = folder_ + "/" + test.name + ".tst";
    const std::string answerFile = folder_ + "/" + test.name + ".ans";
    // The box's folder is made at the slot's first test and emptied before
    // every other.
    const bool boxReady =
        platform::pathKind(box, platform::Links::notFollowed) == platform::PathKind::folder
            ? platform::emptyFolder(box, failure)
            : platform::makeFolder(box, failure);
    if (!platform::makeFolder(here, failure) || !boxReady ||
        !platform::isRegularFile(testFile, failure) ||
        !platform::isRegularFile(answerFile, failure)) {
      row = rowOfJudgeFailure(test.name, failure);
      return Ending::row;
    }
    if (const std::string shortage =
            roomShortage(here, platform::availableBytes(here), limits_.outputBytes);
        !shortage.empty()) {
      row = rowOfJudgeFailure(test.name, shortage);
      return Ending::row;
    }

    const std::string output = here + "/output.txt";
    platform::ChildCommand run;
    run.program = solution_[0];
    run.arguments.assign(solution_.begin() + 1, solution_.end());
    run.workingDirectory = box;
    run.boxed = options_.box;
    run.readOnlyPaths = shownPaths_;
    run.limits = limits_;
    run.standardError = here + "/stderr.txt";
    if (options_.files) {
      if (!platform::copyRegularFile(testFile, box + "/input.txt", 0, failure)) {
        row = rowOfJudgeFailure(test.name, failure);
        return Ending::row;
      }
      run.standardOutput = here + "/stdout.txt";
    } else {
      run.standardInput = testFile;
      run.standardOutput = output;
    }
    platform::ChildOutcome ran = runner_.run(run);
    if (ran.how == platform::ChildOutcome::interrupted) return Ending::interrupted;
    if (ran.how == platform::ChildOutcome::notStarted) {
      startError = ran.startError;
      return Ending::solutionNotStarted;
    }
    solutionRan = ran.how != platform::ChildOutcome::runnerFailed;
    if (options_.files) takeOutputFile(box + "/output.txt", output, ran);

    std::optional<TestRow> solved =
        rowOfSolution(test.name, ran, limits_, readBack(run.standardError, 4096));
    if (solved) {
      row = *solved;
      keepIsolation(ran, row);
      return Ending::row;
    }
    const std::string result = here + "/result.txt";
    platform::ChildCommand check;
    check.program = checker_;
    check.arguments = {testFile, output, answerFile, result};
    check.standardError = here + "/checker.txt";
    check.limits.wallSeconds = 60;
    check.trusted = true;
    const platform::ChildOutcome checked = runner_.run(check);
    if (checked.how == platform::ChildOutcome::interrupted) return Ending::interrupted;
    std::string ignored;
    row = rowOfCheck(test.name, ran, checked,
                     platform::readRegularFile(result, RESULT_FILE_LIMIT, ignored),
                     readBack(here + "/checker.txt", RESULT_FILE_LIMIT));
    if (row.verdict == Verdict::wrongAnswer) {
      // What the solution said beside what the jury did, at a glance.
      row.outputWord = firstWord(readBack(output, RESULT_FILE_LIMIT));
      row.answerWord = firstWord(readBack(answerFile, RESULT_FILE_LIMIT));
    }
    keepIsolation(ran, row);
    return Ending::row;
  }

  // Removes the test's own folder once its row is made, so that the tests
  // judged side by side also remove their files side by side, not all on
  // one thread at the end. What cannot be removed here is left to the
  // working folder's removal, which says so.
  void forget(const TestFile& test) const {
    std::string ignored;
    platform::removeTree(work_ + "/" + test.name, ignored);
  }

 private:
  static void keepIsolation(const platform::ChildOutcome& ran, TestRow& row) {
    row.isolation = ran.isolation;
    row.isolationNote = ran.isolationNote;
  }

  // The output file the solution wrote in its folder becomes the judge's
  // own copy, which the checker reads. Only a regular file counts: a link
  // (to the jury's answer, say) or a FIFO in its place is no output, and the
  // checker finds none. The kernel's limit stops a write to it as it stops
  // one to standard output; a solution that ignored SIGXFSZ leaves it full.
  void takeOutputFile(const std::string& written, const std::string& output,
                      platform::ChildOutcome& ran) const {
    std::string failure;
    std::uint64_t copied = 0;
    if (!platform::copyRegularFile(written, output, limits_.outputBytes, failure, &copied)) return;
    if (ran.how == platform::ChildOutcome::exited && limits_.outputBytes > 0 &&
        copied >= limits_.outputBytes) {
      ran.how = platform::ChildOutcome::outputLimit;
    }
  }

  const Options& options_;
  platform::ProcessRunner& runner_;
  const std::string folder_;
  const std::string work_;
  const std::vector<std::string>& solution_;
  const std::vector<std::string>& shownPaths_;
  const std::string checker_;
  const platform::ChildLimits limits_;
};

// The report files asked for, claimed before any test is judged and
// written at the end; those it created are removed again when judging ends
// without a report.
class ReportFiles {
 public:
  // False with failure set when one cannot be written.
  bool claim(const std::string& path, std::string& failure) {
    if (path.empty()) return true;
    bool created = false;
    if (!platform::claimReportFile(path, created, failure)) return false;
    if (created) created_.push_back(path);
    return true;
  }
  void written(const std::string& path) { std::erase(created_, path); }
  // Removes the files it created and nothing was written to.
  void discard() {
    std::string ignored;
    for (const std::string& path : created_) platform::removeReportFile(path, ignored);
    created_.clear();
  }

 private:
  std::vector<std::string> created_;
};

}  // namespace

int runJudge(const Options& options, platform::ProcessRunner& runner, platform::StandardOutput& out,
             platform::ErrorStream& err) {
  auto fail = [&](const std::string& message) {
    err.write(options.programName + ": " + message + "\n");
    return 2;
  };
  const std::string folder = platform::absolutePath(options.testsFolder);
  if (folder.empty()) return fail("cannot tell the current folder: it is gone");
  std::string failure;
  const auto names = platform::folderEntries(folder, failure);
  if (!names) return fail("no tests folder " + options.testsFolder + " (" + failure + ")");
  // A test set the judge cannot judge whole is refused before any test is.
  const TestListing listing = listTests(*names, options.testsFolder);
  if (!listing.error.empty()) return fail(listing.error);
  const std::vector<TestFile>& tests = listing.tests;
  if (tests.empty()) return fail("no tests (x_N.tst) in " + options.testsFolder);

  std::vector<std::string> solution = options.solution;
  solution[0] = usablePath(solution[0]);
  if (solution[0].empty()) return fail("cannot tell the current folder: it is gone");
  if (const std::string why = platform::whyCannotStart(solution[0]); !why.empty()) {
    return fail("cannot start the solution " + options.solution[0] + ": " + why);
  }
  // The solution's arguments that name files are shown in its box, where
  // its folder is another: by their whole paths.
  std::vector<std::string> shownPaths;
  for (std::size_t i = 1; i < solution.size(); ++i) {
    std::string ignored;
    if (platform::isRegularFile(solution[i], ignored)) {
      solution[i] = platform::absolutePath(solution[i]);
      shownPaths.push_back(solution[i]);
    }
  }
  const std::string checker =
      options.checker.empty() ? defaultChecker() : usablePath(options.checker);
  if (checker.empty()) return fail("cannot tell the current folder: it is gone");
  if (const std::string why = platform::whyCannotStart(checker); !why.empty()) {
    return fail("cannot start the checker " +
                (options.checker.empty() ? checker : options.checker) + ": " + why);
  }
  ReportFiles reports;
  if (!reports.claim(options.html, failure) || !reports.claim(options.json, failure)) {
    reports.discard();
    return fail(failure);
  }
  // A report is never written over a file the judge reads, nor over the
  // other report.
  std::vector<std::string> inputs = shownPaths;
  inputs.push_back(checker);
  if (solution[0].find('/') != std::string::npos) inputs.push_back(solution[0]);
  for (const TestFile& test : tests) {
    inputs.push_back(folder + "/" + test.name + ".tst");
    inputs.push_back(folder + "/" + test.name + ".ans");
  }
  for (const std::string* report : {&options.html, &options.json}) {
    if (report->empty()) continue;
    for (const std::string& input : inputs) {
      if (platform::sameFile(*report, input)) {
        reports.discard();
        return fail("cannot write " + *report + ": it is " + input + ", which the judge reads");
      }
    }
  }
  if (!options.html.empty() && !options.json.empty() &&
      platform::sameFile(options.html, options.json)) {
    reports.discard();
    return fail("--html and --json name one file, " + options.json);
  }

  const std::string work = platform::makeWorkFolder("judge");
  if (work.empty()) {
    reports.discard();
    return fail("cannot make a working folder");
  }

  platform::ChildLimits limits;
  limits.cpuSeconds = options.cpuSeconds;
  limits.wallSeconds = options.wallSeconds;
  limits.memoryBytes = bytesOf(options.memoryMebibytes);
  limits.outputBytes = bytesOf(options.outputMebibytes);
  limits.processes = PROCESS_LIMIT;
  const bool colour = options.colour;
  const TestJudging judging(options, runner, folder, work, solution, shownPaths, checker, limits);

  // Workers take the tests in order; this thread prints each row once it
  // and every row before it are done, and alone writes to the terminal, so
  // that the line of progress and the rows never mix.
  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::optional<TestRow>> rows(tests.size());
  std::vector<char> solutionRan(tests.size(), 0);
  std::size_t next = 0;
  bool stop = false;
  int startError = 0;
  TestJudging::Ending ending = TestJudging::Ending::row;
  auto workOnTests = [&](std::size_t slot) {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop || next == tests.size()) return;
        index = next++;
      }
      TestRow row;
      bool ran = false;
      int error = 0;
      const TestJudging::Ending ended = judging.judge(tests[index], slot, row, ran, error);
      judging.forget(tests[index]);
      std::lock_guard<std::mutex> lock(mutex);
      if (ended == TestJudging::Ending::row) {
        rows[index] = row;
        solutionRan[index] = ran;
      } else if (!stop) {
        stop = true;
        ending = ended;
        startError = error;
      }
      done.notify_all();
    }
  };
  out.write(formatHeader());
  out.flush();
  ProgressLine progress(platform::standardOutputIsTerminal(), tests.size(),
                        ProgressLine::Clock::now());

  std::vector<TestRow> printed;
  std::vector<std::thread> workers;
  for (int i = 0; i < options.jobs && i < static_cast<int>(tests.size()); ++i)
    workers.emplace_back(workOnTests, static_cast<std::size_t>(i));
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (printed.size() < tests.size()) {
      const auto ready = [&] { return stop || rows[printed.size()].has_value(); };
      if (progress.shown()) {
        if (!done.wait_for(lock, ProgressLine::STEP, ready)) {
          const std::string shown = progress.update(printed.size(), ProgressLine::Clock::now());
          lock.unlock();
          if (!shown.empty()) {
            out.write(shown);
            out.flush();
          }
          lock.lock();
          continue;
        }
      } else {
        done.wait(lock, ready);
      }
      if (!rows[printed.size()]) break;
      printed.push_back(*rows[printed.size()]);
      lock.unlock();
      // The row takes the line of progress's place, and the line comes
      // back under it.
      const std::string shown = progress.erase() + formatRow(printed.back(), colour) +
                                progress.update(printed.size(), ProgressLine::Clock::now());
      out.write(shown);
      out.flush();
      lock.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (const std::string erase = progress.erase(); !erase.empty()) {
    out.write(erase);
    out.flush();
  }

  int status = 0;
  if (ending == TestJudging::Ending::interrupted) {
    err.write(options.programName + ": interrupted\n");
    status = 128 + runner.interruption();
  } else if (ending == TestJudging::Ending::solutionNotStarted) {
    status = fail("cannot start the solution " + options.solution[0] + ": " +
                  platform::startErrorText(startError));
  }
  if (!platform::removeTree(work, failure)) {
    status = fail("cannot remove the working folder " + work + ": " + failure);
  }
  if (status != 0) {
    reports.discard();
    return status;
  }

  // Only the runs that were made tell how runs were kept.
  std::vector<TestRow> ran;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (solutionRan[i]) ran.push_back(printed[i]);
  }
  const std::string isolation = isolationLine(ran);
  const std::string slowest = slowestLine(ran);
  out.write(formatSummary(printed, colour));
  if (!slowest.empty()) out.write(slowest + "\n");
  if (!isolation.empty()) out.write(isolation + "\n");
  out.flush();
  if (!options.html.empty()) {
    // The pictures are the judge's own reading of its tests.
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const std::string test = folder + "/" + tests[i].name + ".tst";
      const validator::CheckedTest checked =
          validator::checkTest(readBack(test, problem::TEST_READ_LIMIT));
      const validator::CheckedAnswer answer = validator::checkAnswer(
          readBack(folder + "/" + tests[i].name + ".ans", problem::TEST_READ_LIMIT));
      pictures.push_back(
          checked.valid
              ? visualiser::renderTestSvg(checked, tests[i].name + ".tst",
                                          answer.valid ? std::optional(answer.value) : std::nullopt)
              : "");
    }
    std::string summary = formatSummary(printed, false);
    summary.pop_back();
    if (!slowest.empty()) summary += ". " + slowest;
    if (!isolation.empty()) summary += ". " + isolation;
    if (!platform::writeReportFile(options.html, formatHtml({options, printed, pictures, summary}),
                                   failure)) {
      reports.discard();
      return fail(failure);
    }
    reports.written(options.html);
  }
  if (!options.json.empty()) {
    if (!platform::writeReportFile(options.json, formatJson(printed), failure)) {
      reports.discard();
      return fail(failure);
    }
    reports.written(options.json);
  }
  const bool allAccepted = std::all_of(printed.begin(), printed.end(), [](const TestRow& row) {
    return row.verdict == Verdict::accepted;
  });
  return allAccepted ? 0 : 1;
}

}  // namespace judge
