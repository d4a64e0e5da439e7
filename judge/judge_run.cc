#include "judge/judge_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <system_error>

#include "judge/report.h"
#include "platform/child_process.h"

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

// The checker built with the judge: in the same build tree, or beside it.
std::string defaultChecker() {
  const fs::path self = platform::ownExecutablePath();
  for (const fs::path& candidate :
       {self.parent_path().parent_path() / "checker" / "checker", self.parent_path() / "checker"}) {
    if (platform::canStart(candidate.string())) return candidate.string();
  }
  return "checker";
}

// A program named by a path keeps working from another folder.
std::string usablePath(const std::string& program) {
  if (program.find('/') == std::string::npos) return program;
  return fs::absolute(program).string();
}

}  // namespace

int runJudge(const Options& options, platform::StandardOutput& out, platform::ErrorStream& err) {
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
  limits.memoryBytes = static_cast<std::uint64_t>(options.memoryMebibytes * 1024 * 1024);
  const bool colour = platform::standardOutputIsTerminal();

  out.write(formatHeader());
  out.flush();
  std::vector<TestRow> rows;
  int status = 0;
  for (const TestFile& test : tests) {
    const fs::path here = fs::path(work) / test.name;
    fs::create_directory(here, error);
    const std::string testFile = (folder / (test.name + ".tst")).string();
    const std::string output = (here / "output.txt").string();

    platform::ChildCommand run;
    run.program = solution[0];
    run.arguments.assign(solution.begin() + 1, solution.end());
    run.workingDirectory = here.string();
    run.limits = limits;
    run.standardError = (here / "stderr.txt").string();
    if (options.files) {
      fs::copy_file(testFile, here / "input.txt", error);
      run.standardOutput = (here / "stdout.txt").string();
    } else {
      run.standardInput = testFile;
      run.standardOutput = output;
    }
    const platform::ChildOutcome ran = platform::runChild(run);
    if (ran.how == platform::ChildOutcome::notStarted) {
      status = fail("cannot start the solution " + options.solution[0]);
      break;
    }

    std::optional<TestRow> row = rowOfSolution(test.name, ran, limits);
    if (!row) {
      const fs::path result = here / "result.txt";
      platform::ChildCommand check;
      check.program = checker;
      check.arguments = {testFile, output, (folder / (test.name + ".ans")).string(),
                         result.string()};
      check.standardError = (here / "checker.txt").string();
      check.limits.wallSeconds = 60;
      const platform::ChildOutcome checked = platform::runChild(check);
      row = rowOfCheck(test.name, ran, checked, readWhole(result),
                       readWhole(here / "checker.txt").value_or(""));
    }
    rows.push_back(*row);
    out.write(formatRow(*row, colour));
    out.flush();
  }
  fs::remove_all(work, error);
  if (status != 0) return status;
  out.write(formatSummary(rows, colour));
  out.flush();
  const bool allAccepted = std::all_of(rows.begin(), rows.end(), [](const TestRow& row) {
    return row.verdict == Verdict::accepted;
  });
  return allAccepted ? 0 : 1;
}

}  // namespace judge
