// EventSink: where the backend's named events ("vault:indexing-status",
// "vault:indexing-complete") go. The desktop shell and the HTTP bridge implement it;
// tests record. emit may be called from any thread, concurrently.
#pragma once

#include <string>
#include <string_view>

namespace tessary::commands {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // payload_json is one compact JSON value (an IndexingStatus object, or null).
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

}  // namespace tessary::commands
