// The worker threads of one batch (R-free, private to the batch runners).
#ifndef TARNWICK_WORKERS_H
#define TARNWICK_WORKERS_H

#include "batch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarnwick {

typedef std::chrono::steady_clock Clock;
const Clock::duration kMonitorInterval = std::chrono::milliseconds(kMonitorMilliseconds);

// The poll of the single-threaded run: the batch runs on the calling thread,
// which asks the monitor itself every kMonitorInterval.
class InlinePoll : public Poll {
 public:
  InlinePoll(Monitor& monitor, const uint64_t& done)
      : monitor_(monitor), done_(done), next_(Clock::now() + kMonitorInterval), calls_(0) {}
  // The batch calls once per document, and the clock costs more than a
  // small document's start: it is read on one call in kCallsPerClockRead.
  void check() {
    if (++calls_ % kCallsPerClockRead != 0) return;
    const Clock::time_point now = Clock::now();
    if (now < next_) return;
    next_ = now + kMonitorInterval;
    if (!monitor_.keep_going(done_)) throw Stopped();
  }

 private:
  static const unsigned kCallsPerClockRead = 16;
  Monitor& monitor_;
  const uint64_t& done_;
  Clock::time_point next_;
  unsigned calls_;
};

// The poll of a worker thread: it stops when the shared flag is set.
class FlagPoll : public Poll {
 public:
  explicit FlagPoll(const std::atomic<bool>& stop) : stop_(stop) {}
  void check() {
    if (stop_.load(std::memory_order_relaxed)) throw Stopped();
  }

 private:
  const std::atomic<bool>& stop_;
};

// The workers of one batch and what they share. The destructor stops and
// joins every worker, so that no thread outlives the batch on any path.
class WorkerGroup {
 public:
  WorkerGroup() : stop(false), finished(0) {}
  ~WorkerGroup() {
    stop.store(true);
    join();
  }

  template <class Body>
  void start(unsigned threads, Body body) {
    for (unsigned t = 0; t < threads; ++t)
      workers_.push_back(std::thread([this, body]() {
        try {
          body();
        } catch (const Stopped&) {
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex);
          if (!error) error = std::current_exception();
          stop.store(true);
        }
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        changed.notify_all();
      }));
  }

  // Waits until every worker has finished, asking `monitor` between waits;
  // false when it stopped the batch. Throws a worker's exception.
  bool watch(Monitor& monitor, const std::atomic<uint64_t>& done) {
    bool stopped = false;
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (finished < workers_.size()) {
        changed.wait_for(lock, kMonitorInterval);
        if (finished == workers_.size() || stopped) continue;
        lock.unlock();
        const bool go_on = monitor.keep_going(done.load());
        lock.lock();
        if (!go_on) {
          stopped = true;
          stop.store(true);
        }
      }
    }
    join();
    if (error) std::rethrow_exception(error);
    return !stopped;
  }

  std::atomic<bool> stop;
  std::mutex mutex;
  std::condition_variable changed;
  size_t finished;
  std::exception_ptr error;

 private:
  void join() {
    for (size_t i = 0; i < workers_.size(); ++i)
      if (workers_[i].joinable()) workers_[i].join();
  }
  std::vector<std::thread> workers_;
};

}  // namespace tarnwick

#endif  // TARNWICK_WORKERS_H
