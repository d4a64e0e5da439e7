// Judging side by side, in order: workers take the indexes 0, 1, 2... in
// order, each as soon as it is free, and the calling thread receives every
// result in the order of its index, each as soon as it and all before it
// are done, while later ones may still run. It alone writes to the
// terminal, so rows and the line of progress never mix: it is told of every
// result, and, where asked, every tick while it waits, with what is done
// and what is running then. A result that stops the run (an interrupt, a
// program that cannot start) lets no worker take another index; it is not
// shown, nor anything after it, and run() says where the run stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace judge {

// Where the run stands when the calling thread is told of it.
struct SchedulerState {
  std::size_t done = 0;              // results made, in any order
  std::vector<std::size_t> running;  // the indexes being worked on, ascending
};

template <typename Result>
class OrderedScheduler {
 public:
  // work(index, slot) makes the result of an index on the worker of that
  // slot (0 to jobs - 1: a slot is one worker's alone); stops(result) says
  // whether it stops the run.
  using Work = std::function<Result(std::size_t index, std::size_t slot)>;
  using Stops = std::function<bool(const Result&)>;
  using Shown = std::function<void(std::size_t index, const Result&, const SchedulerState&)>;
  using Tick = std::function<void(const SchedulerState&)>;

  // tick, when given, is called every `every` while the next result is
  // awaited. The results shown, in order; and the result that stopped the
  // run, if one did.
  struct Ran {
    std::vector<Result> shown;
    std::optional<Result> stoppedBy;
  };
  static Ran run(
      std::size_t count, int jobs, const Work& work, const Stops& stops, const Shown& shown,
      const Tick& tick = nullptr,
      std::chrono::steady_clock::duration every = std::chrono::steady_clock::duration(0)) {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::optional<Result>> results(count);
    std::vector<char> running(count, 0);
    std::size_t made = 0, next = 0;
    std::optional<Result> stoppedBy;
    const auto state = [&] {
      SchedulerState now{made, {}};
      for (std::size_t i = 0; i < count; ++i) {
        if (running[i]) now.running.push_back(i);
      }
      return now;
    };
    const auto worker = [&](std::size_t slot) {
      for (;;) {
        std::size_t index;
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (stoppedBy || next == count) return;
          index = next++;
          running[index] = 1;
        }
        Result result = work(index, slot);
        std::lock_guard<std::mutex> lock(mutex);
        running[index] = 0;
        ++made;
        if (!stops(result)) {
          results[index] = std::move(result);
        } else if (!stoppedBy) {
          stoppedBy = std::move(result);
        }
        done.notify_all();
      }
    };
    std::vector<std::thread> workers;
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(jobs) && slot < count; ++slot) {
      workers.emplace_back(worker, slot);
    }
    Ran ran;
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (ran.shown.size() < count) {
        const std::size_t awaited = ran.shown.size();
        const auto ready = [&] { return stoppedBy || results[awaited].has_value(); };
        if (tick) {
          if (!done.wait_for(lock, every, ready)) {
            const SchedulerState now = state();
            lock.unlock();
            tick(now);
            lock.lock();
            continue;
          }
        } else {
          done.wait(lock, ready);
        }
        // A stop shows nothing past it, even results already made.
        if (!results[awaited]) break;
        ran.shown.push_back(*results[awaited]);
        const SchedulerState now = state();
        lock.unlock();
        shown(awaited, ran.shown.back(), now);
        lock.lock();
      }
    }
    for (std::thread& thread : workers) thread.join();
    ran.stoppedBy = std::move(stoppedBy);
    return ran;
  }
};

}  // namespace judge
