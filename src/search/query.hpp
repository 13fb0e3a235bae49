// The query parser: turns the text a user types into an FTS5 MATCH expression.
//
// Syntax: words, `title:word` / `content:word` (also before a phrase or a parenthesised
// group), quoted phrases, a leading `+` (required) or `-` (excluded), the operators AND, OR
// and NOT (upper case), parentheses, and a trailing `*` on a word or phrase for a prefix
// match. Words next to each other are combined with OR; AND binds tighter than OR. A mark or
// operator with nothing to act on (a lone '+' or '-', a '*' without a word, an AND or OR
// missing a side, a NOT with nothing after it, an unclosed quote, a field name with nothing
// after its colon) is no operator: it is dropped, or read as plain text, so that a title such
// as "Daily - Plans" can be typed as it stands.
//
// Every word and phrase reaches FTS5 as a quoted string that FTS5 splits with the index's own
// tokenizer, so a word is found however it is typed, and the text can never carry FTS5 syntax
// of its own (column filters, NEAR, ^, operators). The operators and column names of the
// expression come only from this parser. Stateless and thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tessary::search {

// The FTS5 columns a query may name, in the index's order.
inline constexpr std::string_view kTitleColumn = "title";
inline constexpr std::string_view kContentColumn = "content";

// The expression for `query`, with words that name no field sought in `default_fields` (a
// non-empty subset of the two columns). No value means the query can match nothing (it is
// empty, holds only exclusions, or only words without letters or digits). Fails only on
// parentheses that do not pair up or nest too deeply, with a message that says what is wrong
// and at which character (counted from 1).
tl::expected<std::optional<std::string>, std::string> to_fts5_query(
    std::string_view query, std::span<const std::string_view> default_fields);

// Whether an expression made by `to_fts5_query` joins its phrases with OR alone (no AND, no
// NOT): then every document that holds one of its phrases matches it.
bool is_disjunction(std::string_view expression);

}  // namespace tessary::search
