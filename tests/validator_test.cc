// The test format, on small tests: what it accepts, and the line, column and
// words of the first fault in what it does not.
#include <gtest/gtest.h>

#include "problem/test_format.h"

using problem::checkAnswer;
using problem::checkTest;
using problem::LineEnds;

namespace {

// A test in the kit's own style, 3 vertices: the path 1-2-3, colours 1 1 2.
const std::string PATH3 = "3\r\n0 1 0 \r\n1 0 1 \r\n0 1 0 \r\n\r\n1 1 2 \r\n";

// Drops every CR, not just those before an LF: "3\r\n" becomes "3\n". The inputs here have CR in
// line ends alone, so the result is the same test in the other style.
std::string withLf(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(TestFormat, AcceptsWhatTestgenWritesInEitherLineEndStyle) {
  const struct {
    std::string test;
    int vertices;
    int edges;
    // Edges whose ends differ in colour. In PATH3, edge 1-2 joins colours 1 and 1 and edge 2-3
    // joins 1 and 2, so two edges give one.
    int bichromatic;
  } cases[] = {
      {"0\r\n\r\n\r\n", 0, 0, 0},
      {"1\r\n0 \r\n\r\n3 \r\n", 1, 0, 0},
      {PATH3, 3, 2, 1},
      {"2\r\n0 1 \r\n1 0 \r\n\r\n2 3 \r\n", 2, 1, 1},
  };
  for (const auto& c : cases) {
    // Both styles must give the same counts, as line ends carry no meaning of their own.
    for (const std::string& test : {c.test, withLf(c.test)}) {
      SCOPED_TRACE(test);
      const auto checked = checkTest(test);
      // Stops the test on a fault, since the counts of a rejected test would say nothing.
      ASSERT_TRUE(checked.valid) << describe(checked.fault);
      EXPECT_EQ(c.vertices, checked.vertices);
      EXPECT_EQ(c.edges, checked.edges);
      EXPECT_EQ(c.bichromatic, checked.bichromaticEdges);
    }
  }
}

TEST(TestFormat, NamesTheFirstFault) {
  const struct {
    const char* what;
    std::string test;
    std::string fault;
  } cases[] = {
      {"empty", "",
       "line 1, column 1: expected the number of vertices (0 to 100), found the end of "
       "the file"},
      {"a sign", "+3\r\n",
       "line 1, column 1: expected the number of vertices (0 to 100), found '+'"},
      {"a leading zero", "03\r\n",
       "line 1, column 1: the number of vertices (0 to 100) has a leading zero"},
      {"above 100", "101\r\n", "line 1, column 1: the number of vertices is 101, more than 100"},
      {"a space after the size", "3 \r\n",
       "line 1, column 2: expected a line end (CR LF or LF), found a space"},
      {"a lone CR", "3\r0", "line 1, column 2: expected a line end (CR LF or LF), found CR"},
      {"mixed line ends", "3\r\n0 1 0 \n",
       "line 2, column 7: expected CR LF, as the first line ends, found LF"},
      {"a missing space after a cell", "3\r\n0 1 0\r\n",
       "line 2, column 6: expected a space after the cell, found CR"},
      {"two spaces", "3\r\n0  1 0 \r\n",
       "line 2, column 3: expected a cell, 0 or 1, found a space"},
      {"a cell of 2", "3\r\n0 2 0 \r\n", "line 2, column 3: expected a cell, 0 or 1, found '2'"},
      {"a loop", "3\r\n0 1 0 \r\n1 1 1 \r\n", "line 3, column 3: vertex 2 has an edge to itself"},
      {"not symmetric", "3\r\n0 1 0 \r\n0 0 1 \r\n",
       "line 3, column 1: the matrix is not symmetric: row 2, column 1 is 0 but row 1, column 2 is "
       "1"},
      {"a row too long", "1\r\n0 0 \r\n",
       "line 2, column 3: expected a line end (CR LF), found '0'"},
      {"no empty line", "1\r\n0 \r\n3 \r\n",
       "line 3, column 1: expected a line end (CR LF), found '3'"},
      {"a colour of 4", "1\r\n0 \r\n\r\n4 \r\n",
       "line 4, column 1: expected a colour, 1, 2 or 3, found '4'"},
      {"a colour of 0", "1\r\n0 \r\n\r\n0 \r\n",
       "line 4, column 1: expected a colour, 1, 2 or 3, found '0'"},
      {"too few colours", "2\r\n0 0 \r\n0 0 \r\n\r\n1 \r\n",
       "line 5, column 3: expected a colour, 1, 2 or 3, found CR"},
      {"no line end at the end", "1\r\n0 \r\n\r\n1 ",
       "line 4, column 3: expected a line end (CR LF), found the end of the file"},
      {"an extra line", PATH3 + "\r\n",
       "line 7, column 1: expected the end of the file after the colour line, found CR"},
      {"trailing junk", PATH3 + "x",
       "line 7, column 1: expected the end of the file after the colour line, found 'x'"},
      {"a byte above 127", "3\r\n0 \xff",
       "line 2, column 3: expected a cell, 0 or 1, found byte 0xFF"},
  };
  for (const auto& c : cases) {
    // Some inputs break off right after their fault, such as "3\r0", so the checker has to report
    // the fault it meets first and not the missing rest.
    const auto checked = checkTest(c.test);
    EXPECT_FALSE(checked.valid) << c.what;
    EXPECT_EQ(c.fault, describe(checked.fault)) << c.what;
  }
}

TEST(TestFormat, HeldToLfAloneItRejectsEveryCr) {
  // The first literal is wrapped in std::string because the elements of a braced list in a
  // range-for must share one type.
  for (const std::string& test : {std::string("0\n\n\n"), withLf(PATH3)}) {
    const auto checked = checkTest(test, LineEnds::lfOnly);
    EXPECT_TRUE(checked.valid) << describe(checked.fault);
  }
  // The CR stands on the last line alone, so a checker that judged the style by the first line
  // would miss it. "1 1 2 " takes six columns, which puts the CR in column 7.
  const std::string lastLineCrLf = "3\n0 1 0 \n1 0 1 \n0 1 0 \n\n1 1 2 \r\n";
  // The message about LF alone belongs to places where a line end is due. A CR in place of the
  // space after a cell, or after the end of the file, gets the ordinary message for that place.
  const struct {
    const char* what;
    std::string test;
    std::string fault;
  } cases[] = {
      {"CR LF throughout", PATH3,
       "line 1, column 2: expected LF alone (a package's tests have no CR), found CR"},
      {"CR LF on the colour line alone", lastLineCrLf,
       "line 6, column 7: expected LF alone (a package's tests have no CR), found CR"},
      {"no vertices, CR LF", "0\r\n\r\n\r\n",
       "line 1, column 2: expected LF alone (a package's tests have no CR), found CR"},
      {"a CR for a space", "2\n0 1\r1 0 \n",
       "line 2, column 4: expected a space after the cell, found CR"},
      {"a CR after the end", withLf(PATH3) + "\r",
       "line 7, column 1: expected the end of the file after the colour line, found CR"},
  };
  for (const auto& c : cases) {
    const auto checked = checkTest(c.test, LineEnds::lfOnly);
    EXPECT_FALSE(checked.valid) << c.what;
    EXPECT_EQ(c.fault, describe(checked.fault)) << c.what;
  }
}

// Unlike a test, an answer is checked here for its value or its rejection, not for the words of
// the fault.
TEST(TestFormat, AnswersAreOneNumberAndALineEnd) {
  EXPECT_EQ(17, checkAnswer("17\r\n").value);
  EXPECT_EQ(0, checkAnswer("0\n").value);
  // A zero is a number by itself but not in front of other digits. Five digits are more than an
  // answer can need: 100 vertices have at most 100 * 99 / 2 = 4950 edges.
  for (const std::string bad : {"", "17", "017\n", "-1\n", "17 \n", "17\n\n", "x\n", "12345\n"}) {
    EXPECT_FALSE(checkAnswer(bad).valid) << bad;
  }
}

}  // namespace
