/*
 * Packs a 36-character lowercase UUID into 16 bytes, two hex digits per byte in reading order,
 * skipping the four hyphens; text() rebuilds it from the same positions. Text that does not pack
 * is copied into other_, and text() then returns that copy without reading the bytes.
 */
#include "graph/compact_id.hpp"

namespace tessary::graph {

namespace {

constexpr std::size_t kUuidSize = 36;
constexpr bool is_hyphen_position(std::size_t i) {
  // These are the hyphens of the 8-4-4-4-12 grouping: after 8, 4, 4 and 4 digits.
  return i == 8 || i == 13 || i == 18 || i == 23;
}
constexpr char kDigits[] = "0123456789abcdef";

int lower_hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  // Uppercase digits are refused, so such text is kept whole and comes back exactly as given.
  return -1;
}

// The 16 bytes of a lowercase hyphenated UUID; false for any other text.
bool pack(std::string_view text, std::array<std::uint8_t, 16>& bytes) {
  if (text.size() != kUuidSize) {
    return false;
  }
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < kUuidSize; ++i) {
    if (is_hyphen_position(i)) {
      if (text[i] != '-') {
        return false;
      }
      continue;
    }
    const int value = lower_hex_value(text[i]);
    if (value < 0) {
      return false;
    }
    std::uint8_t& byte = bytes[nibble / 2];
    // An even nibble sets the high half and replaces the whole byte; the odd one ORs in the low
    // half. For example, a then 1 give 0xa0 and then 0xa1.
    byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
    ++nibble;
  }
  return true;
}

}  // namespace

CompactId::CompactId(std::string_view text) {
  if (!pack(text, bytes_)) {
    other_ = std::make_unique<std::string>(text);
  }
}

CompactId::CompactId(const CompactId& other)
    : bytes_(other.bytes_),
      other_(other.other_ ? std::make_unique<std::string>(*other.other_) : nullptr) {}

CompactId& CompactId::operator=(const CompactId& other) {
  if (this != &other) {
    bytes_ = other.bytes_;
    other_ = other.other_ ? std::make_unique<std::string>(*other.other_) : nullptr;
  }
  return *this;
}

std::string CompactId::text() const {
  if (other_) {
    return *other_;
  }
  std::string text;
  text.reserve(kUuidSize);
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < kUuidSize; ++i) {
    if (is_hyphen_position(i)) {
      text.push_back('-');
      continue;
    }
    const std::uint8_t byte = bytes_[nibble / 2];
    text.push_back(kDigits[nibble % 2 == 0 ? byte >> 4 : byte & 0xf]);
    ++nibble;
  }
  return text;
}

}  // namespace tessary::graph
