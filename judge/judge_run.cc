#include "judge/judge_run.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <system_error>
#include <thread>

#include "judge/html_report.h"
#include "judge/report.h"
#include "platform/child_process.h"
#include "platform/work_files.h"
#include "validator/test_format.h"
#include "visualiser/test_picture.h"

namespace judge {
namespace fs = std::filesystem;
namespace {

// The tasks (threads too) a solution's box may hold at once: a fork bomb
// stops there.
constexpr std::uint64_t PROCESS_LIMIT = 256;

struct TestFile {
  long number;
  std::string name;  // x_N
};

std::optional<std::vector<TestFile>> findTests(const std::string& folder, std::string& failure) {
  const auto names = platform::folderEntries(folder, failure);
  if (!names) return std::nullopt;
  std::vector<TestFile> tests;
  const std::regex pattern("x_([0-9]{1,9})\\.tst");
  for (const std::string& file : *names) {
    std::smatch match;
    if (std::regex_match(file, match, pattern)) {
      tests.push_back({std::stol(match[1]), file.substr(0, file.size() - 4)});
    }
  }
  std::sort(tests.begin(), tests.end(),
            [](const TestFile& a, const TestFile& b) { return a.number < b.number; });
  return tests;
}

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

// What the judge reads back of a run: at most limit bytes, and nothing when
// the file is anything but a regular file.
std::string readBack(const std::string& path, std::size_t limit) {
  std::string ignored;
  return platform::readRegularFile(path, limit, ignored).value_or("");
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
  Ending judge(const TestFile& test, std::size_t slot, TestRow& row, bool& solutionRan) const {
    solutionRan = false;
    std::string failure;
    const std::string here = work_ + "/" + test.name;
    const std::string box = work_ + "/slot-" + std::to_string(slot);
    const std::string testFile = folder_ + "/" + test.name + ".tst";
    const std::string answerFile = folder_ + "/" + test.name + ".ans";
    // The box's folder is made at the slot's first test and emptied before
    // every other.
    const bool boxReady = platform::folderEntries(box, failure)
                              ? platform::emptyFolder(box, failure)
                              : platform::makeFolder(box, failure);
    if (!platform::makeFolder(here, failure) || !boxReady ||
        !platform::isRegularFile(testFile, failure) ||
        !platform::isRegularFile(answerFile, failure)) {
      row = rowOfJudgeFailure(test.name, failure);
      return Ending::row;
    }
    // Room for the output the limit allows, so that a full disk is never
    // taken for the solution's failure to write.
    if (const std::uint64_t free = platform::availableBytes(here); free < limits_.outputBytes) {
      row = rowOfJudgeFailure(test.name, "only " + std::to_string(free >> 20) + " MiB free in " +
                                             here + ", less than the output limit");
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
    if (ran.how == platform::ChildOutcome::notStarted) return Ending::solutionNotStarted;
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
    keepIsolation(ran, row);
    return Ending::row;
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

}  // namespace

int runJudge(const Options& options, platform::ProcessRunner& runner, platform::StandardOutput& out,
             platform::ErrorStream& err) {
  auto fail = [&](const std::string& message) {
    err.write("judge: " + message + "\n");
    return 2;
  };
  const std::string folder = platform::absolutePath(options.testsFolder);
  if (folder.empty()) return fail("cannot tell the current folder: it is gone");
  std::string failure;
  const auto found = findTests(folder, failure);
  if (!found) return fail("no tests folder " + options.testsFolder + " (" + failure + ")");
  const std::vector<TestFile>& tests = *found;
  if (tests.empty()) return fail("no tests (x_N.tst) in " + options.testsFolder);

  std::vector<std::string> solution = options.solution;
  solution[0] = usablePath(solution[0]);
  if (solution[0].empty() || !platform::canStart(solution[0])) {
    return fail("cannot start the solution " + options.solution[0]);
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
  if (checker.empty() || !platform::canStart(checker)) {
    return fail("cannot start the checker " + options.checker);
  }

  const std::string work = platform::makeWorkFolder("judge");
  if (work.empty()) return fail("cannot make a working folder");

  platform::ChildLimits limits;
  limits.cpuSeconds = options.cpuSeconds;
  limits.wallSeconds = options.wallSeconds;
  limits.memoryBytes = static_cast<std::uint64_t>(std::llround(options.memoryMebibytes * 1048576));
  limits.outputBytes = static_cast<std::uint64_t>(std::llround(options.outputMebibytes * 1048576));
  limits.processes = PROCESS_LIMIT;
  const bool colour = platform::standardOutputIsTerminal();
  const TestJudging judging(options, runner, folder, work, solution, shownPaths, checker, limits);

  // Workers take the tests in order; this thread prints each row once it
  // and every row before it are done.
  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::optional<TestRow>> rows(tests.size());
  std::vector<char> solutionRan(tests.size(), 0);
  std::size_t next = 0;
  bool stop = false;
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
      const TestJudging::Ending ended = judging.judge(tests[index], slot, row, ran);
      std::lock_guard<std::mutex> lock(mutex);
      if (ended == TestJudging::Ending::row) {
        rows[index] = row;
        solutionRan[index] = ran;
      } else if (!stop) {
        stop = true;
        ending = ended;
      }
      done.notify_all();
    }
  };
  out.write(formatHeader());
  out.flush();
  std::vector<TestRow> printed;
  std::vector<std::thread> workers;
  if (options.jobs == 1) {
    // One test at a time: this thread judges and prints, with no hand-over.
    for (std::size_t i = 0; i < tests.size(); ++i) {
      TestRow row;
      bool ran = false;
      ending = judging.judge(tests[i], 0, row, ran);
      solutionRan[i] = ran;
      if (ending != TestJudging::Ending::row) break;
      printed.push_back(row);
      out.write(formatRow(row, colour));
      out.flush();
    }
  } else {
    for (int i = 0; i < options.jobs && i < static_cast<int>(tests.size()); ++i)
      workers.emplace_back(workOnTests, static_cast<std::size_t>(i));
  }
  if (!workers.empty()) {
    std::unique_lock<std::mutex> lock(mutex);
    while (printed.size() < tests.size()) {
      done.wait(lock, [&] { return stop || rows[printed.size()].has_value(); });
      if (!rows[printed.size()]) break;
      printed.push_back(*rows[printed.size()]);
      lock.unlock();
      out.write(formatRow(printed.back(), colour));
      out.flush();
      lock.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();

  int status = 0;
  if (ending == TestJudging::Ending::interrupted) {
    err.write("judge: interrupted\n");
    status = 128 + runner.interruption();
  } else if (ending == TestJudging::Ending::solutionNotStarted) {
    status = fail("cannot start the solution " + options.solution[0]);
  }
  if (!platform::removeTree(work, failure)) {
    status = fail("cannot remove the working folder " + work + ": " + failure);
  }
  if (status != 0) return status;

  // Only the runs that were made tell how runs were kept.
  std::vector<TestRow> ran;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (solutionRan[i]) ran.push_back(printed[i]);
  }
  const std::string isolation = isolationLine(ran);
  out.write(formatSummary(printed, colour));
  if (!isolation.empty()) out.write(isolation + "\n");
  out.flush();
  if (!options.html.empty()) {
    // The pictures are the judge's own reading of its tests.
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const std::string test = folder + "/" + tests[i].name + ".tst";
      const validator::CheckedTest checked = validator::checkTest(readBack(test, 64 * 1024));
      const validator::CheckedAnswer answer =
          validator::checkAnswer(readBack(folder + "/" + tests[i].name + ".ans", 4096));
      pictures.push_back(
          checked.valid
              ? visualiser::renderTestSvg(checked, tests[i].name + ".tst",
                                          answer.valid ? std::optional(answer.value) : std::nullopt)
              : "");
    }
    std::string summary = formatSummary(printed, false);
    summary.pop_back();
    if (!isolation.empty()) summary += ". " + isolation;
    std::ofstream html(options.html, std::ios::binary);
    html << formatHtml({options, printed, pictures, summary});
    html.close();
    if (!html) return fail("cannot write " + options.html);
  }
  if (!options.json.empty()) {
    std::ofstream json(options.json, std::ios::binary);
    json << formatJson(printed);
    json.close();
    if (!json) return fail("cannot write " + options.json);
  }
  const bool allAccepted = std::all_of(printed.begin(), printed.end(), [](const TestRow& row) {
    return row.verdict == Verdict::accepted;
  });
  return allAccepted ? 0 : 1;
}

}  // namespace judge
