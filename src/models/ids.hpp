// Identifiers and times shared by every record: UUID v4 ids and whole UTC seconds.
// Both functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tessary::models {

// A random UUID version 4 in lowercase hyphenated form (36 characters).
std::string new_uuid();
// The current UTC time in Unix seconds, the fraction dropped.
std::int64_t now_seconds();

}  // namespace tessary::models
