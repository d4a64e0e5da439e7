// The ordered scheduler alone, with no process and no file: workers take
// indexes in order, results come out in order whatever order they finish
// in, and a stop ends the taking of indexes and what is shown.
#include "judge/ordered_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using judge::OrderedScheduler;
using judge::SchedulerState;
using namespace std::chrono_literals;

struct Result {
  std::size_t index = 0;
  bool stop = false;
};
using Scheduler = OrderedScheduler<Result>;

// Later indexes finish first: each of the first three waits until the one
// after it is done.
TEST(OrderedScheduler, ShowsResultsInOrderWhateverOrderTheyFinishIn) {
  for (const int jobs : {1, 2, 4, 8}) {
    std::atomic<int> finished[6] = {};
    std::mutex mutex;
    std::vector<std::size_t> taken, shown;
    const Scheduler::Ran ran = Scheduler::run(
        6, jobs,
        [&](std::size_t index, std::size_t slot) {
          EXPECT_LT(slot, static_cast<std::size_t>(jobs));
          {
            std::lock_guard<std::mutex> lock(mutex);
            taken.push_back(index);
          }
          if (jobs >= 4 && index < 3) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!finished[index + 1] && std::chrono::steady_clock::now() < deadline) {
              std::this_thread::sleep_for(1ms);
            }
          }
          finished[index] = 1;
          return Result{index, false};
        },
        [](const Result& result) { return result.stop; },
        [&](std::size_t index, const Result& result, const SchedulerState& state) {
          EXPECT_EQ(index, result.index);
          EXPECT_LE(index + 1, state.done);
          shown.push_back(index);
        });
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3, 4, 5}), shown) << jobs << " jobs";
    EXPECT_EQ(6u, ran.shown.size());
    EXPECT_FALSE(ran.stoppedBy);
    if (jobs == 1) {
      EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3, 4, 5}), taken) << "one worker takes in order";
    }
  }
}

// A stop lets no worker take another index and shows nothing from its
// index on, even results already made after it.
TEST(OrderedScheduler, AStopEndsTheTakingAndTheShowing) {
  std::atomic<std::size_t> mostTaken{0};
  const Scheduler::Ran ran = Scheduler::run(
      10, 2,
      [&](std::size_t index, std::size_t) {
        mostTaken = std::max<std::size_t>(mostTaken, index);
        return Result{index, index == 3};
      },
      [](const Result& result) { return result.stop; },
      [](std::size_t, const Result&, const SchedulerState&) {});
  ASSERT_TRUE(ran.stoppedBy);
  EXPECT_EQ(3u, ran.stoppedBy->index);
  EXPECT_EQ(3u, ran.shown.size());
  EXPECT_GE(5u, mostTaken.load()) << "indexes were taken after the stop";
}

// While a result is awaited the caller is ticked, with what runs then.
TEST(OrderedScheduler, TicksWhileAResultIsAwaited) {
  std::atomic<bool> release{false};
  std::vector<SchedulerState> ticks;
  Scheduler::run(
      2, 2,
      [&](std::size_t index, std::size_t) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (index == 0 && !release && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(1ms);
        }
        return Result{index, false};
      },
      [](const Result& result) { return result.stop; },
      [](std::size_t, const Result&, const SchedulerState&) {},
      [&](const SchedulerState& state) {
        ticks.push_back(state);
        // Once the second is done, the first may end.
        if (state.done == 1) release = true;
      },
      5ms);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(std::vector<std::size_t>{0}, ticks.back().running)
      << "the first runs, the second is done";
  EXPECT_EQ(1u, ticks.back().done);
}

}  // namespace
