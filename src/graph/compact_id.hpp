// CompactId: an id text kept small. A lowercase hyphenated UUID, the form every id the system
// makes takes, is kept as its 16 bytes; any other text is kept whole beside it. The graph
// holds one per edge, so at 100,000 notes this is tens of megabytes fewer.
//
// A plain value: copies are deep; safe for concurrent const use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tessary::graph {

class CompactId {
 public:
  CompactId() : CompactId(std::string_view()) {}
  explicit CompactId(std::string_view text);
  CompactId(const CompactId& other);
  CompactId& operator=(const CompactId& other);
  CompactId(CompactId&&) noexcept = default;
  CompactId& operator=(CompactId&&) noexcept = default;
  ~CompactId() = default;

  // The text exactly as it was given.
  std::string text() const;

  friend bool operator==(const CompactId& id, std::string_view text) { return id.text() == text; }
  friend bool operator==(const CompactId& a, const CompactId& b) { return a.text() == b.text(); }
  friend std::ostream& operator<<(std::ostream& out, const CompactId& id) {
    return out << id.text();
  }

 private:
  std::array<std::uint8_t, 16> bytes_{};
  std::unique_ptr<std::string> other_;  // the text when it is no UUID of that form
};

}  // namespace tessary::graph
