/*
 * Builds a SearchError's display text from its kind, adding the kept message for engine and parse
 * errors.
 */
#include "search/error.hpp"

namespace tessary::search {

std::string SearchError::to_string() const {
  switch (kind_) {
    case Kind::Engine:
      return "SQLite FTS5 error: " + message_;
    case Kind::QueryParse:
      return "Query parse error: " + message_;
    case Kind::NotInitialized:
      return "Index not initialized";
  }
  return {};
}

}  // namespace tessary::search
