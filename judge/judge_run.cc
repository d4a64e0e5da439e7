#include "judge/judge_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "judge/check_run.h"
#include "judge/checker_protocol.h"
#include "judge/html_report.h"
#include "judge/kept_files.h"
#include "judge/limit_number.h"
#include "judge/progress_line.h"
#include "judge/read_back.h"
#include "judge/report.h"
#include "judge/run_evidence.h"
#include "judge/solution_environment.h"
#include "judge/test_listing.h"
#include "kit/version.h"
#include "platform/child_process.h"
#include "platform/kept_folder.h"
#include "platform/report_file.h"
#include "platform/work_files.h"
#include "problem/problem_facts.h"
#include "problem/test_format.h"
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

// One test, from its own folder under the work folder to its row. The
// solution runs in a box whose one writable folder is a tmpfs of its own,
// fresh for each test, at its slot's path (one per job); unboxed, it is the
// slot's folder itself, emptied before each test. The judge's own files of
// the test (standard output and error, the checker's result) lie beside
// it, where the box cannot reach and which no write of the solution's can
// fill.
class TestJudging {
 public:
  TestJudging(const Options& options, platform::ProcessRunner& runner, const std::string& folder,
              const std::string& work, const std::vector<std::string>& solution,
              const std::vector<std::string>& shownPaths, const std::string& checker,
              CheckerProtocol protocol, const platform::ChildLimits& limits,
              platform::KeptFolder* kept)
      : options_(options),
        runner_(runner),
        folder_(folder),
        work_(work),
        solution_(solution),
        shownPaths_(shownPaths),
        checker_(checker),
        protocol_(protocol),
        limits_(limits),
        kept_(kept) {}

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
    run.scratchWorkingDirectory = true;
    run.readOnlyPaths = shownPaths_;
    run.environment = solutionEnvironment(options_.environment, box);
    run.limits = limits_;
    run.standardError = here + "/stderr.txt";
    if (options_.files) {
      run.placedFiles = {{"input.txt", testFile}};
      run.takenFiles = {{"output.txt", output}};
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

    std::optional<TestRow> solved =
        rowOfSolution(test.name, ran, limits_, readBack(run.standardError, 4096));
    if (!solved) {
      solved = runCheck(runner_, checker_, protocol_,
                        {test.name, testFile, output, answerFile, here}, ran);
      if (!solved) return Ending::interrupted;
    }
    row = *solved;
    if (solutionRan) addRunEvidence(row, output, answerFile, run.standardError);
    keepIsolation(ran, row);
    return Ending::row;
  }

  // Keeps what the test's run left, when the user asked for it; a file
  // that could not be kept is told in the row, which keeps its verdict.
  // False then.
  bool keep(const TestFile& test, TestRow& row) const {
    std::string failure;
    if (!kept_ || keepTestFiles(*kept_, work_ + "/" + test.name, test.name, failure)) return true;
    row.comment += (row.comment.empty() ? "" : "; ") + ("not kept: " + shownLines(failure));
    return false;
  }

 private:
  static void keepIsolation(const platform::ChildOutcome& ran, TestRow& row) {
    row.isolation = ran.isolation;
    row.isolationNote = ran.isolationNote;
    row.cgroupNote = ran.cgroupNote;
  }

  const Options& options_;
  platform::ProcessRunner& runner_;
  const std::string folder_;
  const std::string work_;
  const std::vector<std::string>& solution_;
  const std::vector<std::string>& shownPaths_;
  const std::string checker_;
  const CheckerProtocol protocol_;
  const platform::ChildLimits limits_;
  platform::KeptFolder* const kept_;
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
  std::unique_ptr<platform::KeptFolder> kept;
  if (!options.keep.empty() && !(kept = platform::claimKeptFolder(options.keep, failure))) {
    reports.discard();
    std::string ignored;
    platform::removeTree(work, ignored);
    return fail(failure);
  }
  // The kit's own checkers are known by their names; any other speaks the
  // kit's protocol unless told otherwise.
  const CheckerProtocol protocol =
      options.checkerProtocol.empty()
          ? protocolOfKitChecker(checker, KIT_PROGRAM_PREFIX)
          : checkerProtocolNamed(options.checkerProtocol).value_or(CheckerProtocol::native);

  platform::ChildLimits limits;
  limits.cpuSeconds = options.cpuSeconds;
  limits.wallSeconds = options.wallSeconds;
  limits.memoryBytes = bytesOf(options.memoryMebibytes);
  limits.outputBytes = bytesOf(options.outputMebibytes);
  limits.processes = PROCESS_LIMIT;
  const bool colour = options.colour;
  const TestJudging judging(options, runner, folder, work, solution, shownPaths, checker, protocol,
                            limits, kept.get());

  // Workers take the tests in order; this thread prints each row once it
  // and every row before it are done, and alone writes to the terminal, so
  // that the line of progress and the rows never mix.
  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::optional<TestRow>> rows(tests.size());
  std::vector<char> solutionRan(tests.size(), 0);
  // For the line of progress: the tests being judged, and how many are done.
  std::vector<char> running(tests.size(), 0);
  std::size_t judged = 0;
  bool keptAll = true;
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
        running[index] = 1;
      }
      TestRow row;
      bool ran = false;
      int error = 0;
      const TestJudging::Ending ended = judging.judge(tests[index], slot, row, ran, error);
      const bool keptHere = ended != TestJudging::Ending::row || judging.keep(tests[index], row);
      std::lock_guard<std::mutex> lock(mutex);
      running[index] = 0;
      ++judged;
      if (!keptHere) keptAll = false;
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
  std::vector<std::string> testNames;
  for (const TestFile& test : tests) testNames.push_back(test.name);
  ProgressLine progress(platform::standardOutputIsTerminal(), testNames,
                        ProgressLine::Clock::now());
  // What the line shows, read while the lock is held.
  auto progressNow = [&] {
    std::vector<std::size_t> now;
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (running[i]) now.push_back(i);
    }
    return progress.update(judged, now, ProgressLine::Clock::now());
  };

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
          const std::string shown = progressNow();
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
      // The row takes the line of progress's place, and the line comes
      // back under it.
      const std::string erase = progress.erase();
      const std::string shown = erase + formatRow(printed.back(), colour) + progressNow();
      lock.unlock();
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
    std::vector<std::optional<std::string>> juryAnswers;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const std::string test = folder + "/" + tests[i].name + ".tst";
      const problem::CheckedTest checked =
          problem::checkTest(readBack(test, problem::TEST_READ_LIMIT));
      // The jury's answer stands beside the solution's in the opened
      // picture, not in it, where it would read as the row's.
      pictures.push_back(checked.valid ? visualiser::renderTestSvg(checked, tests[i].name + ".tst")
                                       : "");
      juryAnswers.push_back(
          firstWord(readBack(folder + "/" + tests[i].name + ".ans", problem::TEST_READ_LIMIT)));
    }
    std::string summary = formatSummary(printed, false);
    summary.pop_back();
    if (!slowest.empty()) summary += ". " + slowest;
    if (!isolation.empty()) summary += ". " + isolation;
    const HtmlReport report{options,
                            printed,
                            pictures,
                            summary,
                            folder,
                            kit::VERSION,
                            utcMinute(std::chrono::system_clock::now()),
                            juryAnswers};
    if (!platform::writeReportFile(options.html, formatHtml(report), failure)) {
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
  if (!keptAll) {
    return fail("not every test's files could be kept in " + options.keep + ": the rows say why");
  }
  // A test the judge could not judge fails the judge, not the solution,
  // once every row and report is out.
  if (const std::string failed = unjudgedError(printed); !failed.empty()) return fail(failed);
  const bool allAccepted = std::all_of(printed.begin(), printed.end(), [](const TestRow& row) {
    return row.verdict == Verdict::accepted;
  });
  return allAccepted ? 0 : 1;
}

}  // namespace judge
