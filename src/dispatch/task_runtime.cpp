/*
 * Workers take tasks from one queue, guarded by one mutex, oldest first, and run each task outside
 * the lock. The destructor sets stopping_ and joins the workers once the queue is empty.
 */
#include "dispatch/task_runtime.hpp"

#include <algorithm>
#include <utility>

namespace tessary::dispatch {

TaskRuntime::TaskRuntime(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this] { work(); });
  }
}

TaskRuntime::TaskRuntime()
    : TaskRuntime(std::max<std::size_t>(4, std::thread::hardware_concurrency())) {}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

void TaskRuntime::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  // The notify comes after the lock is released, so the woken worker can take the mutex at once.
  ready_.notify_one();
}

void TaskRuntime::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The wait also returns while tasks remain after stopping, so queued tasks still run; a
      // worker exits only when the queue is empty.
      if (queue_.empty()) {
        return;  // stopping, and nothing left to run
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // The dispatcher's tasks answer their own failures; nothing else is ours to report.
    }
  }
}

}  // namespace tessary::dispatch
