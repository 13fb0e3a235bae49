#include "models/ids.hpp"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace tessary::models {

namespace {

// Ids are made by the thousand during a scan, and asking the kernel for 16 bytes each time
// dominated that. Each thread instead runs its own xoshiro256** generator, seeded from the
// kernel's CSPRNG; a forked child seeds afresh so it never repeats its parent's ids.

std::atomic<std::uint64_t> fork_generation{0};

void on_fork_child() {
  fork_generation.fetch_add(1, std::memory_order_relaxed);
}

void register_fork_handler() {
  static const bool registered = [] {
    ::pthread_atfork(nullptr, nullptr, &on_fork_child);
    return true;
  }();
  (void)registered;
}

// Fills the buffer from the kernel's CSPRNG. Should the kernel refuse (no getrandom at all),
// the clock and addresses of this thread still give every thread and run its own sequence.
void fill_seed(std::uint64_t (&seed)[4]) {
  auto* bytes = reinterpret_cast<unsigned char*>(seed);
  std::size_t left = sizeof seed;
  while (left > 0) {
    const ssize_t got = ::getrandom(bytes, left, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
      seed[0] ^= static_cast<std::uint64_t>(now);
      seed[1] ^= reinterpret_cast<std::uintptr_t>(&seed);
      seed[2] ^=
          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
      seed[3] ^= 0x9E3779B97F4A7C15ULL;
      return;
    }
    bytes += got;
    left -= static_cast<std::size_t>(got);
  }
}

class IdGenerator {
 public:
  void next_bytes(unsigned char out[16]) {
    const std::uint64_t generation = fork_generation.load(std::memory_order_relaxed);
    if (!seeded_ || generation != generation_) {
      reseed(generation);
    }
    const std::uint64_t a = next();
    const std::uint64_t b = next();
    std::memcpy(out, &a, 8);
    std::memcpy(out + 8, &b, 8);
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  void reseed(std::uint64_t generation) {
    register_fork_handler();
    do {
      fill_seed(s_);
    } while ((s_[0] | s_[1] | s_[2] | s_[3]) == 0);  // the one state the generator cannot leave
    generation_ = generation;
    seeded_ = true;
  }

  std::uint64_t s_[4] = {0, 0, 0, 0};
  std::uint64_t generation_ = 0;
  bool seeded_ = false;
};

}  // namespace

std::string new_uuid() {
  thread_local IdGenerator generator;
  unsigned char bytes[16];
  generator.next_bytes(bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(36, '-');
  std::size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      ++pos;  // the hyphen already there
    }
    text[pos++] = kHex[bytes[i] >> 4];
    text[pos++] = kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::int64_t now_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tessary::models
