// Large text buffers kept for reuse by the long answers (the note list, the file tree, the
// graph's data). A buffer that has held an answer has its pages mapped already: writing the next
// answer into it costs no page faults and no zeroing by the kernel, which for a fresh buffer of
// tens of megabytes take as long as writing the text.
//
// One pool for the process. `take_text_buffer` hands out the largest kept buffer, emptied (or a
// new empty string); whoever is done with a text may hand it back with `give_back_text_buffer`,
// which keeps the largest few of at least a megabyte and frees the rest. Every function may be
// called from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace tessary::models {

// Buffers smaller than this are not worth keeping: the allocator serves them from memory it
// holds anyway.
inline constexpr std::size_t kKeptTextMinimum = std::size_t{1} << 20;
// How many buffers are kept: the listings the interface asks for at once after a change.
inline constexpr std::size_t kKeptTextBuffers = 3;

std::string take_text_buffer();
void give_back_text_buffer(std::string&& text);
// How many buffers are kept.
std::size_t kept_text_buffers();

}  // namespace tessary::models
