// The pictures of tests, read back as XML: one circle per vertex, one line
// per edge in the group its colours put it in, the caption's numbers, and
// nothing that reaches outside the file. The judge's report page too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "tests/support/process.h"

using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

const std::string VISUALISE = VISUALISE_PATH;
const std::string TESTGEN = TESTGEN_PATH;
const std::string JUDGE = JUDGE_PATH;
const std::string SOLUTION = SOLUTION_PATH;
const std::string CHECKER = CHECKER_PATH;
const std::string XMLLINT = "/usr/bin/xmllint";

class VisualiserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(XMLLINT.c_str(), X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  }
  // What an XPath expression gives on a file, through xmllint.
  std::string xpath(const std::string& file, const std::string& expression, bool html = false) {
    std::vector<std::string> arguments = {"--xpath", expression, file};
    if (html) arguments.insert(arguments.begin(), "--html");
    std::string value = run(XMLLINT, arguments).out;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::string count(const std::string& file, const std::string& what, bool html = false) {
    return xpath(file, "count(" + what + ")", html);
  }
  TempDir dir;
};

// Structure without the namespace prefix: //svg:circle in XPath 1.0 terms.
std::string element(const std::string& name) {
  return "*[local-name()='" + name + "']";
}

TEST_F(VisualiserTest, DrawsEveryVertexAndEdgeWithTheRightCounts) {
  const struct {
    const char* what;
    std::string test;
    std::string answer;
    int vertices, bichromatic, monochromatic;
    std::string caption;
  } cases[] = {
      {"no vertices", "0\r\n\r\n\r\n", "0\r\n", 0, 0, 0,
       "t.tst: 0 vertices, 0 edges, 0 with ends of different colours"},
      {"one vertex", "1\r\n0 \r\n\r\n2 \r\n", "0\r\n", 1, 0, 0,
       "t.tst: 1 vertex, 0 edges, 0 with ends of different colours"},
      {"a path, colours 1 1 2", "3\n0 1 0 \n1 0 1 \n0 1 0 \n\n1 1 2 \n", "1\n", 3, 1, 1,
       "t.tst: 3 vertices, 2 edges, 1 with ends of different colours"},
      {"a triangle of three colours", "3\n0 1 1 \n1 0 1 \n1 1 0 \n\n1 2 3 \n", "3\n", 3, 3, 0,
       "t.tst: 3 vertices, 3 edges, 3 with ends of different colours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("t.tst", c.test);
    dir.write("t.ans", c.answer);
    RunOptions options;
    options.standardOutputFile = dir.file("t.svg");
    RunResult r = run(VISUALISE, {dir.file("t.tst"), dir.file("t.ans")}, options);
    ASSERT_EQ(0, r.exitStatus) << r.err;
    const std::string svg = dir.file("t.svg");
    EXPECT_EQ(0, run(XMLLINT, {"--noout", svg}).exitStatus) << "not well-formed XML";
    EXPECT_EQ(std::to_string(c.vertices), count(svg, "//" + element("circle")));
    EXPECT_EQ(std::to_string(c.vertices),
              count(svg, "//" + element("g") + "[@class='vertices']/" + element("circle")));
    EXPECT_EQ(std::to_string(c.bichromatic),
              count(svg, "//" + element("g") + "[@class='bichromatic']/" + element("line")));
    EXPECT_EQ(std::to_string(c.monochromatic),
              count(svg, "//" + element("g") + "[@class='monochromatic']/" + element("line")));
    EXPECT_EQ(std::to_string(c.bichromatic + c.monochromatic), count(svg, "//" + element("line")));
    const std::string captions =
        xpath(svg, "string(//" + element("text") + "[@class='caption'][1])");
    EXPECT_EQ(c.caption, captions);
    EXPECT_EQ("answer " + std::to_string(c.bichromatic) + ": agrees",
              xpath(svg, "string(//" + element("text") + "[@class='caption'][2])"));
  }
  dir.write("wrong.ans", "7\r\n");
  RunOptions options;
  options.standardOutputFile = dir.file("t.svg");
  ASSERT_EQ(0, run(VISUALISE, {dir.file("t.tst"), dir.file("wrong.ans")}, options).exitStatus);
  EXPECT_EQ("answer 7: does NOT agree",
            xpath(dir.file("t.svg"), "string(//" + element("text") + "[@class='caption'][2])"));
}

TEST_F(VisualiserTest, ATestTheValidatorRejectsGetsAReasonNotAPicture) {
  dir.write("bad.tst", "3\r\n0 1 0 \r\n0 0 1 \r\n");
  RunResult r = run(VISUALISE, {dir.file("bad.tst")});
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("visualise: " + dir.file("bad.tst") +
                " is not a test: line 3, column 1: the matrix is not symmetric: row 2, column 1 "
                "is 0 but row 1, column 2 is 1\n",
            r.err);
  EXPECT_EQ(2, run(VISUALISE, {dir.file("absent.tst")}).exitStatus);
}

// The largest test: small, self-contained, with a name that could break XML.
TEST_F(VisualiserTest, TheLargestPictureIsSmallAndSelfContained) {
  RunOptions generate;
  generate.workingDirectory = dir.path();
  generate.standardInput = "100\n";
  ASSERT_EQ(0, run(TESTGEN, {}, generate).exitStatus);
  ::rename(dir.file("x_1.tst").c_str(), dir.file("a&b<\x01>.tst").c_str());
  RunOptions options;
  options.standardOutputFile = dir.file("big.svg");
  ASSERT_EQ(0, run(VISUALISE, {dir.file("a&b<\x01>.tst")}, options).exitStatus);
  const std::string svg = dir.read("big.svg");
  EXPECT_LT(svg.size(), 1u << 20);
  EXPECT_EQ(0, run(XMLLINT, {"--noout", dir.file("big.svg")}).exitStatus);
  EXPECT_EQ("100", count(dir.file("big.svg"), "//" + element("circle")));
  for (const char* outside : {"<script", "href", "url(", "@import", "<image", "<foreignObject"}) {
    EXPECT_EQ(std::string::npos, svg.find(outside)) << outside;
  }
  EXPECT_NE(std::string::npos, svg.find("a&amp;b&lt;?&gt;.tst"));
}

TEST_F(VisualiserTest, TheJudgesReportIsOnePageWithEveryRowAndPicture) {
  ::mkdir(dir.file("tests").c_str(), 0755);
  RunOptions generate;
  generate.workingDirectory = dir.file("tests");
  generate.standardInput = "20\n3\n";
  ASSERT_EQ(0, run(TESTGEN, {}, generate).exitStatus);
  dir.write("tests/x_2.ans", "99\r\n");  // one wrong answer file: a WA row
  RunResult r = run(JUDGE, {"--checker", CHECKER, "--html", dir.file("report.html"),
                            dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(1, r.exitStatus) << r.err;
  const std::string page = dir.file("report.html");
  const std::string html = dir.read("report.html");
  EXPECT_EQ(0, run(XMLLINT, {"--html", "--noout", page}).exitStatus);
  EXPECT_EQ("9", count(page, "//tbody/tr", true));
  EXPECT_EQ("9", count(page, "//img[@class='thumbnail']", true));
  EXPECT_EQ("1", count(page, "//tr[@class='rejected']", true));
  EXPECT_EQ("WA", xpath(page, "string(//tbody/tr[2]//span[@class='verdict'])", true));
  EXPECT_NE(std::string::npos, html.find("9 tests: 8 ok, 1 WA - NOT accepted"));
  EXPECT_EQ(std::string::npos, html.find("<script"));
  // Nothing outside the page: every source and link is inside it.
  const std::regex reference("(src|href)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), reference);
       it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[2];
    EXPECT_TRUE(target.rfind("data:image/svg+xml;base64,", 0) == 0 || target.rfind("#", 0) == 0)
        << target.substr(0, 60);
  }
}

}  // namespace
