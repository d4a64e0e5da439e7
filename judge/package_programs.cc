#include "judge/package_programs.h"

#include "judge/read_back.h"
#include "judge/report.h"
#include "platform/work_files.h"

namespace judge {
namespace {

using platform::Links;
using platform::PathKind;

// A build of a validator may compile a whole library.
constexpr double BUILD_SECONDS = 240;
// As much of a build's output as is shown.
constexpr std::size_t SHOWN_LOG = 64 * 1024;

std::string howItEnded(const platform::ChildOutcome& outcome) {
  using How = platform::ChildOutcome::How;
  switch (outcome.how) {
    case How::exited:
      return "exit status " + std::to_string(outcome.exitStatus);
    case How::signalled:
      return "killed by signal " + std::to_string(outcome.signal);
    case How::cpuLimit:
    case How::wallLimit:
      return "over its time limit";
    case How::memoryLimit:
      return "over its memory limit";
    case How::outputLimit:
      return "over its output limit";
    case How::notStarted:
      return "could not be started";
    case How::runnerFailed:
      return "could not be run: " + outcome.failure;
    case How::interrupted:
      return "interrupted";
  }
  return "";
}

// Many lines of another program's output, each made as safe as a row's
// comment.
std::string shownText(const std::string& text) {
  std::string shown;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    shown += shownLines(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  return shown;
}

// Makes the folders on the way to a file of the copy.
bool makeFoldersFor(const std::string& into, const std::string& relative, std::string& failure) {
  for (std::size_t slash = relative.find('/'); slash != std::string::npos;
       slash = relative.find('/', slash + 1)) {
    const std::string folder = into + "/" + relative.substr(0, slash);
    if (platform::pathKind(folder, Links::notFollowed) == PathKind::folder) continue;
    if (!platform::makeFolder(folder, failure)) return false;
  }
  return true;
}

}  // namespace

ProgramSource inputValidatorSource(const InputValidator& validator, std::string& error) {
  ProgramSource source;
  source.name = validator.name;
  if (!validator.folder) {
    const std::size_t slash = validator.path.rfind('/');
    source.files.push_back({validator.path.substr(slash + 1), validator.path});
    return source;
  }
  // The package's reader walked this folder already: each file in it is a
  // regular file inside the package.
  std::vector<std::string> pending = {validator.path};
  while (!pending.empty()) {
    const std::string folder = pending.back();
    pending.pop_back();
    const std::optional<std::vector<std::string>> names = platform::folderEntries(folder, error);
    if (!names) return source;
    for (const std::string& name : *names) {
      const std::string path = folder + "/" + name;
      if (platform::pathKind(path, Links::notFollowed) == PathKind::folder) {
        pending.push_back(path);
      } else if (platform::pathKind(path, Links::followed) == PathKind::regularFile) {
        source.files.push_back({path.substr(validator.path.size() + 1), path});
      }
    }
  }
  return source;
}

BuildStep buildProgram(platform::ProcessRunner& runner, const ProgramSource& source,
                       const std::string& into, std::string& run, std::string& failure) {
  if (!platform::makeFolder(into, failure)) return BuildStep::failed;
  std::vector<std::string> basenames;
  for (const ValidatorFile& file : source.files) {
    const std::string to = into + "/" + file.basename;
    // As a judge host stores a flat one: build and run executable, no other
    // file; a tree keeps each file's own execute bit.
    const bool program = source.flat ? file.basename == "build" || file.basename == "run"
                                     : platform::isExecutableFile(file.path, Links::followed);
    if (!makeFoldersFor(into, file.basename, failure) ||
        !platform::copyRegularFile(file.path, to, 0, failure, nullptr, Links::followed) ||
        !platform::setFileMode(to, program ? 0755 : 0644, failure))
      return BuildStep::failed;
    if (file.basename.find('/') == std::string::npos) basenames.push_back(file.basename);
  }
  const std::string build = into + "/build";
  run = into + "/run";
  const bool hasRun = platform::pathKind(run, Links::notFollowed) != PathKind::missing;
  bool hasBuild = platform::pathKind(build, Links::notFollowed) != PathKind::missing;
  if (!hasBuild && !hasRun) {
    const std::string script = validatorBuildScript(basenames);
    if (script.empty()) {
      failure =
          source.name + " has no build, no run, and no C, C++ or Python source to build it from";
      return BuildStep::failed;
    }
    if (!platform::createFile(build, script, 0755, failure)) return BuildStep::failed;
    hasBuild = true;
  }
  if (hasBuild) {
    platform::ChildCommand command;
    command.program = "/bin/sh";
    command.arguments = {"-c", "exec 2>&1; exec \"$0\"", build};
    command.workingDirectory = into;
    const std::string log = into + ".build.log";
    command.standardOutput = log;
    command.limits.cpuSeconds = BUILD_SECONDS;
    command.limits.wallSeconds = 2 * BUILD_SECONDS;
    command.limits.outputBytes = std::uint64_t{1} << 30;
    const platform::ChildOutcome built = runner.run(command);
    if (built.how == platform::ChildOutcome::interrupted) return BuildStep::interrupted;
    if (built.how != platform::ChildOutcome::exited || built.exitStatus != 0) {
      const std::string shown = shownText(readBack(log, SHOWN_LOG));
      failure = "the build of " + source.name + " failed (" + howItEnded(built) + ")" +
                (shown.empty() ? ", and wrote nothing" : "; it wrote:\n" + shown);
      return BuildStep::failed;
    }
  }
  if (!platform::canStart(run)) {
    failure = "the build of " + source.name + " left no executable run";
    return BuildStep::failed;
  }
  return BuildStep::built;
}

}  // namespace judge
