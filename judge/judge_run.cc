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
#include "validator/test_format.h"
#include "visualiser/test_picture.h"

namespace judge {
namespace fs = std::filesystem;
namespace {

struct TestFile {
  long number;
  std::string name;  // x_N
};

std::vector<TestFile> findTests(const fs::path& folder, std::error_code& error) {
  std::vector<TestFile> tests;
  const std::regex pattern("x_([0-9]{1,9})\\.tst");
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    std::smatch match;
    if (std::regex_match(file, match, pattern)) {
      tests.push_back({std::stol(match[1]), file.substr(0, file.size() - 4)});
    }
  }
  std::sort(tests.begin(), tests.end(),
            [](const TestFile& a, const TestFile& b) { return a.number < b.number; });
  return tests;
}

std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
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

// A program named by a path keeps working from another folder.
std::string usablePath(const std::string& program) {
  if (program.find('/') == std::string::npos) return program;
  return fs::absolute(program).string();
}

// Reads at most limit bytes of a file.
std::string readStart(const fs::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// One test, from its own folder under the work folder to its row.
class TestJudging {
 public:
  TestJudging(const Options& options, platform::ProcessRunner& runner, const fs::path& folder,
              const fs::path& work, const std::vector<std::string>& solution,
              const std::string& checker, const platform::ChildLimits& limits)
      : options_(options),
        runner_(runner),
        folder_(folder),
        work_(work),
        solution_(solution),
        checker_(checker),
        limits_(limits) {}

  enum class Ending { row, interrupted, solutionNotStarted };

  Ending judge(const TestFile& test, TestRow& row) const {
    std::error_code error;
    const fs::path here = work_ / test.name;
    if (!fs::create_directory(here, error)) {
      row = rowOfJudgeFailure(test.name, "cannot make the folder " + here.string() + ": " +
                                             (error ? error.message() : "it exists"));
      return Ending::row;
    }
    const std::string testFile = (folder_ / (test.name + ".tst")).string();
    const fs::path output = here / "output.txt";
    // Room for the output the limit allows, so that a full disk is never
    // taken for the solution's failure to write.
    if (const std::uint64_t free = platform::availableBytes(here.string());
        free < limits_.outputBytes) {
      row = rowOfJudgeFailure(test.name, "only " + std::to_string(free >> 20) + " MiB free in " +
                                             here.string() + ", less than the output limit");
      return Ending::row;
    }

    platform::ChildCommand run;
    run.program = solution_[0];
    run.arguments.assign(solution_.begin() + 1, solution_.end());
    run.workingDirectory = here.string();
    run.limits = limits_;
    run.standardError = (here / "stderr.txt").string();
    if (options_.files) {
      if (!fs::is_regular_file(testFile, error) ||
          !fs::copy_file(testFile, here / "input.txt", error)) {
        row = rowOfJudgeFailure(test.name, "cannot copy " + testFile + " to " +
                                               (here / "input.txt").string() + ": " +
                                               (error ? error.message() : "not a file"));
        return Ending::row;
      }
      run.standardOutput = (here / "stdout.txt").string();
    } else {
      run.standardInput = testFile;
      run.standardOutput = output.string();
    }
    platform::ChildOutcome ran = runner_.run(run);
    if (ran.how == platform::ChildOutcome::interrupted) return Ending::interrupted;
    if (ran.how == platform::ChildOutcome::notStarted) return Ending::solutionNotStarted;
    // The kernel's limit stops a write to output.txt as it stops one to
    // standard output; a solution that ignored SIGXFSZ leaves it full.
    if (options_.files && ran.how == platform::ChildOutcome::exited && limits_.outputBytes > 0 &&
        fs::file_size(output, error) >= limits_.outputBytes && !error) {
      ran.how = platform::ChildOutcome::outputLimit;
    }

    std::optional<TestRow> solved =
        rowOfSolution(test.name, ran, limits_, readStart(run.standardError, 4096));
    if (solved) {
      row = *solved;
      return Ending::row;
    }
    const fs::path result = here / "result.txt";
    platform::ChildCommand check;
    check.program = checker_;
    check.arguments = {testFile, output.string(), (folder_ / (test.name + ".ans")).string(),
                       result.string()};
    check.standardError = (here / "checker.txt").string();
    check.limits.wallSeconds = 60;
    const platform::ChildOutcome checked = runner_.run(check);
    if (checked.how == platform::ChildOutcome::interrupted) return Ending::interrupted;
    row = rowOfCheck(test.name, ran, checked, readWhole(result),
                     readWhole(here / "checker.txt").value_or(""));
    return Ending::row;
  }

 private:
  const Options& options_;
  platform::ProcessRunner& runner_;
  const fs::path folder_;
  const fs::path work_;
  const std::vector<std::string>& solution_;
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
  std::error_code error;
  const fs::path folder = fs::absolute(options.testsFolder, error);
  if (!fs::is_directory(folder, error)) return fail("no tests folder " + options.testsFolder);
  const std::vector<TestFile> tests = findTests(folder, error);
  if (error) return fail("cannot read the tests folder " + options.testsFolder);
  if (tests.empty()) return fail("no tests (x_N.tst) in " + options.testsFolder);

  std::vector<std::string> solution = options.solution;
  solution[0] = usablePath(solution[0]);
  if (!platform::canStart(solution[0])) {
    return fail("cannot start the solution " + options.solution[0]);
  }
  const std::string checker =
      options.checker.empty() ? defaultChecker() : usablePath(options.checker);
  if (!platform::canStart(checker)) return fail("cannot start the checker " + checker);

  const std::string work = platform::makeWorkFolder("judge");
  if (work.empty()) return fail("cannot make a working folder");

  platform::ChildLimits limits;
  limits.cpuSeconds = options.cpuSeconds;
  limits.wallSeconds = options.wallSeconds;
  limits.memoryBytes = static_cast<std::uint64_t>(std::llround(options.memoryMebibytes * 1048576));
  limits.outputBytes = static_cast<std::uint64_t>(std::llround(options.outputMebibytes * 1048576));
  const bool colour = platform::standardOutputIsTerminal();
  const TestJudging judging(options, runner, folder, work, solution, checker, limits);

  // Workers take the tests in order; this thread prints each row once it
  // and every row before it are done.
  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::optional<TestRow>> rows(tests.size());
  std::size_t next = 0;
  bool stop = false;
  TestJudging::Ending ending = TestJudging::Ending::row;
  auto workOnTests = [&] {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop || next == tests.size()) return;
        index = next++;
      }
      TestRow row;
      const TestJudging::Ending ended = judging.judge(tests[index], row);
      std::lock_guard<std::mutex> lock(mutex);
      if (ended == TestJudging::Ending::row) {
        rows[index] = row;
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
      ending = judging.judge(tests[i], row);
      if (ending != TestJudging::Ending::row) break;
      printed.push_back(row);
      out.write(formatRow(row, colour));
      out.flush();
    }
  } else {
    for (int i = 0; i < options.jobs && i < static_cast<int>(tests.size()); ++i)
      workers.emplace_back(workOnTests);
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
  fs::remove_all(work, error);
  if (error) status = fail("cannot remove the working folder " + work + ": " + error.message());
  if (status != 0) return status;

  out.write(formatSummary(printed, colour));
  out.flush();
  if (!options.html.empty()) {
    // The pictures are the judge's own reading of its tests.
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const fs::path test = folder / (tests[i].name + ".tst");
      const validator::CheckedTest checked = validator::checkTest(readStart(test, 64 * 1024));
      const validator::CheckedAnswer answer =
          validator::checkAnswer(readStart(folder / (tests[i].name + ".ans"), 4096));
      pictures.push_back(
          checked.valid
              ? visualiser::renderTestSvg(checked, tests[i].name + ".tst",
                                          answer.valid ? std::optional(answer.value) : std::nullopt)
              : "");
    }
    std::string summary = formatSummary(printed, false);
    summary.pop_back();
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
