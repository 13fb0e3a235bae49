/*
 * Keeps one process-wide pool of large strings behind a single mutex, ordered by capacity from
 * largest to smallest. Taking removes the front (largest) buffer and clears it outside the lock;
 * giving back inserts by capacity and, past kKeptTextBuffers, evicts the smallest.
 */
#include "models/text_buffers.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tessary::models {
namespace {

struct Pool {
  std::mutex mutex;
  std::vector<std::string> kept;  // largest capacity first
};

Pool& pool() {
  static Pool instance;
  return instance;
}

}  // namespace

std::string take_text_buffer() {
  Pool& p = pool();
  std::string text;
  {
    std::lock_guard guard(p.mutex);
    if (p.kept.empty())
      return text;
    text = std::move(p.kept.front());
    p.kept.erase(p.kept.begin());
  }
  text.clear();
  return text;
}

void give_back_text_buffer(std::string&& text) {
  if (text.capacity() < kKeptTextMinimum)
    return;
  std::string dropped;  // freed once the lock is released
  Pool& p = pool();
  std::lock_guard guard(p.mutex);
  // Inserting before the first smaller buffer keeps the order: with kept 8, 4 and 2 MB, a 5 MB
  // buffer goes second and the 2 MB one is dropped.
  const auto at = std::find_if(p.kept.begin(), p.kept.end(), [&](const std::string& kept) {
    return kept.capacity() < text.capacity();
  });
  p.kept.insert(at, std::move(text));
  if (p.kept.size() > kKeptTextBuffers) {
    dropped = std::move(p.kept.back());
    p.kept.pop_back();
  }
}

std::size_t kept_text_buffers() {
  Pool& p = pool();
  std::lock_guard guard(p.mutex);
  return p.kept.size();
}

}  // namespace tessary::models
