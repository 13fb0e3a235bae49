#include "search/result.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tessary::search {

namespace {

// A JSON value of the float that writes as the float's own shortest text: that text, read
// as a double, is the double whose shortest text it is (at most 9 significant digits).
models::Json float_json(float value) {
  if (!std::isfinite(value))
    return nullptr;
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  if (ec != std::errc{})
    return static_cast<double>(value);
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

}  // namespace

models::Json to_json(const NoteSearchResult& result) {
  models::Json json = models::Json::object();
  json["noteId"] = result.note_id;
  json["title"] = result.title;
  json["snippet"] = result.snippet;
  json["score"] = float_json(result.score);
  return json;
}

}  // namespace tessary::search
