// Guarded<T> and SharedGuarded<T>: a value that can only be reached through a held lock.
//
// Guarded pairs a value with a std::mutex; SharedGuarded pairs it with a std::shared_mutex and
// hands out shared (read) or exclusive (write) access. The returned access objects hold the
// lock for their lifetime (RAII), so a scope that unwinds through an exception releases it and
// the lock stays usable. The locks are blocking and not re-entrant: a thread must not lock a
// value it already holds. Both types are neither copyable nor movable; their owner keeps them
// in place.
#pragma once

#include <mutex>
#include <shared_mutex>

namespace tessary::commands {

// Exclusive access to a T while the guard object lives.
template <typename T, typename Lock>
class LockedRef {
 public:
  LockedRef(Lock lock, T& value) : lock_(std::move(lock)), value_(&value) {}

  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  Lock lock_;
  T* value_;
};

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Blocks until the mutex is free.
  LockedRef<T, std::unique_lock<std::mutex>> lock() {
    return {std::unique_lock<std::mutex>(mutex_), value_};
  }

 private:
  std::mutex mutex_;
  T value_{};
};

template <typename T>
class SharedGuarded {
 public:
  explicit SharedGuarded(T value) : value_(std::move(value)) {}
  SharedGuarded(const SharedGuarded&) = delete;
  SharedGuarded& operator=(const SharedGuarded&) = delete;

  // Shared access: any number of readers at once; waits only for a writer.
  LockedRef<const T, std::shared_lock<std::shared_mutex>> read() {
    return {std::shared_lock<std::shared_mutex>(mutex_), value_};
  }
  // Exclusive access: waits for every reader and writer.
  LockedRef<T, std::unique_lock<std::shared_mutex>> write() {
    return {std::unique_lock<std::shared_mutex>(mutex_), value_};
  }

 private:
  std::shared_mutex mutex_;
  T value_;
};

}  // namespace tessary::commands
