// EventHub: the shell's EventSink. The backend emits from any thread; each event is carried
// to the main thread and handed to the attached target (the window), which passes it to the
// page's listeners. With no target attached, events are dropped. emit is thread-safe;
// attach and the target's deliver run on the main thread only.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/event_sink.hpp"

namespace tessary::shell {

class EventTarget {
 public:
  virtual ~EventTarget() = default;
  // Main thread only.
  virtual void deliver(const std::string& event, const std::string& payload_json) = 0;
};

class EventHub final : public commands::EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override;

  // Main thread. The target is held weakly: once it is destroyed, events are dropped.
  void attach(std::weak_ptr<EventTarget> target);

 private:
  std::mutex mutex_;
  std::weak_ptr<EventTarget> target_;
};

}  // namespace tessary::shell
