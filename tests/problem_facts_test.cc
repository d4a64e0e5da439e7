// The problem's facts hold together across the programs: testgen's largest
// test is the largest that the validator and the reference solution take,
// its file fits within what the programs read of a test, and its complete
// graph has the largest answer the validator takes.
#include "problem/problem_facts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "problem/test_format.h"
#include "solution/count_edges.h"
#include "testgen/graph.h"
#include "testgen/random_source.h"

namespace {

using problem::MAX_ANSWER;
using problem::MAX_VERTICES;

// A test of n vertices with every edge, colours 1, 2, 3 in turn.
std::string completeTest(int n) {
  std::string text = std::to_string(n) + "\r\n";
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) text += i == j ? "0 " : "1 ";
    text += "\r\n";
  }
  text += "\r\n";
  for (int i = 0; i < n; ++i) text += std::to_string(i % 3 + 1) + " ";
  return text + "\r\n";
}

TEST(ProblemFacts, TheLargestTestIsTheLargestEveryProgramTakes) {
  testgen::RandomSource random;
  auto graph = std::make_unique<testgen::Graph>();
  testgen::drawGraph(*graph, MAX_VERTICES, random);
  const std::string largest = testgen::sizeLine(*graph) + testgen::matrixLines(*graph) + "\r\n" +
                              testgen::colourLine(*graph);
  EXPECT_EQ(problem::LARGEST_TEST_BYTES, largest.size());
  EXPECT_LT(largest.size(), problem::TEST_READ_LIMIT);
  EXPECT_TRUE(problem::checkTest(largest).valid);
  EXPECT_TRUE(solution::countDifferentColourEdges(largest).valid);

  const std::string tooLarge = completeTest(MAX_VERTICES + 1);
  const problem::CheckedTest refused = problem::checkTest(tooLarge);
  EXPECT_FALSE(refused.valid);
  EXPECT_EQ("the number of vertices is " + std::to_string(MAX_VERTICES + 1) + ", more than " +
                std::to_string(MAX_VERTICES),
            refused.fault.message);
  EXPECT_FALSE(solution::countDifferentColourEdges(tooLarge).valid);
}

TEST(ProblemFacts, TheAnswerRangeIsTheEdgesOfTheLargestCompleteGraph) {
  const problem::CheckedTest complete = problem::checkTest(completeTest(MAX_VERTICES));
  ASSERT_TRUE(complete.valid) << describe(complete.fault);
  EXPECT_EQ(MAX_ANSWER, complete.edges);

  EXPECT_TRUE(problem::checkAnswer("0\r\n").valid);
  const problem::CheckedAnswer most = problem::checkAnswer(std::to_string(MAX_ANSWER) + "\r\n");
  EXPECT_TRUE(most.valid);
  EXPECT_EQ(MAX_ANSWER, most.value);
  const problem::CheckedAnswer beyond =
      problem::checkAnswer(std::to_string(MAX_ANSWER + 1) + "\r\n");
  EXPECT_FALSE(beyond.valid);
  EXPECT_EQ("line 1, column 1: the number of edges is " + std::to_string(MAX_ANSWER + 1) +
                ", more than " + std::to_string(MAX_ANSWER),
            describe(beyond.fault));
}

}  // namespace
