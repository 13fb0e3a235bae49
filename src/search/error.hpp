// SearchError: the error kind of the whole search service, with its display text.
#pragma once

#include <string>
#include <utility>

namespace tessary::search {

class SearchError {
 public:
  enum class Kind { Engine, QueryParse, NotInitialized };

  // The full-text engine failed; `message` is the engine's own text.
  static SearchError engine(std::string message) { return {Kind::Engine, std::move(message)}; }
  // The query text cannot be parsed; `message` says what is wrong and where.
  static SearchError query_parse(std::string message) {
    return {Kind::QueryParse, std::move(message)};
  }
  static SearchError not_initialized() { return {Kind::NotInitialized, {}}; }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // "SQLite FTS5 error: ...", "Query parse error: ...", "Index not initialized".
  std::string to_string() const;

  bool operator==(const SearchError&) const = default;

 private:
  SearchError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_;
  std::string message_;
};

}  // namespace tessary::search
