/*
 * Tests the process-wide pool of spare string buffers. The tests expect give_back_text_buffer to
 * keep only buffers with capacity of at least kKeptTextMinimum, and to hold at most
 * kKeptTextBuffers of the largest. They expect take_text_buffer to hand back the largest kept
 * buffer emptied, or a default string when the pool is empty.
 */
#include "models/text_buffers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tessary::models {
namespace {

// Reserves before assigning, so the pool sees the reserved capacity rather than the 100 characters
// of content.
std::string filled(std::size_t capacity) {
  std::string text;
  text.reserve(capacity);
  text.assign(100, 'x');
  return text;
}

// The pool is the process's: each case empties it first and last.
void drain() {
  while (kept_text_buffers() > 0)
    (void)take_text_buffer();
}

TEST(TextBuffers, HandsBackTheLargestKeptBufferEmptied) {
  drain();
  EXPECT_EQ(take_text_buffer().capacity(), std::string().capacity());

  std::string large = filled(8 * kKeptTextMinimum);
  const char* memory = large.data();
  give_back_text_buffer(std::move(large));
  give_back_text_buffer(filled(2 * kKeptTextMinimum));
  const std::string taken = take_text_buffer();
  EXPECT_TRUE(taken.empty());
  // The same data pointer shows that the kept buffer itself came back, not a copy of its
  // characters.
  EXPECT_EQ(taken.data(), memory);
  EXPECT_GE(taken.capacity(), 8 * kKeptTextMinimum);
  EXPECT_GE(take_text_buffer().capacity(), 2 * kKeptTextMinimum);
  drain();
}

TEST(TextBuffers, KeepsOnlyTheLargestFewOfAtLeastTheMinimum) {
  drain();
  give_back_text_buffer(filled(kKeptTextMinimum / 2));
  EXPECT_EQ(kept_text_buffers(), 0u);
  for (std::size_t megabytes = 1; megabytes <= kKeptTextBuffers + 2; ++megabytes)
    give_back_text_buffer(filled(megabytes * kKeptTextMinimum));
  EXPECT_EQ(kept_text_buffers(), kKeptTextBuffers);
  // Largest first: the smallest of those kept is the one given back with that rank.
  std::size_t previous = SIZE_MAX;
  for (std::size_t i = 0; i < kKeptTextBuffers; ++i) {
    const std::size_t capacity = take_text_buffer().capacity();
    EXPECT_LT(capacity, previous);
    EXPECT_GE(capacity, (kKeptTextBuffers + 2 - i) * kKeptTextMinimum);
    previous = capacity;
  }
  drain();
}

}  // namespace
}  // namespace tessary::models
