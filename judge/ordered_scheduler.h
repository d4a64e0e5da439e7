// Judging side by side, in order: workers take the indexes 0, 1, 2... in
// order, each as soon as it is free, and every result is shown in the
// order of its index, each as soon as it and all before it are done, while
// later ones may still run. The worker that makes the result awaited shows
// it, and those after it that are done, itself: no other thread is woken
// for it. One thread at a time shows, so rows and the line of progress
// never mix: the shower is told of every result, and, where asked, the
// calling thread is told of every tick while a result is awaited, with what
// is done and what is running then. A result that stops the run (an
// interrupt, a program that cannot start) lets no worker take another
// index; it is not shown, nor anything after it, nor an earlier result
// still being made when it came, and run() says where the run stopped.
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
    std::condition_variable over;  // told when the showing is over
    std::vector<std::optional<Result>> results(count);
    std::vector<char> running(count, 0);
    std::size_t made = 0, next = 0;
    std::optional<Result> stoppedBy;
    Ran ran;
    bool showing = false;  // a thread shows a result or a tick
    bool ended = false;    // every result shown, or the showing stopped
    const auto state = [&] {
      SchedulerState now{made, {}};
      for (std::size_t i = 0; i < count; ++i) {
        if (running[i]) now.running.push_back(i);
      }
      return now;
    };
    // Shows what is ready in order, unless another thread is showing: that
    // one looks again before it lets go. Called with the lock held.
    const auto showReady = [&](std::unique_lock<std::mutex>& lock) {
      if (showing) return;
      showing = true;
      while (!ended) {
        const std::size_t awaited = ran.shown.size();
        if (awaited == count || (!results[awaited] && stoppedBy)) {
          // A stop shows nothing past it, even results already made.
          ended = true;
          over.notify_all();
          break;
        }
        if (!results[awaited]) break;
        ran.shown.push_back(*results[awaited]);
        const SchedulerState now = state();
        lock.unlock();
        shown(awaited, ran.shown.back(), now);
        lock.lock();
      }
      showing = false;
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
        std::unique_lock<std::mutex> lock(mutex);
        running[index] = 0;
        ++made;
        if (!stops(result)) {
          results[index] = std::move(result);
        } else if (!stoppedBy) {
          stoppedBy = std::move(result);
        }
        showReady(lock);
      }
    };
    std::vector<std::thread> workers;
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(jobs) && slot < count; ++slot) {
      workers.emplace_back(worker, slot);
    }
    {
      std::unique_lock<std::mutex> lock(mutex);
      showReady(lock);  // nothing to judge at all
      while (!ended) {
        if (!tick) {
          over.wait(lock, [&] { return ended; });
          break;
        }
        if (over.wait_for(lock, every, [&] { return ended; })) break;
        if (showing) continue;  // a row is being shown: the tick waits for the next step
        showing = true;
        const SchedulerState now = state();
        lock.unlock();
        tick(now);
        lock.lock();
        showing = false;
        // What was made while the tick was shown.
        showReady(lock);
      }
    }
    for (std::thread& thread : workers) thread.join();
    ran.stoppedBy = std::move(stoppedBy);
    return ran;
  }
};

}  // namespace judge
