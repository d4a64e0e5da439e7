/*
 * Lists a validator's files, copies them into a folder of the judge's, runs their build there and
 * gives back the path of the run it leaves. inputValidatorSource makes a ProgramSource, which
 * buildProgram consumes in a fixed order: copy, write a build if there is neither build nor run,
 * run the build, check the run. The run path is set before the build starts, so it names a usable
 * program just when the step returned is built.
 */
#include "judge/package_programs.h"

#include "judge/program_output.h"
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

// Makes the folders on the way to a file of the copy.
bool makeFoldersFor(platform::JudgeMachine& machine, const std::string& into,
                    const std::string& relative, std::string& failure) {
  // Stops at the last slash, so the file's own name is not made a folder: "a/b/c.h" makes into/a,
  // then into/a/b. Folders left by an earlier file are skipped.
  for (std::size_t slash = relative.find('/'); slash != std::string::npos;
       slash = relative.find('/', slash + 1)) {
    const std::string folder = into + "/" + relative.substr(0, slash);
    if (machine.pathKind(folder, Links::notFollowed) == PathKind::folder) continue;
    if (!machine.makeFolder(folder, failure)) return false;
  }
  return true;
}

}  // namespace

ProgramSource inputValidatorSource(platform::JudgeMachine& machine, const InputValidator& validator,
                                   std::string& error) {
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
    const std::optional<std::vector<std::string>> names = machine.folderEntries(folder, error);
    // The list may be half filled here, so a caller has to look at error before using it.
    if (!names) return source;
    for (const std::string& name : *names) {
      const std::string path = folder + "/" + name;
      // A link to a folder fits neither branch: unfollowed it is no folder, followed it is no
      // regular file. It is left out, so links that form a cycle cannot keep the walk going.
      if (machine.pathKind(path, Links::notFollowed) == PathKind::folder) {
        pending.push_back(path);
      } else if (machine.pathKind(path, Links::followed) == PathKind::regularFile) {
        // The + 1 drops the slash: under /p/v, the file /p/v/src/a.cc is listed as src/a.cc, its
        // path in the copy.
        source.files.push_back({path.substr(validator.path.size() + 1), path});
      }
    }
  }
  return source;
}

BuildStep buildProgram(platform::JudgeMachine& machine, platform::ProcessRunner& runner,
                       const ProgramSource& source, const std::string& into, std::string& run,
                       std::string& failure) {
  if (!machine.makeFolder(into, failure)) return BuildStep::failed;
  std::vector<std::string> basenames;
  for (const ValidatorFile& file : source.files) {
    const std::string to = into + "/" + file.basename;
    // As a judge host stores a flat one: build and run executable, no other
    // file; a tree keeps each file's own execute bit.
    const bool program = source.flat ? file.basename == "build" || file.basename == "run"
                                     : machine.isExecutableFile(file.path, Links::followed);
    if (!makeFoldersFor(machine, into, file.basename, failure) ||
        !machine.copyRegularFile(file.path, to, 0, failure, nullptr, Links::followed) ||
        !machine.setFileMode(to, program ? 0755 : 0644, failure))
      return BuildStep::failed;
    // Sources in subfolders are copied too, but a written build is chosen from the top folder's
    // names alone.
    if (file.basename.find('/') == std::string::npos) basenames.push_back(file.basename);
  }
  const std::string build = into + "/build";
  run = into + "/run";
  const bool hasRun = machine.pathKind(run, Links::notFollowed) != PathKind::missing;
  bool hasBuild = machine.pathKind(build, Links::notFollowed) != PathKind::missing;
  // A run without a build is used as it came; where there is a build, it runs even if a run is
  // there already.
  if (!hasBuild && !hasRun) {
    const std::string script = validatorBuildScript(basenames);
    if (script.empty()) {
      failure =
          source.name + " has no build, no run, and no C, C++ or Python source to build it from";
      return BuildStep::failed;
    }
    if (!machine.createFile(build, script, 0755, failure)) return BuildStep::failed;
    hasBuild = true;
  }
  if (hasBuild) {
    platform::ChildCommand command;
    command.program = "/bin/sh";
    // The shell gets the build's path as $0, so no character in it needs quoting. Standard error
    // joins standard output in one log, and exec makes the exit status the build's own.
    command.arguments = {"-c", "exec 2>&1; exec \"$0\"", build};
    command.workingDirectory = into;
    const std::string log = into + ".build.log";
    command.standardOutput = log;
    command.limits.cpuSeconds = BUILD_SECONDS;
    // CPU time alone would not stop a build that sleeps, hence a wall limit too: 480 s against
    // 240.
    command.limits.wallSeconds = 2 * BUILD_SECONDS;
    command.limits.outputBytes = std::uint64_t{1} << 30;
    const platform::ChildOutcome built = runner.run(command);
    if (built.how == platform::ChildOutcome::interrupted) return BuildStep::interrupted;
    if (built.how != platform::ChildOutcome::exited || built.exitStatus != 0) {
      std::string shown = shownText(readBack(machine, log, SHOWN_LOG));
      while (!shown.empty() && shown.back() == '\n') shown.pop_back();
      failure = "the build of " + source.name + " failed (" + howItEnded(built) + ")" +
                (shown.empty() ? ", and wrote nothing" : "; it wrote:\n" + shown);
      return BuildStep::failed;
    }
  }
  // Exit status 0 does not prove that a run was made, and a package's own run may lack its execute
  // bit.
  if (!machine.canStart(run)) {
    failure = "the build of " + source.name + " left no executable run";
    return BuildStep::failed;
  }
  return BuildStep::built;
}

}  // namespace judge
