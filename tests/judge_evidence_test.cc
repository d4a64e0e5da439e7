// What the judge shows of a solution's run, end to end with the real judge:
// every row not accepted tells where the output parts from the answer and
// what the solution said on standard error, safely, at the terminal, in
// JSON and in HTML; --keep leaves each test's files in a folder of the
// user's, and refuses one it could be made to write through; the report
// page names its folder, the kit and the time, and opens each picture
// beside the verdict and the solution's answer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/test_set.h"
#include "tests/support/verdicts.h"

using testing_support::keepFirstTests;
using testing_support::readFile;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::verdicts;

namespace {

namespace fs = std::filesystem;

const std::string JUDGE = JUDGE_PATH;
const std::string TESTGEN = TESTGEN_PATH;
const std::string SOLUTION = SOLUTION_PATH;
const std::string FIXTURE = FIXTURE_SOLUTION_PATH;
const std::string CHECKER = CHECKER_PATH;
const std::string CHECKER_ICPC = CHECKER_ICPC_PATH;
const std::string CHECKER_CMS = CHECKER_CMS_PATH;

// The script of a native checker that rejects every output, whatever it
// holds.
const char REJECTING_CHECKER[] =
    "printf '.Result Number = 1\\r\\n.Result Description = WA\\r\\n"
    ".Check Comments = sets differ\\r\\n' > \"$4\"\n";

// The comment of each row of the judge's table: what follows the figures.
std::vector<std::string> comments(const std::string& out) {
  std::vector<std::string> found;
  const std::regex row("^x_[0-9]+ +[A-Za-z]+[-0-9]* +[0-9.]+ s +[0-9.]+ MiB(  (.*))?$");
  std::smatch match;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, row)) found.push_back(match[2]);
  }
  return found;
}

// The names in a folder and its folders, sorted, as paths under it.
std::vector<std::string> filesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string fromBase64(const std::string& text) {
  static const std::string DIGITS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t digit = DIGITS.find(c);
    if (digit == std::string::npos) break;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return bytes;
}

class JudgeEvidenceTest : public ::testing::Test {
 protected:
  // The first test of a generated set, its answer the first word of the
  // answer file.
  void generateOne() {
    ::mkdir(dir.file("tests").c_str(), 0755);
    RunOptions options;
    options.workingDirectory = dir.file("tests");
    options.standardInput = "4\n";
    ASSERT_EQ(0, run(TESTGEN, {}, options).exitStatus);
    keepFirstTests(dir.file("tests"), 1);
    const std::string answer = dir.read("tests/x_1.ans");
    jury = answer.substr(0, answer.find('\r'));
  }

  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  TempDir dir;
  std::string jury;
};

// Where the output parts from the answer is the first token that differs,
// with both sides, and the bytes when every token agrees and the checker
// still rejects them; the words shown are never two that agree. The
// solution's standard error follows, once; nothing it wrote reaches the
// terminal as a control byte.
TEST_F(JudgeEvidenceTest, ARowNotAcceptedShowsWhereTheOutputDiffersAndWhatTheSolutionSaid) {
  generateOne();
  dir.write("tests/x_1.ans", "7 2\r\n");
  const std::string checker = script("checker.sh", REJECTING_CHECKER);
  const struct {
    const char* what;
    std::string solution;  // the body of its script
    std::string comment;
    std::string inJson;
  } cases[] = {
      {"a later token", "echo 7 1\n", "sets differ; token 2: output 1, answer 2",
       "\"output_word\": \"1\", \"answer_word\": \"2\", \"differs_at_token\": 2"},
      {"every token agrees", "echo 7 2\n", "sets differ; tokens as the answer's; output \"7 2\\n\"",
       "\"differs_at_token\": null, \"output_bytes\": \"7 2\\\\n\", \"stderr\": null"},
      {"an output too short", "echo 7\n", "sets differ; token 2: output ends, answer 2",
       "\"output_word\": null, \"answer_word\": \"2\""},
      {"nothing", "true\n", "sets differ; output empty, answer 7", "\"output_word\": null"},
      {"control bytes", "printf '\\033[31m\\000x\\n'; printf '\\033[2Jboom\\nline 2\\n' >&2\n",
       "sets differ; output ?[31m?x, answer 7; stderr:  [2Jboom line 2",
       "\"output_bytes\": \"\\\\x1b[31m\\\\x00x\\\\n\", \"stderr\": \" [2Jboom line 2\""},
      {"a run-time error", "echo 7 1; echo oops >&2; exit 3\n",
       "exit status 3: oops; token 2: output 1, answer 2", "\"stderr\": \"oops\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string solution = script("solution.sh", c.solution);
    RunResult result = run(JUDGE, {"--checker", checker, "--json", dir.file("rows.json"), "--html",
                                   dir.file("rows.html"), dir.file("tests"), "--", solution});
    EXPECT_EQ(1, result.exitStatus) << result.err;
    EXPECT_EQ(std::vector<std::string>{c.comment}, comments(result.out)) << result.out;
    EXPECT_EQ(std::string::npos, result.out.find('\x1b'));
    EXPECT_NE(std::string::npos, dir.read("rows.json").find(c.inJson)) << dir.read("rows.json");
    EXPECT_EQ(std::string::npos, dir.read("rows.html").find('\x1b'));
  }
}

// DIR/x_N/ holds what the test's run left, whatever protocol the checker
// speaks: the solution's output and standard error, the checker's result
// and its standard error. The row tells the rest.
TEST_F(JudgeEvidenceTest, KeepsWhatEachRunLeftInAFolderOfItsOwn) {
  generateOne();
  const std::string solution = script("noisy.sh", "echo -1\necho 'debug: n = 4' >&2\n");
  // The native checker's comment is its result's, empty here; the others'
  // message is the whole verdict line, its label shown once.
  const struct {
    std::string checker;
    std::string words;
    std::vector<std::string> files;
    std::string resultFile, result;
  } cases[] = {
      {CHECKER,
       "",
       {"x_1", "x_1/checker-result.txt", "x_1/checker-stderr.txt", "x_1/output.txt",
        "x_1/stderr.txt"},
       "x_1/checker-result.txt",
       ".Result Number = 1\r\n"},
      {CHECKER_ICPC,
       "Неверный ответ; ",
       {"x_1", "x_1/checker-stderr.txt", "x_1/feedback", "x_1/feedback/judgemessage.txt",
        "x_1/output.txt", "x_1/stderr.txt"},
       "x_1/feedback/judgemessage.txt",
       "WA Неверный ответ\n"},
      {CHECKER_CMS,
       "Неверный ответ; ",
       {"x_1", "x_1/checker-stderr.txt", "x_1/checker-stdout.txt", "x_1/output.txt",
        "x_1/stderr.txt"},
       "x_1/checker-stdout.txt",
       "0.0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checker);
    const std::string kept = dir.file("kept");
    fs::remove_all(kept);
    RunResult result =
        run(JUDGE, {"--checker", c.checker, "--keep", kept, dir.file("tests"), "--", solution});
    EXPECT_EQ(1, result.exitStatus) << result.out << result.err;
    EXPECT_EQ(
        std::vector<std::string>{c.words + "output -1, answer " + jury + "; stderr: debug: n = 4"},
        comments(result.out))
        << result.out;
    ASSERT_TRUE(fs::is_directory(kept)) << result.err;
    EXPECT_EQ(c.files, filesUnder(kept));
    EXPECT_EQ("-1\n", readFile(kept + "/x_1/output.txt"));
    EXPECT_EQ("debug: n = 4\n", readFile(kept + "/x_1/stderr.txt"));
    EXPECT_EQ(0u, readFile(kept + "/" + c.resultFile).find(c.result));
  }
}

// A folder that is there must be an empty folder of the user's own, never
// a link: the judge says so before any test is judged, and writes nothing
// anywhere.
TEST_F(JudgeEvidenceTest, RefusesAKeepFolderItCouldBeMadeToWriteThrough) {
  generateOne();
  ::mkdir(dir.file("full").c_str(), 0755);
  dir.write("full/notes", "mine\n");
  ::mkdir(dir.file("elsewhere").c_str(), 0755);
  ASSERT_EQ(0, ::symlink(dir.file("elsewhere").c_str(), dir.file("link").c_str()));
  dir.write("file", "");
  ::mkdir(dir.file("theirs").c_str(), 0755);
  struct Case {
    std::string keep;
    std::string why;
  };
  std::vector<Case> cases = {
      {dir.file("full"), "it is not empty"},
      {dir.file("link"), "it is a symbolic link"},
      {dir.file("file"), "it is not a folder"},
      {dir.file("missing/kept"), "No such file or directory"},
  };
  // Only root can give a folder away.
  if (::geteuid() == 0 && ::chown(dir.file("theirs").c_str(), 65534, 65534) == 0)
    cases.push_back({dir.file("theirs"), "it is not yours (its owner is user 65534)"});
  for (const Case& c : cases) {
    const std::string pidFile = dir.file("child.pid");
    RunResult result = run(JUDGE, {"--no-box", "--checker", CHECKER, "--keep", c.keep,
                                   dir.file("tests"), "--", FIXTURE, "loop", pidFile});
    EXPECT_EQ(2, result.exitStatus) << c.keep;
    EXPECT_EQ("judge: cannot keep the files in " + c.keep + ": " + c.why + "\n", result.err);
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(dir.exists("child.pid")) << "the solution ran";
  }
  EXPECT_EQ(std::vector<std::string>{"notes"}, filesUnder(dir.file("full")));
  EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
  EXPECT_TRUE(fs::is_empty(dir.file("theirs")));
  EXPECT_FALSE(dir.exists("missing"));
}

// A file that cannot be kept is told in its row, which keeps its verdict,
// and the judge ends with its own error; what another process put in the
// folder is never written through. Unboxed, the solution itself can plant
// a link where the test's folder is to be made.
TEST_F(JudgeEvidenceTest, AFileThatCannotBeKeptIsToldAndNoLinkIsWrittenThrough) {
  generateOne();
  ::mkdir(dir.file("elsewhere").c_str(), 0755);
  const std::string kept = dir.file("kept");
  const std::string planter = script("planter.sh", "ln -s \"$1\" \"$2/x_1\"\necho -1\n");
  RunResult result =
      run(JUDGE, {"--no-box", "--checker", CHECKER, "--keep", kept, "--json", dir.file("rows.json"),
                  dir.file("tests"), "--", planter, dir.file("elsewhere"), kept});
  EXPECT_EQ(2, result.exitStatus) << result.out;
  EXPECT_EQ(std::vector<std::string>{"WA"}, verdicts(result.out)) << result.out;
  EXPECT_EQ(std::vector<std::string>{"not kept: cannot make the folder " + kept +
                                     "/x_1: File exists; output -1, answer " + jury},
            comments(result.out))
      << result.out;
  EXPECT_EQ("judge: not every test's files could be kept in " + kept + ": the rows say why\n",
            result.err);
  EXPECT_NE(std::string::npos, dir.read("rows.json").find("\"verdict\": \"WA\""));
  EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
}

// The page says which folder was judged even when it was named relative to
// the current one, which kit judged it and when; the picture opens beside
// the row's verdict and what the solution answered, and the picture itself
// no longer holds the jury's answer as if it were the row's.
TEST_F(JudgeEvidenceTest, TheReportNamesItsFolderAndOpensEachPictureOnWhatTheSolutionDid) {
  generateOne();
  RunOptions options;
  options.workingDirectory = dir.path();
  RunResult result =
      run(JUDGE, {"--checker", CHECKER, "--html", "report.html", "tests", "--", FIXTURE, "wrong"},
          options);
  EXPECT_EQ(1, result.exitStatus) << result.err;
  const std::string html = dir.read("report.html");
  EXPECT_NE(std::string::npos, html.find("on the tests of <code>" + dir.file("tests") + "</code>"))
      << html.substr(0, 2000);
  EXPECT_TRUE(std::regex_search(
      html, std::regex("<p class=\"generated\">Judged by judge [0-9]+\\.[0-9]+\\.[0-9]+ on "
                       "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} UTC</p>")));
  EXPECT_NE(std::string::npos,
            html.find("<div class=\"opened\"><p>x_1 <span class=\"verdict\">WA</span></p><p>the "
                      "solution answered <code>-1</code>; the jury's answer <code>" +
                      jury + "</code></p><p>output -1, answer " + jury + "</p></div>"));
  std::smatch picture;
  ASSERT_TRUE(std::regex_search(html, picture, std::regex("base64,([A-Za-z0-9+/=]+)")));
  const std::string svg = fromBase64(picture[1]);
  EXPECT_NE(std::string::npos, svg.find("x_1.tst: ")) << svg.substr(0, 200);
  EXPECT_EQ(std::string::npos, svg.find("answer " + jury)) << svg;
}

}  // namespace
