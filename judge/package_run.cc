#include "judge/package_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "judge/default_validation.h"
#include "judge/figures.h"
#include "judge/limit_number.h"
#include "judge/package.h"
#include "judge/package_html.h"
#include "judge/package_programs.h"
#include "judge/package_report.h"
#include "judge/package_validation.h"
#include "judge/program_output.h"
#include "judge/read_back.h"
#include "judge/report.h"
#include "judge/shown_name.h"
#include "judge/solution_environment.h"
#include "judge/solution_run.h"
#include "platform/judge_machine.h"

namespace judge {
namespace {

using platform::Links;
using platform::PathKind;

// As much of a build's or a compiler's output as is shown.
constexpr std::size_t SHOWN_LOG = 64 * 1024;
// The tasks (threads too) a submission's box may hold at once, as a
// solution's: a fork bomb stops there, and a compiler with its assembler
// and linker, or a build's make, has room.
constexpr std::uint64_t PROCESS_LIMIT = 256;
// A compiler's memory, whatever the submission's limit: enough for a heavy
// template or a large table. The box's /tmp, where the compiler keeps its
// intermediate files, is as large.
constexpr std::uint64_t COMPILER_MEMORY = std::uint64_t{2} << 30;

// Removes a folder of the judge's, when a run left it there.
bool removeLeft(platform::JudgeMachine& machine, const std::string& folder, std::string& failure) {
  return machine.pathKind(folder, Links::notFollowed) == PathKind::missing ||
         machine.removeTree(folder, failure);
}

bool endedWell(const platform::ChildOutcome& outcome) {
  return outcome.how == platform::ChildOutcome::exited && outcome.exitStatus == 0;
}

class PackageJudging {
 public:
  PackageJudging(platform::JudgeMachine& machine, const Options& options,
                 platform::ProcessRunner& runner, platform::StandardOutput& out,
                 const Package& package, const std::string& work)
      : machine_(machine),
        options_(options),
        runner_(runner),
        out_(out),
        package_(package),
        config_(package.config),
        work_(work),
        colour_(options.colour) {}

  // done means the step ran to its end, not that the news is good: a submission that does not
  // compile is done as well. failed goes with a text in failure_; interrupted leaves none.
  enum class Step { done, interrupted, failed };

  // Judges everything; the exit status, or failed with failure() set, or
  // interrupted.
  Step judge(int& status) {
    if (const Step read = readValidationFlags(); read != Step::done) return read;
    if (const Step found = findCompilers(); found != Step::done) return found;
    showPackage();
    if (const Step built = buildValidators(); built != Step::done) return built;
    Limits limits = limitsOf();
    PackageJson json = jsonOf(limits);
    // No submission is judged on a test that is not what the package says.
    if (const Step checked = checkData(json.dataProblems); checked != Step::done) return checked;
    if (!json.dataProblems.empty()) {
      refuseTheData(json.dataProblems);
      status = 1;
      return writeReports(json);
    }
    showLimits(limits);
    bool anyAccepted = false;
    if (const Step judged = judgeSubmissions(limits, anyAccepted); judged != Step::done) {
      return judged;
    }
    return finish(limits, anyAccepted, json, status);
  }

  const std::string& failure() const { return failure_; }

 private:
  // The limits of the submissions' runs: the time limit once it is known,
  // and what set it.
  struct Limits {
    std::optional<double> time;
    std::string from;
    double memory = 0, output = 0;  // MiB
  };

  // The output validator's flags, or the default validation's, each test's
  // with its group files' arguments after problem.yaml's.
  Step readValidationFlags() {
    const std::vector<std::string> flags = splitFlags(config_.validatorFlags);
    if (!package_.validatorName.empty()) {
      validatorFlags_ = flags;
      return Step::done;
    }
    const ReadFlags read = parseDefaultValidationFlags(flags);
    if (!read.error.empty()) return fail("problem.yaml: validator_flags: " + read.error);
    for (const PackageTest& test : package_.tests) {
      std::vector<std::string> words = flags;
      words.insert(words.end(), test.arguments.output.begin(), test.arguments.output.end());
      const ReadFlags own = parseDefaultValidationFlags(words);
      if (!own.error.empty())
        return fail(test.name + ": the output validator's arguments: " + shownName(own.error));
      tokenFlags_.push_back(own.flags);
    }
    return Step::done;
  }

  // Every compiler a submission needs is there before any is built.
  Step findCompilers() {
    for (const Submission& submission : package_.submissions) {
      const char* compiler = submission.language == Language::cpp ? "g++"
                             : submission.language == Language::c ? "gcc"
                                                                  : nullptr;
      if (compiler && !machine_.canStart(compiler))
        return fail(std::string("cannot start ") + compiler + " to compile " + submission.name);
    }
    return Step::done;
  }

  // The package's limits, each replaced by the command line's where given.
  Limits limitsOf() {
    Limits limits{package_.timeLimit, package_.timeLimitFrom, 0, 0};
    if (options_.cpuGiven) {
      limits.time = options_.cpuSeconds;
      limits.from = "--cpu-limit";
    }
    limits.memory = options_.memoryGiven ? options_.memoryMebibytes : config_.memoryMebibytes;
    limits.output = options_.outputGiven ? options_.outputMebibytes : config_.outputMebibytes;
    memoryBytes_ = bytesOf(limits.memory);
    outputBytes_ = bytesOf(limits.output);
    return limits;
  }

  PackageJson jsonOf(const Limits& limits) const {
    PackageJson json;
    json.package = package_.folder;
    json.timeLimit = limits.time;
    json.timeLimitFrom = limits.from;
    json.memoryMebibytes = limits.memory;
    json.outputMebibytes = limits.output;
    json.format = formatName(config_.format);
    json.notes = package_.notes;
    return json;
  }

  // Every test the package's validators do not accept, and that no
  // submission is judged.
  void refuseTheData(const std::vector<DataProblem>& problems) {
    std::size_t width = 0;
    for (const DataProblem& problem : problems) width = std::max(width, problem.test.size());
    for (const DataProblem& problem : problems) write(formatDataProblem(problem, width));
    write("test data: " + std::to_string(problems.size()) +
          (problems.size() == 1 ? " problem" : " problems") +
          " - NOT trusted, no submission judged\n");
    for (const std::string& note : package_.notes) write("note: " + note + "\n");
  }

  void showLimits(const Limits& limits) {
    write("limits: " +
          (limits.time ? "time " + shortFigure(*limits.time) + " s (" + limits.from + ")"
                       : "time set from the accepted submissions, which run under " +
                             shortFigure(GENEROUS_SECONDS) + " s meanwhile") +
          ", memory " + shortFigure(limits.memory) + " MiB, output " + shortFigure(limits.output) +
          " MiB" + ", safety margin " + shortFigure(config_.timeSafetyMargin) + "\n");
  }

  // Sets the time limit, where none was given, once the accepted
  // submissions, which run first, are done: from the slowest of them.
  void settleTimeLimit(Limits& limits, std::optional<double> slowest) {
    if (limits.time) return;
    if (slowest) {
      limits.time = timeLimitFromAccepted(*slowest, config_.timeMultiplier, config_.timeResolution);
      write("time limit: " + shortFigure(*limits.time) +
            " s, from the slowest accepted submission's " +
            shortFigure(std::round(*slowest * 1000) / 1000) + " s times " +
            shortFigure(config_.timeMultiplier) + ", rounded up to a whole multiple of " +
            shortFigure(config_.timeResolution) + " s, one at least\n");
    } else {
      limits.time = FALLBACK_SECONDS;
      write("time limit: " + shortFigure(*limits.time) +
            " s, DOMjudge's default: no accepted submission ran to set it from\n");
    }
    limits.from = "the accepted submissions";
  }

  // Every submission on every test, a row each, accepted ones first.
  Step judgeSubmissions(Limits& limits, bool& anyAccepted) {
    std::size_t width = 10;
    for (const Submission& submission : package_.submissions)
      width = std::max(width, submission.name.size());
    write(formatSubmissionHeader(width));
    std::optional<double> slowest;
    for (std::size_t i = 0; i < package_.submissions.size(); ++i) {
      const Submission& submission = package_.submissions[i];
      if (submission.promise == Promise::accepted) {
        anyAccepted = true;
      } else {
        settleTimeLimit(limits, slowest);
      }
      SubmissionResult result;
      const Step step = judgeSubmission(i, submission, limits.time, result);
      if (step != Step::done) return step;
      if (submission.promise == Promise::accepted &&
          result.state == SubmissionResult::State::judged)
        slowest = std::max(slowest.value_or(0), result.cpuSeconds);
      write(formatSubmissionRow(result, width, colour_));
      for (const std::string& warning : result.warnings) write("    warning: " + warning + "\n");
      if (options_.verbose) {
        for (TestRow row : result.rows) {
          row.test.resize(std::max(row.test.size(), testWidth_), ' ');
          write("    " + formatRow(row, colour_));
        }
        if (!result.compilerOutput.empty()) write(indented(result.compilerOutput));
      }
      results_.push_back(result);
    }
    // Accepted submissions that ran before it was set are within it by
    // its making.
    settleTimeLimit(limits, slowest);
    return Step::done;
  }

  // The summary, the notes and the reports; the status they make.
  Step finish(const Limits& limits, bool anyAccepted, PackageJson& json, int& status) {
    bool allKept = std::all_of(results_.begin(), results_.end(), [](const SubmissionResult& r) {
      return r.state == SubmissionResult::State::skipped || r.kept;
    });
    write(formatPackageSummary(results_, colour_));
    if (weakestRun_) write(isolationLine({*weakestRun_}) + "\n");
    if (!anyAccepted) {
      write("no accepted submission: verifyproblem requires at least one\n");
      allKept = false;
    }
    for (const std::string& note : package_.notes) write("note: " + note + "\n");
    json.timeLimit = limits.time;
    json.timeLimitFrom = limits.from;
    json.runLimit = *limits.time * config_.timeSafetyMargin;
    json.results = results_;
    json.allKept = allKept;
    status = allKept ? 0 : 1;
    return writeReports(json);
  }

  // Returns the Step so that a caller can store the message and leave in one statement.
  Step fail(const std::string& failure) {
    failure_ = failure;
    return Step::failed;
  }

  // Flushed each time, so that a row is seen when its submission ends and not at the end of a long
  // run.
  void write(const std::string& text) {
    out_.write(text);
    out_.flush();
  }

  static std::string indented(const std::string& text) {
    // Indents the first line here and each later one after its line break. Two lines a and b leave
    // four blanks after the last break, which the loop below takes off; an empty text comes out
    // empty.
    std::string lines = "    ";
    for (const char c : shownText(text)) {
      lines += c;
      if (c == '\n') lines += "    ";
    }
    while (!lines.empty() && lines.back() == ' ') lines.pop_back();
    if (!lines.empty() && lines.back() != '\n') lines += '\n';
    return lines;
  }

  void showPackage() {
    std::size_t samples = 0;
    for (const PackageTest& test : package_.tests) {
      samples += test.name.starts_with("sample/");
      testWidth_ = std::max(testWidth_, test.name.size());
    }
    write("package: " + shownName(package_.folder) + "\n");
    write(std::string("format: ") + formatName(config_.format) +
          (config_.format == FormatVersion::legacy ? ", as problem.yaml names none or legacy"
                                                   : ", as problem.yaml's problem_format_version "
                                                     "names it") +
          "\n");
    write("tests: " + std::to_string(samples) + " in data/sample, " +
          std::to_string(package_.tests.size() - samples) + " in data/secret" +
          (layoutOf(config_.format).invalidInput
               ? ", " + std::to_string(package_.invalidInputs.size()) + " in data/invalid_input"
               : std::string()) +
          "\n");
    if (package_.validatorName.empty()) {
      write(
          "validation: default, the tokens compared as problemtools' default validator does" +
          (config_.validatorFlags.empty() ? std::string() : ", flags: " + config_.validatorFlags) +
          "\n");
    } else {
      write("validation: custom, " + package_.validatorName +
            (package_.validatorFlat
                 ? ", its files flat in one folder and built there as a judge host builds it\n"
                 : ", its folder copied and built as the format builds it\n"));
    }
    if (package_.inputValidators.empty()) {
      write(
          "input validation: NONE: there is no input validator in input_validators/, so the "
          "inputs go unchecked\n");
    } else {
      std::string names;
      for (const InputValidator& validator : package_.inputValidators)
        names += (names.empty() ? "" : ", ") + validator.name;
      write("input validation: " + names + ", each input to be accepted (exit 42)" +
            (package_.invalidInputs.empty() ? std::string()
                                            : ", each of data/invalid_input rejected") +
            "\n");
    }
  }

  // The output validator and the input validators, built before anything
  // runs: one that does not build is the judge's error, as the package
  // cannot be judged without it.
  Step buildValidators() {
    if (!package_.validatorName.empty()) {
      const ProgramSource source{"the output validator " + package_.validatorName,
                                 package_.validatorFiles, package_.validatorFlat};
      std::string failure;
      switch (buildProgram(machine_, runner_, source, work_ + "/output_validator",
                           validatorProgram_, failure)) {
        case BuildStep::built:
          break;
        case BuildStep::failed:
          return fail(failure);
        case BuildStep::interrupted:
          return Step::interrupted;
      }
    }
    for (std::size_t i = 0; i < package_.inputValidators.size(); ++i) {
      const InputValidator& validator = package_.inputValidators[i];
      std::string failure;
      ProgramSource source = inputValidatorSource(machine_, validator, failure);
      if (!failure.empty()) return fail(failure);
      source.name = "the input validator " + validator.name;
      BuiltValidator built{validator.name, "",
                           validator.path.substr(validator.path.rfind('/') + 1)};
      switch (buildProgram(machine_, runner_, source,
                           work_ + "/input_validator-" + std::to_string(i + 1), built.program,
                           failure)) {
        case BuildStep::built:
          break;
        case BuildStep::failed:
          return fail(failure);
        case BuildStep::interrupted:
          return Step::interrupted;
      }
      inputValidators_.push_back(built);
    }
    return Step::done;
  }

  // Every test checked by the validators, before any submission.
  Step checkData(std::vector<DataProblem>& problems) {
    const std::string folder = work_ + "/data";
    std::string failure;
    if (!machine_.makeFolder(folder, failure)) return fail(failure);
    const DataValidation validation{package_, inputValidators_, validatorProgram_, validatorFlags_,
                                    folder};
    if (validateData(machine_, validation, runner_, problems) == DataStep::interrupted)
      return Step::interrupted;
    return Step::done;
  }

  Step writeReports(const PackageJson& json) {
    std::string failure;
    if (!options_.json.empty() &&
        !machine_.writeReportFile(options_.json, formatPackageJson(json), failure))
      return fail(failure);
    if (!options_.html.empty() &&
        !machine_.writeReportFile(options_.html, formatPackageHtml(json), failure))
      return fail(failure);
    return Step::done;
  }

  // Warnings of runs near the time limit: a submission that must not be
  // too slow, whose slowest run times the multiplier is over the limit
  // (it would be TLE on a slightly slower machine), and one that must be
  // too slow, on a test it was too slow on only within the safety margin.
  void addMarginWarnings(SubmissionResult& result, double timeLimit) const {
    // As the formats bound the time limit by them: below by a rule that
    // permits no TLE on every test, above by one that requires a TLE.
    bool lower = false, upper = false, counted = true;
    for (const VerdictRule& rule : result.rules) {
      if (rule.testPattern.empty() && rule.permitted && !rule.permitted->count("TLE")) lower = true;
      if (rule.required && *rule.required == VerdictSet{"TLE"}) upper = true;
      if (!rule.forTimeLimit) counted = false;
    }
    if (!counted || result.state != SubmissionResult::State::judged) return;
    const double runLimit = timeLimit * config_.timeSafetyMargin;
    if (lower) {
      for (const TestRow& row : result.rows) {
        if (row.verdict == Verdict::timeLimit ||
            row.cpuSeconds * config_.timeMultiplier <= timeLimit)
          continue;
        result.warnings.push_back(
            "within the safety margin: " + shortFigure(std::round(row.cpuSeconds * 1000) / 1000) +
            " s on " + row.test + ", which times " + shortFigure(config_.timeMultiplier) +
            " is over the time limit of " + shortFigure(timeLimit) + " s");
        break;
      }
    }
    if (upper) {
      for (const TestRow& row : result.rows) {
        if (row.verdict != Verdict::timeLimit || row.cpuSeconds >= runLimit * 0.999 ||
            row.wallSeconds >= limitsFor(runLimit).wallSeconds * 0.999)
          continue;
        result.warnings.push_back("too slow only within the safety margin: " +
                                  shortFigure(std::round(row.cpuSeconds * 1000) / 1000) + " s on " +
                                  row.test + ", under the time limit of " + shortFigure(timeLimit) +
                                  " s times " + shortFigure(config_.timeSafetyMargin));
        break;
      }
    }
  }

  platform::ChildLimits limitsFor(double seconds) const {
    platform::ChildLimits limits;
    limits.cpuSeconds = seconds;
    // CPU time is the limit; the wall clock only stops a run that waits.
    limits.wallSeconds = options_.wallGiven ? options_.wallSeconds : 2 * seconds + 1;
    limits.memoryBytes = memoryBytes_;
    limits.outputBytes = outputBytes_;
    limits.processes = PROCESS_LIMIT;
    return limits;
  }

  // How a submission's build or run was kept, when it was kept less well
  // than every one before: the line under the summary says the weakest.
  void noteIsolation(const platform::ChildOutcome& outcome) {
    if (outcome.how == platform::ChildOutcome::runnerFailed ||
        outcome.how == platform::ChildOutcome::interrupted)
      return;
    if (weakestRun_ && weakestRun_->isolation <= outcome.isolation) return;
    weakestRun_.emplace();
    weakestRun_->isolation = outcome.isolation;
    weakestRun_->isolationNote = options_.box ? outcome.isolationNote : "--no-box";
  }

  // Runs a shell script, its arguments from $0 on, with its standard output
  // and standard error into one log, in the order written; boxed, in a box
  // whose one writable folder is the given one and which shows the paths
  // given read-only besides.
  platform::ChildOutcome runLogged(const std::string& script,
                                   const std::vector<std::string>& arguments,
                                   const std::string& folder, const std::string& log,
                                   const platform::ChildLimits& limits, bool boxed = false,
                                   const std::vector<std::string>& shown = {}) {
    platform::ChildCommand command;
    command.program = "/bin/sh";
    command.arguments = {"-c", "exec 2>&1; " + script};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    command.workingDirectory = folder;
    command.standardOutput = log;
    command.limits = limits;
    command.boxed = boxed;
    command.readOnlyPaths = shown;
    // A submission's build sees nothing of the caller's environment either.
    if (boxed) command.environment = solutionEnvironment(options_.environment, folder);
    return runner_.run(command);
  }

  struct Built {
    std::string folder;   // what the build left, the program among it
    std::string program;  // its run
    bool ok = false;
    std::string output;  // the compiler's or the build's
  };

  // Builds a submission in a box as a solution runs in one, the compiler
  // too: its one writable folder is the build's, of the package it sees
  // only the submission itself, read-only, and never a test. Its log is
  // the judge's, beside that folder.
  Step compile(const Submission& submission, const std::string& folder, Built& built) {
    platform::ChildLimits limits;
    limits.cpuSeconds = config_.compilationSeconds;
    limits.wallSeconds = 2 * config_.compilationSeconds;
    limits.memoryBytes = COMPILER_MEMORY;
    limits.outputBytes = std::uint64_t{1} << 30;
    limits.processes = PROCESS_LIMIT;
    const std::string log = folder + "/compile.log";
    built.folder = folder + "/build";
    built.program = built.folder + "/run";
    platform::ChildOutcome outcome;
    std::string failure;
    if (!machine_.makeFolder(built.folder, failure)) return fail(failure);
    if (submission.language == Language::buildRun) {
      // A copy of its own, which the build writes in, as it writes where it
      // is: the judge's, which takes no FIFO or device, then copied again in
      // the box, so that every file of it is the box's user's to write,
      // however deep.
      const std::string source = folder + "/source";
      if (!machine_.copyTree(submission.path, source, failure))
        return fail("cannot copy " + submission.path + " to " + source + ": " + failure);
      outcome = runLogged("cp -pR -- \"$0\"/. . && exec ./build", {source}, built.folder, log,
                          limits, options_.box, {source});
    } else {
      const bool cpp = submission.language == Language::cpp;
      std::vector<std::string> arguments = {cpp ? "g++" : "gcc", cpp ? "-std=c++20" : "-std=gnu17",
                                            "-O2", "-o", built.program};
      arguments.insert(arguments.end(), submission.sources.begin(), submission.sources.end());
      if (!cpp) arguments.push_back("-lm");
      // Of the package, the submission's file, or its folder with its headers.
      outcome = runLogged("exec \"$0\" \"$@\"", arguments, built.folder, log, limits, options_.box,
                          {submission.path});
    }
    if (outcome.how == platform::ChildOutcome::interrupted) return Step::interrupted;
    // The judge's own failure is no verdict on the submission.
    if (outcome.how == platform::ChildOutcome::runnerFailed)
      return fail("cannot build " + submission.name + ": " + outcome.failure);
    noteIsolation(outcome);
    built.output = readBack(machine_, log, SHOWN_LOG);
    // The program's path is resolved outside the box, to be shown in the
    // run's: a link the build left there could lead anywhere.
    const PathKind kind = machine_.pathKind(built.program, Links::notFollowed);
    built.ok =
        endedWell(outcome) && kind == PathKind::regularFile && machine_.canStart(built.program);
    if (!endedWell(outcome)) {
      built.output += "(" + howItEnded(outcome) + ")\n";
    } else if (kind == PathKind::other) {
      built.output += "(its run is no file of its own: a link, say)\n";
    } else if (!built.ok) {
      built.output += "(no executable run left)\n";
    }
    return Step::done;
  }

  // Every test of the submission, none skipped for an earlier one's
  // verdict: its rules speak of every test. With the time limit known it
  // runs under that times the safety margin, a run over the limit TLE;
  // before (an accepted one, the limit to be set from it), under the
  // generous limit.
  Step judgeSubmission(std::size_t index, const Submission& submission,
                       const std::optional<double>& timeLimit, SubmissionResult& result) {
    const platform::ChildLimits limits =
        limitsFor(timeLimit ? *timeLimit * config_.timeSafetyMargin : GENEROUS_SECONDS);
    if (submission.language == Language::none) {
      result = resultOfSkipped(submission);
      return Step::done;
    }
    const std::string folder = work_ + "/submission-" + std::to_string(index + 1);
    std::string failure;
    if (!machine_.makeFolder(folder, failure)) return fail(failure);
    Built built;
    if (const Step step = compile(submission, folder, built); step != Step::done) return step;
    if (!built.ok) {
      result = resultOfCompileError(submission, built.output);
    } else {
      std::vector<TestRow> rows;
      for (std::size_t k = 0; k < package_.tests.size(); ++k) {
        const std::string here = folder + "/test-" + std::to_string(k + 1);
        TestRow row;
        const Step step =
            judgeTest(here, folder + "/box", built, package_.tests[k], limits, timeLimit, row);
        if (step != Step::done) return step;
        rows.push_back(row);
        if (!removeLeft(machine_, here, failure)) return fail(failure);
      }
      result = resultOfTests(submission, rows);
      if (timeLimit) addMarginWarnings(result, *timeLimit);
    }
    if (!removeLeft(machine_, folder, failure)) return fail(failure);
    return Step::done;
  }

  // A run that ended within the safety margin, but over the time limit:
  // TLE, whatever it wrote.
  static TestRow overTheLimit(const std::string& test, const platform::ChildOutcome& ran,
                              double timeLimit) {
    TestRow row = rowWithFigures(test, ran, Verdict::timeLimit);
    row.comment = "CPU time " + shortFigure(std::round(ran.cpuSeconds * 1000) / 1000) +
                  " s, over the time limit of " + shortFigure(timeLimit) + " s";
    return row;
  }

  // One test: the program runs as every solution does (judge/solution_run.h),
  // with box as its slot, shown what the build left read-only; its output is
  // then checked by the default validation or the package's output
  // validator, whose files lie in here too.
  Step judgeTest(const std::string& here, const std::string& box, const Built& built,
                 const PackageTest& test, const platform::ChildLimits& limits,
                 const std::optional<double>& timeLimit, TestRow& row) {
    SolutionRun run;
    run.test = test.name;
    run.program = {built.program};
    run.shownPaths = {built.folder};
    run.environment = options_.environment;
    run.boxed = options_.box;
    run.limits = limits;
    run.input = test.input;
    run.here = here;
    run.slot = box;
    const RanSolution solution = runSolution(machine_, runner_, run);
    if (solution.failed) {
      row = *solution.failed;
      return Step::done;
    }
    const std::string& output = solution.output;
    std::string failure;
    const platform::ChildOutcome& ran = solution.outcome;
    if (ran.how == platform::ChildOutcome::interrupted) return Step::interrupted;
    noteIsolation(ran);
    // The rows speak of the time limit, not of the margin the run had.
    platform::ChildLimits shown = limits;
    if (timeLimit) shown.cpuSeconds = *timeLimit;
    const bool over = timeLimit && ran.cpuSeconds > *timeLimit &&
                      ran.how != platform::ChildOutcome::runnerFailed &&
                      ran.how != platform::ChildOutcome::notStarted;
    if (std::optional<TestRow> solved = rowOfSolution(
            machine_, test.name, ran, shown, readBack(machine_, solution.standardError, 4096))) {
      row = *solved;
      if (over && row.verdict != Verdict::timeLimit) row = overTheLimit(test.name, ran, *timeLimit);
      return Step::done;
    }
    if (over) {
      row = overTheLimit(test.name, ran, *timeLimit);
      return Step::done;
    }

    if (validatorProgram_.empty()) {
      // Both read as streams, whatever their size. The answer is the
      // jury's, and may be a link inside the package; the output is the
      // run's, and is read only when it is a regular file.
      const std::unique_ptr<platform::InputFile> answer =
          machine_.openRegularFile(test.answer, Links::followed, failure);
      const std::unique_ptr<platform::InputFile> written =
          answer ? machine_.openRegularFile(output, Links::notFollowed, failure) : nullptr;
      if (!answer || !written) {
        row = rowOfJudgeFailure(test.name, failure);
        return Step::done;
      }
      const DefaultVerdict verdict = validateByTokens(
          *answer, *written, tokenFlags_[static_cast<std::size_t>(&test - package_.tests.data())]);
      row = verdict.failure.empty() ? rowOfTokens(test.name, ran, verdict)
                                    : rowOfJudgeFailure(test.name, verdict.failure);
      return Step::done;
    }
    const std::string feedback = here + "/feedback";
    if (!machine_.makeFolder(feedback, failure)) {
      row = rowOfJudgeFailure(test.name, failure);
      return Step::done;
    }
    platform::ChildCommand check;
    check.program = validatorProgram_;
    // The feedback folder ends in '/', as a judge host passes it: a
    // validator that only appends the file name still finds it.
    check.arguments = {test.input, test.answer, feedback + "/"};
    check.arguments.insert(check.arguments.end(), validatorFlags_.begin(), validatorFlags_.end());
    check.arguments.insert(check.arguments.end(), test.arguments.output.begin(),
                           test.arguments.output.end());
    check.workingDirectory = here;
    check.standardInput = output;
    check.standardOutput = here + "/validator_stdout";
    check.standardError = here + "/validator_stderr";
    check.limits.cpuSeconds = config_.validationSeconds;
    check.limits.wallSeconds = 2 * config_.validationSeconds;
    check.limits.memoryBytes = bytesOf(config_.validationMemoryMebibytes);
    check.limits.outputBytes = bytesOf(config_.validationOutputMebibytes);
    const platform::ChildOutcome checked = runner_.run(check);
    if (checked.how == platform::ChildOutcome::interrupted) return Step::interrupted;
    const std::string judgeError = readBack(machine_, feedback + "/judgeerror.txt", 4096);
    row = rowOfValidator(
        test.name, ran, checked, readBack(machine_, feedback + "/judgemessage.txt", 4096),
        judgeError.empty() ? readBack(machine_, check.standardError, 4096) : judgeError);
    return Step::done;
  }

  platform::JudgeMachine& machine_;
  const Options& options_;
  platform::ProcessRunner& runner_;
  platform::StandardOutput& out_;
  const Package& package_;
  const ProblemConfig& config_;
  const std::string work_;
  const bool colour_;
  std::vector<DefaultValidationFlags> tokenFlags_;  // test by test
  std::vector<std::string> validatorFlags_;
  std::string validatorProgram_;
  std::vector<BuiltValidator> inputValidators_;
  std::uint64_t memoryBytes_ = 0;
  std::uint64_t outputBytes_ = 0;
  std::vector<SubmissionResult> results_;
  std::size_t testWidth_ = 0;  // of the longest test name, for the rows to line up
  // How the submissions' builds and runs were kept: the weakest of them.
  std::optional<TestRow> weakestRun_;
  std::string failure_;
};

}  // namespace

int runPackageJudge(const Options& options, platform::JudgeMachine& machine,
                    platform::ProcessRunner& runner, platform::StandardOutput& out,
                    platform::ErrorStream& err) {
  auto fail = [&](const std::string& message) {
    err.write(options.programName + ": " + message + "\n");
    return 2;
  };
  const ReadPackage read = readPackage(machine, options.package);
  if (!read.error.empty()) return fail(read.error);
  const std::string work = machine.makeWorkFolder("judge");
  if (work.empty()) return fail("cannot make a working folder");

  PackageJudging judging(machine, options, runner, out, read.package, work);
  int status = 0;
  const PackageJudging::Step step = judging.judge(status);
  if (step == PackageJudging::Step::interrupted) {
    err.write(options.programName + ": interrupted\n");
    status = 128 + runner.interruption();
  } else if (step == PackageJudging::Step::failed) {
    status = fail(judging.failure());
  }
  if (std::string failure; !removeLeft(machine, work, failure))
    status = fail("cannot remove the working folder " + work + ": " + failure);
  return status;
}

}  // namespace judge
