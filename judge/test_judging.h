// One test judged, from its files under the judge's work folder to its
// row: the solution run on it under its limits, then the checker, as a
// contest system runs them. The solution runs in a box whose one writable
// folder is a tmpfs of its own, fresh for each test, at its slot's path
// (one per job); unboxed, it is the slot's folder itself, emptied before
// each test it may have written in. The judge's own files of the test
// (standard output and error, the checker's result) lie beside it in the
// slot's files folder, emptied after each test, where the box cannot reach
// and which no write of the solution's can fill.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "judge/checker_protocol.h"
#include "judge/options.h"
#include "judge/report.h"
#include "judge/solution_run.h"
#include "judge/test_listing.h"
#include "platform/child_process.h"
#include "platform/judge_machine.h"
#include "platform/kept_folder.h"

namespace judge {

// What the judging needs to know of its programs, found before any test.
struct JudgedPrograms {
  std::vector<std::string> solution;    // the program and its arguments, files made absolute
  std::vector<std::string> shownPaths;  // the arguments that name files, shown in the box
  std::string checker;
  CheckerProtocol protocol = CheckerProtocol::native;
};

// How one test's judging ended.
struct JudgedTest {
  enum class Ending { row, interrupted, solutionNotStarted } ending = Ending::row;
  TestRow row;
  // The runner ran the solution, so the row tells how it was kept; a row of
  // the judge's own failure before or at the start does not.
  bool solutionRan = false;
  int startError = 0;  // with solutionNotStarted, the errno that came back
  bool kept = true;    // every file asked to be kept (--keep) was
};

class TestJudging {
 public:
  TestJudging(platform::JudgeMachine& machine, const Options& options,
              platform::ProcessRunner& runner, const std::string& folder, const std::string& work,
              const JudgedPrograms& programs, const platform::ChildLimits& limits,
              platform::KeptFolder* kept)
      : machine_(machine),
        options_(options),
        runner_(runner),
        folder_(folder),
        work_(work),
        programs_(programs),
        limits_(limits),
        kept_(kept),
        folders_(static_cast<std::size_t>(std::max(options.jobs, 1))) {}

  // Judges the test on the slot's folders (slot below the jobs), keeps its
  // files where asked, and removes them, so that tests judged side by side
  // also remove their files side by side. A slot judges one test at a time.
  JudgedTest judge(const TestFile& test, std::size_t slot) const;

 private:
  JudgedTest run(const TestFile& test, std::size_t slot) const;
  bool keep(const TestFile& test, std::size_t slot, TestRow& row) const;
  std::string filesFolder(std::size_t slot) const;

  platform::JudgeMachine& machine_;
  const Options& options_;
  platform::ProcessRunner& runner_;
  const std::string folder_;
  const std::string work_;
  const JudgedPrograms& programs_;
  const platform::ChildLimits limits_;
  platform::KeptFolder* const kept_;
  // Each slot's, touched only by the one test it judges at a time.
  mutable std::vector<SlotFolders> folders_;
};

}  // namespace judge
