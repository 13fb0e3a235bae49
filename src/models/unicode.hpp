// Unicode helpers over UTF-8 text, backed by ICU. Stateless and thread-safe.
//
// Malformed UTF-8 is never rejected: each invalid byte decodes as U+FFFD, so every
// function is memory-safe on arbitrary bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessary::models::unicode {

// Decodes the scalar value at text[pos] and advances pos past it (one byte for an
// invalid sequence, which decodes as U+FFFD).
char32_t next_code_point(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t code_point);

// Full Unicode lower-case mapping (ß stays ß, İ becomes i + U+0307).
std::string to_lower(std::string_view text);

// The Unicode alphabetic-or-numeric class (letters, marks that are alphabetic, digits,
// other numerics), as a regex engine's \w without the underscore would see it.
bool is_alphanumeric(char32_t code_point);
// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Number of scalar values in the text.
std::size_t char_count(std::string_view text);
// Replaces every byte sequence that is not UTF-8 with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Length of the well-formed UTF-8 sequence at bytes[pos], or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace tessary::models::unicode
