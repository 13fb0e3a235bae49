// NoteSearchResult: one hit of a full-text search or of quick open. A plain value.
#pragma once

#include <string>

#include "models/json.hpp"

namespace tessary::search {

struct NoteSearchResult {
  std::string note_id;
  std::string title;
  // Search: the text around the first match in the content; quick open: the file path.
  std::string snippet;
  // BM25 relevance, higher is better.
  float score = 0.0f;

  bool operator==(const NoteSearchResult&) const = default;
};

// {"noteId","title","snippet","score"}. The score is written in the shortest form that
// reads back as the same 32-bit float (null when not finite).
models::Json to_json(const NoteSearchResult& result);

}  // namespace tessary::search
