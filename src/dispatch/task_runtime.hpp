// TaskRuntime: a fixed pool of worker threads on which command bodies run to completion.
//
// `spawn` queues a task and returns at once; some worker runs it later. Tasks never suspend:
// a task that blocks (on a lock, on disk) keeps its worker busy. Tasks only wait for work that
// is already running, never for a queued task, so a small pool cannot deadlock.
//
// Ownership: the runtime owns its threads. The destructor lets the workers run every task
// still queued, then joins them. Thread-safety: `spawn` may be called from any thread,
// concurrently, including from inside a task. A task must not let an exception escape; one
// that does is caught and dropped so the worker goes on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessary::dispatch {

class TaskRuntime {
 public:
  using Task = std::function<void()>;

  // REQUIRES: workers >= 1.
  explicit TaskRuntime(std::size_t workers);
  // A pool sized for the machine: the hardware concurrency, at least 4.
  TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  ~TaskRuntime();

  void spawn(Task task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tessary::dispatch
