/*
 * Copies what a test's run left into the user's kept folder, file by file through a table of
 * names, then the checker's feedback folder one level deep. A missing file is passed over, while
 * the first copy or folder that fails ends the work with failure set.
 */
#include "judge/kept_files.h"

#include "platform/work_files.h"

namespace judge {
namespace {

struct KeptFile {
  const char* name;  // in the test's folder of the judge
  const char* kept;  // in DIR/x_N/
};

constexpr KeptFile KEPT_FILES[] = {
    {"output.txt", "output.txt"},        {"stdout.txt", "stdout.txt"},
    {"stderr.txt", "stderr.txt"},        {"result.txt", "checker-result.txt"},
    {"score.txt", "checker-stdout.txt"}, {"checker.txt", "checker-stderr.txt"},
};

// Links are not followed, so a link left under one of the expected names is skipped, not copied as
// the file it points to.
bool isFile(platform::JudgeMachine& machine, const std::string& path) {
  return machine.pathKind(path, platform::Links::notFollowed) == platform::PathKind::regularFile;
}

}  // namespace

bool keepTestFiles(platform::JudgeMachine& machine, platform::KeptFolder& kept,
                   const std::string& folder, const std::string& test, std::string& failure) {
  // Made before any copy, so a test that left nothing still gets its folder.
  if (!kept.makeFolder(test, failure)) return false;
  for (const KeptFile& file : KEPT_FILES) {
    const std::string from = folder + "/" + file.name;
    if (isFile(machine, from) && !kept.copyIn(from, test + "/" + file.kept, failure)) return false;
  }
  const std::string feedback = folder + "/feedback";
  if (machine.pathKind(feedback, platform::Links::notFollowed) != platform::PathKind::folder)
    return true;
  const auto names = machine.folderEntries(feedback, failure);
  if (!names || !kept.makeFolder(test + "/feedback", failure)) return false;
  for (const std::string& name : *names) {
    const std::string from = feedback + "/" + name;
    if (isFile(machine, from) && !kept.copyIn(from, test + "/feedback/" + name, failure))
      return false;
  }
  return true;
}

}  // namespace judge
