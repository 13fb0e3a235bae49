// EventBroadcast: an EventSink that hands every event to each current subscriber, for front
// ends that serve several listeners (the HTTP bridge's /events streams).
//
// A subscriber is a queue of its own; events that arrive while nobody subscribes are dropped.
// Ownership: subscribers are shared by the broadcast and their reader; `unsubscribe` or the
// reader's end drops them. Thread-safety: every operation may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/event_sink.hpp"

namespace tessary::bridge {

struct BroadcastEvent {
  std::string name;
  std::string payload_json;
};

class EventSubscription {
 public:
  // The next event, waiting at most `timeout`; none on time-out or once closed.
  std::optional<BroadcastEvent> next(std::chrono::milliseconds timeout);
  void push(BroadcastEvent event);
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<BroadcastEvent> queue_;
  bool closed_ = false;
};

class EventBroadcast final : public commands::EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override;

  std::shared_ptr<EventSubscription> subscribe();
  void unsubscribe(const std::shared_ptr<EventSubscription>& subscription);
  // Closes every subscription, so their readers end.
  void close_all();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<EventSubscription>> subscribers_;
};

}  // namespace tessary::bridge
