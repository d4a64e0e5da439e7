// The judge's scheduling and its reading of every outcome, with no process
// started and no file written: a fake runner plays the solution and the
// checker from a script, on a machine held in memory,
// each run of a test ending the way the test says and when it says, so that
// runs can be made to finish out of order, to be interrupted in the middle,
// or to fail in any way the real runner can report.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checklib/result_file.h"
#include "checklib/verdict_codes.h"
#include "judge/judge_run.h"
#include "judge/options.h"
#include "platform/child_process.h"
#include "platform/standard_streams.h"
#include "tests/support/doubles.h"
#include "tests/support/memory_judge_machine.h"

namespace {

namespace fs = std::filesystem;
using platform::ChildCommand;
using platform::ChildOutcome;
using Isolation = platform::ChildOutcome::Isolation;
using namespace std::chrono_literals;

// How long a scripted run waits for what it waits for. A working judge lets
// it come at once; the bound only keeps a broken one from hanging the test.
constexpr auto PATIENCE = 10s;

template <typename Condition>
bool waitUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

using Machine = testing_support::MemoryJudgeMachine;

// A file written as a run writes it: into a folder that is there.
bool writeFile(Machine& machine, const std::string& path, const std::string& bytes) {
  if (machine.pathKind(fs::path(path).parent_path().string(), platform::Links::notFollowed) !=
      platform::PathKind::folder)
    return false;
  machine.write(path, bytes);
  return true;
}

// Standard output as the judge writes it, readable while it runs.
class RecordingOutput final : public platform::StandardOutput {
 public:
  bool write(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.append(bytes);
    return true;
  }
  bool flush() override { return true; }
  platform::IoError error() const override { return platform::IoError::none; }
  std::string text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

class FakeRunner;

// What the runs of one test do. The solution's run ends as how says; then,
// when it exited with 0, the checker's run does as check says.
struct Step {
  ChildOutcome::How how = ChildOutcome::exited;
  int exitStatus = 0;
  int signal = 0;      // with signalled; with interrupted, the interrupt's
  int startError = 0;  // with notStarted
  double cpuSeconds = 0.125;
  bool killed = false;
  std::string failure;  // with runnerFailed
  Isolation isolation = Isolation::boxAndCgroup;
  std::string isolationNote;
  std::string cgroupNote;
  std::optional<std::string> output;  // what the solution writes; the answer when absent
  bool writesNothing = false;         // not even an empty output.txt under --files
  std::string errorText;              // what it writes on standard error

  enum class Check {
    verdict,
    exitStatus5,
    signalled,
    noResultFile,
    garbage,
    runnerFailed,
    interrupted
  };
  Check check = Check::verdict;
  int resultNumber = -1;  // -1: 0 when the output is the answer, else 1
  std::string resultComment;

  // The run that interrupts (the checker's with Check::interrupted, else the
  // solution's) ends only once this holds; without one it ends at once.
  std::function<bool(const FakeRunner&)> endsWhen;
  // The solution's run goes on until an interrupt ends it, as a long run
  // the interrupt kills.
  bool untilInterrupted = false;
};

// A ProcessRunner that starts nothing: it plays each test's script. It tells
// the test by the test file's contents (the test's name), so it also sees
// that the input reached the solution and the checker. What it finds wrong
// in the commands it is given goes into problems().
class FakeRunner final : public platform::ProcessRunner {
 public:
  struct Run {
    ChildCommand command;
    std::string test;
    bool checker = false;
    bool afterInterrupt = false;  // asked for after an interrupt had come
    // What the folder of the judge's files of the run held when the
    // solution's run was asked for.
    std::set<std::string> workEntries;
  };

  FakeRunner(Machine& machine, std::string checker, std::string testsFolder,
             const RecordingOutput& out)
      : machine_(machine),
        checker_(std::move(checker)),
        testsFolder_(std::move(testsFolder)),
        out_(out) {}

  void script(const std::string& test, Step step) { steps_[test] = std::move(step); }

  ChildOutcome run(const ChildCommand& command) override {
    const bool isChecker = command.program == checker_;
    const std::string test = testOf(command, isChecker);
    // What lies where the judge keeps the run's files when it starts.
    std::set<std::string> workEntries;
    if (!isChecker) {
      for (const std::string& entry :
           machine_.entries(fs::path(command.standardError).parent_path().string()))
        workEntries.insert(entry);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      runs_.push_back({command, test, isChecker, interruptedBy_ != 0, workEntries});
      if (interruptedBy_ != 0) return interrupted();
      ++inFlight_;
    }
    const std::string busy = isChecker ? "" : claimSlot(command);
    ChildOutcome outcome = isChecker ? check(command, test) : solve(command, test);
    std::lock_guard<std::mutex> lock(mutex_);
    --inFlight_;
    busy_.erase(busy);
    if (isChecker) checked_.insert(test);
    return outcome;
  }

  int interruption() const override { return interruptedBy_; }

  // For the scripts' conditions.
  bool checked(const std::string& test) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return checked_.count(test) != 0;
  }
  int inFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_;
  }
  std::string printed() const { return out_.text(); }

  std::vector<Run> runs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
  }
  std::vector<std::string> problems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return problems_;
  }

 private:
  void problem(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    problems_.push_back(text);
  }

  ChildOutcome interrupted() const {
    ChildOutcome outcome;
    outcome.how = ChildOutcome::interrupted;
    outcome.signal = interruptedBy_;
    return outcome;
  }

  Step stepOf(const std::string& test) const {
    const auto step = steps_.find(test);
    return step == steps_.end() ? Step{} : step->second;
  }

  std::string testOf(const ChildCommand& command, bool isChecker) {
    std::string input = command.standardInput;
    if (isChecker) {
      input = command.arguments.empty() ? "" : command.arguments[0];
    } else if (input.empty()) {
      // The runner places it in the solution's folder.
      for (const auto& [name, path] : command.placedFiles) {
        if (name == "input.txt") input = path;
      }
    }
    std::optional<std::string> name = machine_.read(input);
    if (!name || name->empty()) {
      problem("no test to read at " + input);
      return "";
    }
    name->pop_back();  // its line end
    return *name;
  }

  // The solution's folder: one run's at a time, and empty (the runner puts
  // the placed files there); the judge's own files lie outside it.
  std::string claimSlot(const ChildCommand& command) {
    const std::string& folder = command.workingDirectory;
    if (machine_.pathKind(folder, platform::Links::notFollowed) != platform::PathKind::folder)
      problem("no working folder " + folder);
    if (!machine_.entries(folder).empty())
      problem("the working folder " + folder + " is not fresh");
    if (!command.scratchWorkingDirectory) problem("the solution's folder is not its own");
    std::vector<const std::string*> files = {&command.standardOutput, &command.standardError};
    for (const auto& [name, path] : command.takenFiles) files.push_back(&path);
    for (const std::string* file : files) {
      if (file->empty() || file->rfind(folder + "/", 0) == 0) {
        problem("the solution could reach " + *file);
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!busy_.insert(folder).second) problems_.push_back("two runs at once in " + folder);
    return folder;
  }

  // Waits as the step says; false when the run is to end interrupted.
  bool waitAsScripted(const Step& step, bool interrupts, bool solution) {
    std::function<bool()> ends;
    if (interrupts && step.endsWhen) {
      ends = [&] { return interruptedBy_ != 0 || step.endsWhen(*this); };
    } else if (!interrupts && solution && step.untilInterrupted) {
      ends = [&] { return interruptedBy_ != 0; };
    }
    if (ends && !waitUntil(ends)) problem("a run waited in vain");
    if (interruptedBy_ != 0) return false;  // another run's interrupt killed this one
    if (interrupts) interruptedBy_ = step.signal;
    return !interrupts;
  }

  ChildOutcome solve(const ChildCommand& command, const std::string& test) {
    const Step step = stepOf(test);
    if (!waitAsScripted(step, step.how == ChildOutcome::interrupted, true)) return interrupted();
    ChildOutcome outcome;
    outcome.how = step.how;
    outcome.exitStatus = step.exitStatus;
    outcome.signal = step.signal;
    outcome.startError = step.startError;
    outcome.killed = step.killed;
    outcome.failure = step.failure;
    outcome.isolation = step.isolation;
    outcome.isolationNote = step.isolationNote;
    outcome.cgroupNote = step.cgroupNote;
    outcome.cpuSeconds = step.cpuSeconds;
    outcome.wallSeconds = 0.25;
    outcome.peakMemoryBytes = 3 << 20;
    if (step.how == ChildOutcome::notStarted || step.how == ChildOutcome::runnerFailed) {
      return outcome;
    }
    const std::string output =
        step.output ? *step.output : machine_.read(testsFolder_ + "/" + test + ".ans").value_or("");
    // A scratch file of the solution's own, which the next test in this
    // folder must not find. A boxed run writes in a tmpfs of the box's at
    // that path, and leaves the folder itself as it was.
    const bool boxed =
        step.isolation == Isolation::box || step.isolation == Isolation::boxAndCgroup;
    if (!(command.boxed && boxed) &&
        !writeFile(machine_, command.workingDirectory + "/scratch.tmp", test)) {
      problem("cannot write scratch.tmp");
    }
    // Under --files the runner copies output.txt out to the file it is
    // told, and leaves none where the solution wrote none.
    const bool files = command.standardInput.empty();
    const std::string taken = command.takenFiles.empty() ? "" : command.takenFiles[0].second;
    if (files && (command.takenFiles.size() != 1 || command.takenFiles[0].first != "output.txt")) {
      problem("output.txt is not taken");
    }
    if ((!step.writesNothing &&
         !writeFile(machine_, files ? taken : command.standardOutput, output)) ||
        (files && !writeFile(machine_, command.standardOutput, "")) ||
        !writeFile(machine_, command.standardError, step.errorText)) {
      problem("cannot write the output of " + test);
    }
    return outcome;
  }

  ChildOutcome check(const ChildCommand& command, const std::string& test) {
    const Step step = stepOf(test);
    if (command.boxed) problem("the checker was boxed");
    if (command.arguments.size() != 4) {
      problem("the checker's arguments are not four");
      return ChildOutcome{};
    }
    if (!waitAsScripted(step, step.check == Step::Check::interrupted, false)) {
      return interrupted();
    }
    ChildOutcome outcome;
    outcome.how = ChildOutcome::exited;
    const std::string& result = command.arguments[3];
    switch (step.check) {
      case Step::Check::verdict: {
        const auto output = machine_.read(command.arguments[1]);
        const auto answer = machine_.read(command.arguments[2]);
        const int number = !output                  ? checklib::VERDICT_PE
                           : step.resultNumber >= 0 ? step.resultNumber
                           : output == answer       ? checklib::VERDICT_OK
                                                    : checklib::VERDICT_WA;
        const std::string comment = output ? step.resultComment : "no output file";
        if (!writeFile(
                machine_, result,
                checklib::formatResultFile(number, checklib::verdictLabel(number), comment))) {
          problem("cannot write " + result);
        }
        break;
      }
      case Step::Check::exitStatus5:
        if (!writeFile(machine_, command.standardError, step.resultComment))
          problem("cannot write stderr");
        outcome.exitStatus = 5;
        break;
      case Step::Check::signalled:
        outcome.how = ChildOutcome::signalled;
        outcome.signal = 6;
        break;
      case Step::Check::noResultFile:
        break;
      case Step::Check::garbage:
        if (!writeFile(machine_, result, "nonsense\r\n")) problem("cannot write " + result);
        break;
      case Step::Check::runnerFailed:
        outcome.how = ChildOutcome::runnerFailed;
        outcome.failure = "cannot open " + result + ": fake";
        break;
      case Step::Check::interrupted:
        break;  // waitAsScripted returned false
    }
    return outcome;
  }

  Machine& machine_;
  const std::string checker_;
  const std::string testsFolder_;
  const RecordingOutput& out_;
  std::map<std::string, Step> steps_;  // set before the judge runs, then only read
  std::atomic<int> interruptedBy_{0};
  mutable std::mutex mutex_;
  std::vector<Run> runs_;
  std::vector<std::string> problems_;
  std::set<std::string> checked_;
  std::set<std::string> busy_;
  int inFlight_ = 0;
};

struct PrintedRow {
  std::string test, label, comment;
};

// The rows of the judge's output, in the order printed.
std::vector<PrintedRow> rowsOf(const std::string& out) {
  std::vector<PrintedRow> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("x_", 0) != 0) continue;
    PrintedRow row;
    std::istringstream fields(line);
    fields >> row.test >> row.label;
    const std::size_t figures = line.find(" MiB");
    if (figures != std::string::npos && figures + 6 <= line.size()) {
      row.comment = line.substr(figures + 6);
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> testsOf(const std::vector<PrintedRow>& rows) {
  std::vector<std::string> tests;
  for (const PrintedRow& row : rows) tests.push_back(row.test);
  return tests;
}

std::vector<std::string> testNames(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back("x_" + std::to_string(i));
  return names;
}

// The JSON report's rows: each test's line, in order.
std::vector<std::pair<std::string, std::string>> jsonRows(const std::string& json) {
  std::vector<std::pair<std::string, std::string>> rows;
  const std::regex test("\\{\"test\": \"([^\"]*)\"");
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, test)) rows.emplace_back(match[1], line);
  }
  return rows;
}

std::string lastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t end = text.rfind('\n');
  return end == std::string::npos ? text : text.substr(end + 1);
}

struct Judged {
  int status = -1;
  std::string out, err;
  std::vector<FakeRunner::Run> runs;

  std::vector<FakeRunner::Run> solutionRuns() const { return only(false); }
  std::vector<FakeRunner::Run> checkerRuns() const { return only(true); }
  int runsAfterInterrupt() const {
    int count = 0;
    for (const auto& run : runs) count += run.afterInterrupt;
    return count;
  }

 private:
  std::vector<FakeRunner::Run> only(bool checker) const {
    std::vector<FakeRunner::Run> some;
    for (const auto& run : runs) {
      if (run.checker == checker) some.push_back(run);
    }
    return some;
  }
};

class JudgeScheduling : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = "/tmp";  // where the machine makes its work folders
    tests_ = WORK + "/tests";
    std::string failure;
    ASSERT_TRUE(machine_.makeFolder(WORK, failure)) << failure;
    ASSERT_TRUE(machine_.makeFolder(tests_, failure)) << failure;
    // Never run: they only have to look startable.
    checker_ = WORK + "/checker";
    solution_ = WORK + "/solution";
    for (const std::string& program : {checker_, solution_}) machine_.write(program, "", 0755);
  }

  void addTests(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string name = "x_" + std::to_string(i);
      machine_.write(tests_ + "/" + name + ".tst", name + "\n");
      machine_.write(tests_ + "/" + name + ".ans", std::to_string(i) + "\n");
    }
  }

  judge::Options optionsFor(int jobs = 1) const {
    judge::Options options;
    options.testsFolder = tests_;
    options.solution = {solution_};
    options.checker = checker_;
    options.jobs = jobs;
    return options;
  }

  // Runs the judge on the fake; whatever happens, the runs' commands were
  // sound and nothing is left in the temporary folder.
  // The judge sees the memory machine, or one that wraps it.
  Judged runOnFake(const judge::Options& options, const std::map<std::string, Step>& steps = {},
                   platform::JudgeMachine* seen = nullptr) {
    RecordingOutput out;
    testing_support::RecordingErrorStream err(false);
    FakeRunner runner(machine_, checker_, tests_, out);
    for (const auto& [test, step] : steps) runner.script(test, step);
    Judged judged;
    judged.status = judge::runJudge(options, seen ? *seen : machine_, runner, out, err);
    judged.out = out.text();
    judged.err = err.text;
    judged.runs = runner.runs();
    for (const std::string& problem : runner.problems()) ADD_FAILURE() << problem;
    EXPECT_TRUE(machine_.entries(tmp_).empty()) << "the working folder is left in " << tmp_;
    return judged;
  }

  // The folder the judge's inputs and reports lie in, and the current one.
  const std::string WORK = "/work";
  Machine machine_;
  std::string tmp_, tests_, checker_, solution_;
};

// Later tests finish first under --jobs 4 (each of a group of four waits for
// the next one's check); the rows still come in the order of N.
TEST_F(JudgeScheduling, RowsComeOutInTestOrderWhateverOrderRunsFinishIn) {
  addTests(8);
  for (const auto& [jobs, files] : {std::pair{1, false}, {4, false}, {1, true}, {4, true}}) {
    SCOPED_TRACE("--jobs " + std::to_string(jobs) + (files ? " --files" : ""));
    std::map<std::string, Step> steps;
    if (jobs > 1) {
      for (int i = 1; i <= 8; ++i) {
        if (i % 4 == 0) continue;
        const std::string next = "x_" + std::to_string(i + 1);
        steps["x_" + std::to_string(i)].endsWhen = [next](const FakeRunner& runner) {
          return runner.checked(next);
        };
      }
    }
    judge::Options options = optionsFor(jobs);
    options.files = files;
    options.json = WORK + "/rows.json";
    const Judged judged = runOnFake(options, steps);
    EXPECT_EQ(0, judged.status) << judged.err;
    const auto rows = rowsOf(judged.out);
    EXPECT_EQ(testNames(1, 8), testsOf(rows));
    for (const PrintedRow& row : rows) EXPECT_EQ("ok", row.label) << row.test;
    EXPECT_NE(std::string::npos, judged.out.find("8 tests: 8 ok - all accepted\n"));
    std::vector<std::string> inJson;
    for (const auto& [test, line] : jsonRows(machine_.read(WORK + "/rows.json").value_or(""))) {
      inJson.push_back(test);
      EXPECT_NE(std::string::npos, line.find("\"verdict\": \"ok\"")) << line;
    }
    EXPECT_EQ(testNames(1, 8), inJson);
    EXPECT_EQ(8u, judged.solutionRuns().size());
    EXPECT_EQ(8u, judged.checkerRuns().size());
  }
}

// A row is printed once it and all before it are done, not at the end: the
// second test's run goes on until the first one's row is out.
TEST_F(JudgeScheduling, ARowIsPrintedWhileLaterTestsStillRun) {
  addTests(3);
  Step second;
  second.how = ChildOutcome::interrupted;  // ends the run once the row is seen
  second.signal = 2;
  second.endsWhen = [](const FakeRunner& runner) { return rowsOf(runner.printed()).size() == 1; };
  const Judged judged = runOnFake(optionsFor(2), {{"x_2", second}});
  EXPECT_EQ(130, judged.status);
  EXPECT_EQ(testNames(1, 1), testsOf(rowsOf(judged.out)));
}

struct VerdictCase {
  const char* what;
  Step step;
  std::string label;
  std::string comment;
  int status;
  std::size_t checkerRuns;
  std::string inJson;  // a field the JSON row holds
  bool files = false;
  double outputMebibytes = 64;
};

Step solutionEnds(ChildOutcome::How how, bool killed = false) {
  Step step;
  step.how = how;
  step.killed = killed;
  return step;
}

Step exitsWith(int status, const std::string& errorText) {
  Step step;
  step.exitStatus = status;
  step.errorText = errorText;
  return step;
}

Step diesOf(int signal, const std::string& errorText) {
  Step step;
  step.how = ChildOutcome::signalled;
  step.signal = signal;
  step.errorText = errorText;
  return step;
}

Step checkSays(Step::Check check, int number = -1, const std::string& comment = "",
               const std::string& output = "1\n") {
  Step step;
  step.check = check;
  step.resultNumber = number;
  step.resultComment = comment;
  step.output = output;
  return step;
}

Step runnerFails(const std::string& failure) {
  Step step = solutionEnds(ChildOutcome::runnerFailed);
  step.failure = failure;
  return step;
}

Step checkerRunnerFails() {
  Step step;
  step.check = Step::Check::runnerFailed;
  return step;
}

Step writesOnly(const std::string& output) {
  Step step;
  step.output = output;
  return step;
}

Step writesNothing() {
  Step step;
  step.writesNothing = true;
  return step;
}

// Every way a run can end, through the judge to its row: the limits are the
// defaults (2 s CPU, 4 s wall, 256 MiB, 64 MiB of output).
TEST_F(JudgeScheduling, EveryOutcomeMapsToItsVerdict) {
  addTests(1);
  const std::string result = tmp_ + "/";  // the result file lies under the work folder
  const VerdictCase cases[] = {
      {"accepted", {}, "ok", "", 0, 1, "\"exit_status\": 0"},
      {"accepted, --files", {}, "ok", "", 0, 1, "\"exit_status\": 0", true},
      {"wrong answer", checkSays(Step::Check::verdict, -1, "expected 1, found 7", "7\n"), "WA",
       "expected 1, found 7; output 7, answer 1", 1, 1,
       "\"output_word\": \"7\", \"answer_word\": \"1\""},
      {"wrong answer, --files", writesOnly("  7 8\n"), "WA", "output 7, answer 1", 1, 1,
       "\"verdict\": \"WA\"", true},
      {"wrong answer, nothing but white space", checkSays(Step::Check::verdict, 1, "", " \r\n"),
       "WA", "output empty, answer 1", 1, 1, "\"output_word\": null, \"answer_word\": \"1\""},
      {"no output.txt, --files", writesNothing(), "PE", "no output file; output empty, answer 1", 1,
       1, "\"verdict\": \"PE\"", true},
      {"presentation error", checkSays(Step::Check::verdict, 2, "extra data"), "PE",
       "extra data; tokens as the answer's; output \"1\\n\"", 1, 1, "\"output_bytes\": \"1\\\\n\""},
      {"partial credit", checkSays(Step::Check::verdict, 9, "3 of 5"), "PC3",
       "3 of 5; tokens as the answer's; output \"1\\n\"", 1, 1, "\"verdict\": \"PC3\""},
      {"result number 5", checkSays(Step::Check::verdict, 5, "odd"), "FAIL",
       "judge failed: the check failed: result number 5 is not a verdict: odd", 2, 1,
       "\"verdict\": \"FAIL\""},
      {"CPU time, killed", solutionEnds(ChildOutcome::cpuLimit, true), "TL",
       "CPU time over 2 s, killed", 1, 0, "\"verdict\": \"TL\""},
      {"CPU time, found after the end", solutionEnds(ChildOutcome::cpuLimit), "TL",
       "CPU time over 2 s", 1, 0, "\"verdict\": \"TL\""},
      {"wall-clock time, killed", solutionEnds(ChildOutcome::wallLimit, true), "TL",
       "wall-clock time over 4 s, killed", 1, 0, "\"verdict\": \"TL\""},
      {"memory, killed", solutionEnds(ChildOutcome::memoryLimit, true), "ML",
       "memory over 256 MiB, killed", 1, 0, "\"verdict\": \"ML\""},
      {"memory, found after the end", solutionEnds(ChildOutcome::memoryLimit), "ML",
       "memory over 256 MiB", 1, 0, "\"verdict\": \"ML\""},
      {"output, killed", solutionEnds(ChildOutcome::outputLimit, true), "OL", "output over 64 MiB",
       1, 0, "\"verdict\": \"OL\""},
      {"output, not killed", solutionEnds(ChildOutcome::outputLimit), "OL", "output over 64 MiB", 1,
       0, "\"verdict\": \"OL\""},
      {"exit status", exitsWith(3, "boom\nat line 2\n"), "RE", "exit status 3: boom at line 2", 1,
       0, "\"exit_status\": 3"},
      {"signal", diesOf(11, "Segmentation fault\n"), "RE",
       "signal 11 (SIGSEGV): Segmentation fault", 1, 0, "\"signal\": 11"},
      {"checker exit status 5", checkSays(Step::Check::exitStatus5, -1, "bad answer file\n"),
       "FAIL", "judge failed: the check failed: checker exit status 5: bad answer file", 2, 1,
       "\"exit_status\": 0"},
      {"checker killed by a signal", checkSays(Step::Check::signalled), "FAIL",
       "judge failed: the check failed: the checker signal 6 (SIGABRT)", 2, 1,
       "\"verdict\": \"FAIL\""},
      {"no result file", checkSays(Step::Check::noResultFile), "FAIL",
       "judge failed: the check failed: the checker wrote no result file", 2, 1,
       "\"verdict\": \"FAIL\""},
      {"a result that does not parse", checkSays(Step::Check::garbage), "FAIL",
       "judge failed: the check failed: the result file does not parse: nonsense", 2, 1,
       "\"verdict\": \"FAIL\""},
      {"the runner fails on the solution", runnerFails("cannot create stderr.txt: fake"), "FAIL",
       "judge failed: cannot create stderr.txt: fake", 2, 0, "\"exit_status\": null"},
      {"the runner fails on the checker", checkerRunnerFails(), "FAIL",
       "judge failed: the check failed: the checker could not be run: cannot open " + result, 2, 1,
       "\"verdict\": \"FAIL\""},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    judge::Options options = optionsFor();
    options.files = c.files;
    options.outputMebibytes = c.outputMebibytes;
    options.json = WORK + "/row.json";
    const Judged judged = runOnFake(options, {{"x_1", c.step}});
    EXPECT_EQ(c.status, judged.status) << judged.err;
    const auto rows = rowsOf(judged.out);
    ASSERT_EQ(1u, rows.size()) << judged.out;
    EXPECT_EQ(c.label, rows[0].label);
    // A failure of the runner names where it failed, under the work folder.
    if (c.comment.size() > 0 && c.comment.back() == '/') {
      EXPECT_EQ(0u, rows[0].comment.rfind(c.comment, 0)) << rows[0].comment;
    } else {
      EXPECT_EQ(c.comment, rows[0].comment);
    }
    EXPECT_EQ(c.checkerRuns, judged.checkerRuns().size());
    const std::string kind = c.label.rfind("PC", 0) == 0 ? "PC" : c.label;
    // A test the judge could not judge is its own failure, said once
    // every row and report is out, and no verdict on the solution.
    const std::string summary = "1 test: 1 " + kind +
                                (c.status == 0   ? " - all accepted\n"
                                 : c.status == 1 ? " - NOT accepted\n"
                                                 : " - NOT judged: the judge failed on x_1\n");
    EXPECT_NE(std::string::npos, judged.out.find(summary)) << judged.out;
    EXPECT_EQ(c.status == 2 ? "judge: could not judge x_1: its row says why\n" : "", judged.err);
    const auto json = jsonRows(machine_.read(WORK + "/row.json").value_or(""));
    ASSERT_EQ(1u, json.size());
    EXPECT_NE(std::string::npos, json[0].second.find(c.inJson)) << json[0].second;
  }
}

struct InterruptCase {
  int jobs;
  bool inTheCheck;
  int signal;
};

// An interrupt at test 3 of 12. Under --jobs 4 it comes once the tests
// before it and the one after it are checked and every worker is in a run
// (the later ones run until the interrupt ends them), so what was started
// is known exactly.
TEST_F(JudgeScheduling, AnInterruptStopsTheRunAndCleansUp) {
  constexpr int INTERRUPTED = 3;
  addTests(12);
  const InterruptCase cases[] = {
      {1, false, 2},
      {1, true, 15},
      {4, false, 15},
      {4, true, 1},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE("--jobs " + std::to_string(c.jobs) + (c.inTheCheck ? ", in the check" : "") +
                 ", signal " + std::to_string(c.signal));
    std::map<std::string, Step> steps;
    Step& interrupting = steps["x_" + std::to_string(INTERRUPTED)];
    if (c.inTheCheck) {
      interrupting.check = Step::Check::interrupted;
    } else {
      interrupting.how = ChildOutcome::interrupted;
    }
    interrupting.signal = c.signal;
    if (c.jobs > 1) {
      const int jobs = c.jobs;
      interrupting.endsWhen = [jobs](const FakeRunner& runner) {
        for (int i = 1; i <= INTERRUPTED + 1; ++i) {
          if (i != INTERRUPTED && !runner.checked("x_" + std::to_string(i))) return false;
        }
        return runner.inFlight() == jobs;
      };
      for (int i = INTERRUPTED + 2; i <= 12; ++i) {
        steps["x_" + std::to_string(i)].untilInterrupted = true;
      }
    }
    judge::Options options = optionsFor(c.jobs);
    options.json = WORK + "/interrupted.json";
    const Judged judged = runOnFake(options, steps);
    EXPECT_EQ(128 + c.signal, judged.status);
    EXPECT_NE(std::string::npos, judged.err.find("judge: interrupted\n")) << judged.err;
    EXPECT_EQ(testNames(1, INTERRUPTED - 1), testsOf(rowsOf(judged.out))) << judged.out;
    EXPECT_EQ(std::string::npos, judged.out.find("tests:")) << judged.out;
    EXPECT_EQ(0, judged.runsAfterInterrupt());
    // Up to the interrupted test; under --jobs 4 also the next one and the
    // three the other workers were running.
    const std::size_t solutions = c.jobs == 1 ? INTERRUPTED : INTERRUPTED + c.jobs;
    const std::size_t checks = (c.jobs == 1 ? INTERRUPTED - 1 : INTERRUPTED) + c.inTheCheck;
    EXPECT_EQ(solutions, judged.solutionRuns().size());
    EXPECT_EQ(checks, judged.checkerRuns().size());
  }
}

TEST_F(JudgeScheduling, ASolutionThatCannotStartStopsTheJudge) {
  addTests(4);
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("--jobs " + std::to_string(jobs));
    Step refused = solutionEnds(ChildOutcome::notStarted);
    refused.startError = ENOEXEC;
    const std::string json = WORK + "/report.json";
    judge::Options options = optionsFor(jobs);
    options.json = json;
    const Judged judged = runOnFake(options, {{"x_2", refused}});
    EXPECT_EQ(2, judged.status);
    EXPECT_EQ("judge: cannot start the solution " + solution_ + ": " +
                  machine_.startErrorText(ENOEXEC) + "\n",
              judged.err);
    // The report it claimed at the start and never wrote is gone.
    EXPECT_FALSE(machine_.exists(json));
    EXPECT_EQ(std::string::npos, judged.out.find("tests:")) << judged.out;
    const auto printed = testsOf(rowsOf(judged.out));
    if (jobs == 1) {
      EXPECT_EQ(testNames(1, 1), printed);
      EXPECT_EQ(2u, judged.solutionRuns().size());
    } else {
      EXPECT_LE(printed.size(), 1u);  // the first test may be done by then
    }
  }
}

// The summary names the test the solution took longest on; a test it never
// ran on is none.
TEST_F(JudgeScheduling, TheSummaryNamesTheSlowestTest) {
  addTests(4);
  Step slow, slower;
  slow.cpuSeconds = 0.5;
  slower.cpuSeconds = 0.75;
  slower.how = ChildOutcome::runnerFailed;
  slower.failure = "cannot create stderr.txt: fake";
  for (int jobs : {1, 4}) {
    const Judged judged = runOnFake(optionsFor(jobs), {{"x_3", slow}, {"x_4", slower}});
    EXPECT_NE(std::string::npos, judged.out.find("4 tests: 3 ok, 1 FAIL - NOT judged: the judge "
                                                 "failed on x_4\n"
                                                 "slowest: x_3, 0.500 s CPU, 0.250 s wall\n"))
        << judged.out;
  }
}

struct Kept {
  Isolation isolation;
  std::string note;
  std::string cgroupNote = "";
};

struct IsolationCase {
  std::vector<Kept> runs;
  std::string line;
};

// The line under the summary tells the weakest way a run was kept, with
// the runner's reasons (a run not boxed without one was not asked to be:
// --no-box), whatever the verdict (the second test is checked, the third
// one ran out of time); every JSON row tells its own.
TEST_F(JudgeScheduling, TheWeakestIsolationIsTheOneShown) {
  addTests(3);
  const std::string exposed = "the solution ran with your rights and could reach your files";
  const std::string sampledUnboxed =
      ", and its limits were sampled from /proc: CPU of processes the kernel reaps and memory no "
      "process maps can escape them";
  const IsolationCase cases[] = {
      {{{Isolation::boxAndCgroup, ""},
        {Isolation::boxAndCgroup, ""},
        {Isolation::boxAndCgroup, ""}},
       "isolated: every run in a box of its own, its limits kept by a cgroup"},
      {{{Isolation::boxAndCgroup, ""},
        {Isolation::box, "limits sampled: no cgroup: fake"},
        {Isolation::boxAndCgroup, ""}},
       "isolated, but limits sampled from /proc (limits sampled: no cgroup: fake): CPU of "
       "processes the kernel reaps and memory no process maps can escape them"},
      {{{Isolation::boxAndCgroup, ""},
        {Isolation::box, "limits sampled: no cgroup: fake"},
        {Isolation::none, "no box: fake", "fake cgroup"}},
       "NOT ISOLATED (no box: fake; no cgroup: fake cgroup): " + exposed + sampledUnboxed},
      {{{Isolation::cgroup, ""}, {Isolation::cgroup, ""}, {Isolation::cgroup, ""}},
       "NOT ISOLATED (no box: --no-box): " + exposed + "; a cgroup kept its limits"},
      {{{Isolation::box, "limits sampled: no cgroup: fake"},
        {Isolation::cgroup, "no box: fake"},
        {Isolation::boxAndCgroup, ""}},
       "NOT ISOLATED (no box: fake): " + exposed + "; a cgroup kept its limits"},
      {{{Isolation::cgroup, ""}, {Isolation::none, "", "fake cgroup"}, {Isolation::cgroup, ""}},
       "NOT ISOLATED (no box: --no-box; no cgroup: fake cgroup): " + exposed + sampledUnboxed},
  };
  const std::map<Isolation, std::string> names = {{Isolation::boxAndCgroup, "box and cgroup"},
                                                  {Isolation::box, "box, limits sampled"},
                                                  {Isolation::cgroup, "cgroup, no box"},
                                                  {Isolation::none, "none"}};
  for (const IsolationCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::map<std::string, Step> steps;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      Step& step = steps["x_" + std::to_string(i + 1)];
      step.isolation = c.runs[i].isolation;
      step.isolationNote = c.runs[i].note;
      step.cgroupNote = c.runs[i].cgroupNote;
    }
    steps["x_2"].output = "7\n";
    steps["x_3"].how = ChildOutcome::cpuLimit;
    judge::Options options = optionsFor();
    options.json = WORK + "/isolation.json";
    const Judged judged = runOnFake(options, steps);
    EXPECT_EQ(1, judged.status) << judged.err;
    EXPECT_NE(std::string::npos, judged.out.find("3 tests: 1 ok, 1 WA, 1 TL - NOT accepted\n"
                                                 "slowest: x_1, 0.125 s CPU, 0.250 s wall\n" +
                                                 c.line + "\n"))
        << judged.out;
    EXPECT_EQ(c.line, lastLine(judged.out));
    const auto json = jsonRows(machine_.read(WORK + "/isolation.json").value_or(""));
    ASSERT_EQ(c.runs.size(), json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
      EXPECT_NE(std::string::npos,
                json[i].second.find("\"isolation\": \"" + names.at(c.runs[i].isolation) + "\""))
          << json[i].second;
    }
  }
}

// A test whose solution never ran (its test file a folder, or the runner
// failing before the start, which reports no isolation) tells nothing of
// how runs were kept: it neither weakens the line nor, alone, makes one.
TEST_F(JudgeScheduling, ATestThatNeverRanLeavesTheIsolationLineAlone) {
  addTests(3);
  std::string failure;
  ASSERT_TRUE(machine_.removeTree(tests_ + "/x_2.tst", failure)) << failure;
  ASSERT_TRUE(machine_.makeFolder(tests_ + "/x_2.tst", failure)) << failure;
  Step fails = runnerFails("cannot create stderr.txt: fake");
  fails.isolation = Isolation::none;
  const Judged some = runOnFake(optionsFor(), {{"x_3", fails}});
  EXPECT_EQ(2, some.status) << some.err;
  EXPECT_EQ((std::vector<std::string>{"ok", "FAIL", "FAIL"}), [&] {
    std::vector<std::string> labels;
    for (const PrintedRow& row : rowsOf(some.out)) labels.push_back(row.label);
    return labels;
  }());
  EXPECT_EQ("isolated: every run in a box of its own, its limits kept by a cgroup",
            lastLine(some.out));

  ASSERT_TRUE(machine_.removeTree(tests_ + "/x_1.tst", failure)) << failure;
  ASSERT_TRUE(machine_.makeFolder(tests_ + "/x_1.tst", failure)) << failure;
  const Judged none = runOnFake(optionsFor(), {{"x_3", fails}});
  EXPECT_EQ(2, none.status) << none.err;
  EXPECT_EQ("3 tests: 3 FAIL - NOT judged: the judge failed on x_1, x_2, x_3", lastLine(none.out));
}

// What the judge asks the runner for: the solution boxed unless --no-box,
// never trusted, under the options' limits, shown the files its arguments
// name; the checker never boxed, reading the test, the solution's output
// and the answer.
// A test's files go once its row is made: a long test set never holds
// them all at once, jobs side by side remove them side by side, and the
// next test finds none of them.
TEST_F(JudgeScheduling, NoFileOfAnEarlierTestIsLeftWhenATestRuns) {
  addTests(4);
  for (bool box : {true, false}) {
    SCOPED_TRACE(box ? "boxed" : "--no-box");
    judge::Options options = optionsFor();
    options.box = box;
    const Judged judged = runOnFake(options);
    EXPECT_EQ(0, judged.status) << judged.err;
    const auto solutions = judged.solutionRuns();
    ASSERT_EQ(4u, solutions.size());
    for (const auto& solution : solutions) {
      EXPECT_EQ(std::set<std::string>{}, solution.workEntries)
          << "files of an earlier test are left when " << solution.test << " runs";
    }
  }
}

TEST_F(JudgeScheduling, TheCommandsCarryTheOptions) {
  addTests(1);
  const std::string data = WORK + "/data.txt";
  machine_.write(data, "3\n");
  const std::string relative = data.substr(1);  // from the current folder, /
  ASSERT_NE('/', relative[0]);
  for (bool box : {true, false}) {
    SCOPED_TRACE(box ? "boxed" : "--no-box");
    judge::Options options = optionsFor();
    options.box = box;
    options.solution = {solution_, relative, "-x", "missing.txt"};
    options.cpuSeconds = 1.5;
    options.wallSeconds = 3;
    options.memoryMebibytes = 64;
    options.outputMebibytes = 8;
    const Judged judged = runOnFake(options);
    EXPECT_EQ(0, judged.status) << judged.err;
    const auto solutions = judged.solutionRuns();
    const auto checkers = judged.checkerRuns();
    ASSERT_EQ(1u, solutions.size());
    ASSERT_EQ(1u, checkers.size());
    const ChildCommand& solution = solutions[0].command;
    EXPECT_EQ(solution_, solution.program);
    ASSERT_EQ(3u, solution.arguments.size());
    EXPECT_EQ('/', solution.arguments[0][0]) << solution.arguments[0];
    EXPECT_EQ(data, solution.arguments[0]);
    EXPECT_EQ("-x", solution.arguments[1]);
    EXPECT_EQ("missing.txt", solution.arguments[2]);  // no file: left as it is, not shown
    EXPECT_EQ(std::vector<std::string>{solution.arguments[0]}, solution.readOnlyPaths);
    EXPECT_EQ(box, solution.boxed);
    EXPECT_FALSE(solution.trusted);  // its whole tree is watched, whatever it starts
    EXPECT_EQ(1.5, solution.limits.cpuSeconds);
    EXPECT_EQ(3, solution.limits.wallSeconds);
    EXPECT_EQ(64u << 20, solution.limits.memoryBytes);
    EXPECT_EQ(8u << 20, solution.limits.outputBytes);
    EXPECT_EQ(256u, solution.limits.processes);
    EXPECT_EQ(tests_ + "/x_1.tst", solution.standardInput);

    const ChildCommand& checker = checkers[0].command;
    EXPECT_EQ(checker_, checker.program);
    EXPECT_FALSE(checker.boxed);
    EXPECT_TRUE(checker.trusted);
    EXPECT_TRUE(checker.readOnlyPaths.empty());
    ASSERT_EQ(4u, checker.arguments.size());
    EXPECT_EQ(tests_ + "/x_1.tst", checker.arguments[0]);
    EXPECT_EQ(solution.standardOutput, checker.arguments[1]);
    EXPECT_EQ(tests_ + "/x_1.ans", checker.arguments[2]);
  }
}

// A machine that has room for the output of no test but the second (asked
// for in their order, one job): the others are the judge's own failure,
// never run, and the second is judged.
class RoomForOneTest final : public platform::JudgeMachineWrapper {
 public:
  using JudgeMachineWrapper::JudgeMachineWrapper;
  std::uint64_t availableBytes(const std::string& folder) override {
    return ++asked_ == 2 ? target().availableBytes(folder) : 5u << 20;
  }

 private:
  int asked_ = 0;
};

TEST_F(JudgeScheduling, ATestWithoutRoomForItsOutputIsTheJudgesFailure) {
  addTests(3);
  RoomForOneTest seen(machine_);
  const Judged judged = runOnFake(optionsFor(), {}, &seen);
  EXPECT_EQ(2, judged.status) << judged.err;
  const auto rows = rowsOf(judged.out);
  ASSERT_EQ(3u, rows.size()) << judged.out;
  EXPECT_EQ("FAIL", rows[0].label);
  EXPECT_NE(std::string::npos, rows[0].comment.find("only 5 MiB free in ")) << rows[0].comment;
  EXPECT_NE(std::string::npos, rows[0].comment.find("less than the output limit"))
      << rows[0].comment;
  EXPECT_EQ("ok", rows[1].label);
  EXPECT_EQ("FAIL", rows[2].label);
  ASSERT_EQ(1u, judged.solutionRuns().size());
  EXPECT_EQ("x_2", judged.solutionRuns()[0].test);
}

}  // namespace
