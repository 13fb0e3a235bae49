/*
 * Fans each emitted event out to per-reader queues. Every subscription keeps its own mutex-guarded
 * queue with a condition variable. The broadcast's vector of subscriptions is guarded by a
 * separate mutex. A reader polls `next` with a time-out. `close` wakes readers, after which pushes
 * are dropped and `next` yields nothing.
 */
#include "bridge/event_broadcast.hpp"

#include <algorithm>
#include <utility>

namespace tessary::bridge {

std::optional<BroadcastEvent> EventSubscription::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [this] { return closed_ || !queue_.empty(); });
  // Once closed, events still queued are never handed out.
  if (closed_ || queue_.empty()) {
    return std::nullopt;
  }
  BroadcastEvent event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

void EventSubscription::push(BroadcastEvent event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_)
      return;
    queue_.push_back(std::move(event));
  }
  // Notifying after the lock is released lets woken readers take the mutex at once.
  ready_.notify_all();
}

void EventSubscription::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

bool EventSubscription::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void EventBroadcast::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  for (const auto& subscriber : subscribers_) {
    // Each subscriber gets its own copy of name and payload. Pushing under the broadcast's lock
    // fixes the lock order as broadcast, then subscription.
    subscriber->push({std::string(event), payload_json});
  }
}

std::shared_ptr<EventSubscription> EventBroadcast::subscribe() {
  auto subscription = std::make_shared<EventSubscription>();
  std::lock_guard lock(mutex_);
  subscribers_.push_back(subscription);
  return subscription;
}

void EventBroadcast::unsubscribe(const std::shared_ptr<EventSubscription>& subscription) {
  // Closing first wakes a reader blocked in `next`.
  subscription->close();
  std::lock_guard lock(mutex_);
  std::erase(subscribers_, subscription);
}

void EventBroadcast::close_all() {
  std::lock_guard lock(mutex_);
  for (const auto& subscriber : subscribers_)
    subscriber->close();
  subscribers_.clear();
}

}  // namespace tessary::bridge
