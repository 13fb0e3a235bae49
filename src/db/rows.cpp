// Row mapping of the note database: the column lists read by position into the shared
// records, with the tolerant readings of the type, list, frontmatter, relation and creator
// columns.
#include <nlohmann/json.hpp>

#include "db/schema.hpp"
#include "models/json.hpp"
#include "models/unicode.hpp"

namespace tessary::db {

namespace {

// Moves a successful column read into its field, or keeps the error and stops the chain.
template <typename T, typename U>
bool take(tl::expected<T, DbError> read, U& field, std::optional<DbError>& error) {
  if (!read) {
    error = std::move(read.error());
    return false;
  }
  field = std::move(*read);
  return true;
}

// A successful column read copied into its field, reusing the field's storage, or the error
// kept and the chain stopped.
bool assign(tl::expected<std::string_view, DbError> read, std::string& field,
            std::optional<DbError>& error) {
  if (!read) {
    error = std::move(read.error());
    return false;
  }
  field.assign(*read);
  return true;
}

// A column read whose value is not needed, for its kind check alone.
template <typename T>
bool check(tl::expected<T, DbError> read, std::optional<DbError>& error) {
  if (!read) {
    error = std::move(read.error());
    return false;
  }
  return true;
}

// A JSON array of strings; any other text (not JSON, another shape) gives an empty list.
std::vector<std::string> string_list_from_json(std::string_view text) {
  if (text == "[]") {
    return {};  // what most notes store, read without a parser
  }
  auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  std::vector<std::string> items;
  if (!json.is_array()) {
    return items;
  }
  items.reserve(json.size());
  for (auto& element : json) {
    if (!element.is_string()) {
      return {};
    }
    items.push_back(element.get_ref<std::string&>());
  }
  return items;
}

// Whether `text` is a JSON array of strings written exactly as `models::append_json_strings`
// writes the list it holds: compact, every string well-formed UTF-8 with nothing to escape.
// Such a text is its own list's JSON; any other (escapes, spaces, another shape) is read and
// written again.
bool is_written_string_list(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') {
    return false;
  }
  std::size_t pos = 1;
  const std::size_t end = text.size() - 1;
  while (pos < end) {
    if (text[pos] != '"') {
      return false;
    }
    ++pos;
    while (pos < end && text[pos] != '"') {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c < 0x20 || c == '\\') {
        return false;
      }
      ++pos;
    }
    if (pos == end) {
      return false;  // the string does not close before the bracket
    }
    ++pos;  // the closing quote
    if (pos < end && (text[pos] != ',' || ++pos == end)) {
      return false;
    }
  }
  // Quotes, brackets and commas are ASCII, so the whole text is UTF-8 when every string is.
  return models::unicode::is_valid_utf8(text);
}

models::NoteType note_type_from_text(std::string_view text) {
  return models::note_type_from_str(text).value_or(models::NoteType::Note);
}

}  // namespace

DbResult<models::Note> Database::note_from_row(const Statement& row) {
  models::Note note;
  std::optional<DbError> error;
  std::string note_type;
  std::string domains;
  std::string aliases;
  std::optional<std::string> frontmatter;
  bool ok =
      take(row.text(0), note.id, error) && take(row.text(1), note.title, error) &&
      take(row.text(2), note.content, error) && take(row.text(3), note.file_path, error) &&
      take(row.text(4), note.content_hash, error) && take(row.int64(5), note.created_at, error) &&
      take(row.int64(6), note.updated_at, error) && take(row.int32(7), note.word_count, error) &&
      take(row.text(8), note_type, error) && take(row.text(9), domains, error) &&
      take(row.text(10), aliases, error) && take(row.optional_text(11), frontmatter, error);
  if (!ok) {
    return tl::unexpected(std::move(*error));
  }
  note.note_type = note_type_from_text(note_type);
  note.domains = string_list_from_json(domains);
  note.aliases = string_list_from_json(aliases);
  if (frontmatter) {
    if (auto data = models::frontmatter_from_json(*frontmatter)) {
      note.frontmatter = std::move(*data);
    }
  }
  return note;
}

DbResult<models::NoteSummary> Database::summary_from_note_row(const Statement& row) {
  models::NoteSummary summary;
  if (auto read = read_summary_from_note_row(row, summary); !read) {
    return tl::unexpected(std::move(read.error()));
  }
  return summary;
}

namespace {

// The summary's columns of a note row, checked as `Database::note_from_row` checks them, into
// `summary` except its aliases, whose stored text is answered.
DbResult<std::string_view> read_summary_columns(const Statement& row,
                                                models::NoteSummary& summary) {
  std::optional<DbError> error;
  std::string_view note_type;
  std::string_view aliases;
  // The texts a summary does not hold are only checked, as note_from_row checks them.
  bool ok = assign(row.text_view(0), summary.id, error) &&
            assign(row.text_view(1), summary.title, error) && check(row.expect_text(2), error) &&
            assign(row.text_view(3), summary.file_path, error) &&
            check(row.expect_text(4), error) && check(row.int64(5), error) &&
            take(row.int64(6), summary.updated_at, error) &&
            take(row.int32(7), summary.word_count, error) &&
            take(row.text_view(8), note_type, error) && check(row.expect_text(9), error) &&
            take(row.text_view(10), aliases, error) && check(row.expect_optional_text(11), error);
  if (!ok) {
    return tl::unexpected(std::move(*error));
  }
  summary.note_type = note_type_from_text(note_type);
  return aliases;
}

}  // namespace

DbResult<void> Database::read_summary_from_note_row(const Statement& row,
                                                    models::NoteSummary& summary) {
  auto aliases = read_summary_columns(row, summary);
  if (!aliases) {
    return tl::unexpected(std::move(aliases.error()));
  }
  summary.aliases = string_list_from_json(*aliases);
  return {};
}

DbResult<std::string_view> Database::read_summary_and_aliases_json(const Statement& row,
                                                                   models::NoteSummary& summary,
                                                                   std::string& scratch) {
  auto aliases = read_summary_columns(row, summary);
  if (!aliases) {
    return tl::unexpected(std::move(aliases.error()));
  }
  summary.aliases.reset();
  if (is_written_string_list(*aliases)) {
    return *aliases;
  }
  scratch.clear();
  models::append_json_strings(scratch, string_list_from_json(*aliases));
  return std::string_view(scratch);
}

DbResult<NoteTitleKeys> Database::note_title_keys_from_row(const Statement& row) {
  NoteTitleKeys keys;
  std::optional<DbError> error;
  std::string aliases;
  bool ok = take(row.text(0), keys.id, error) && take(row.text(1), keys.title, error) &&
            take(row.text(2), aliases, error) && take(row.text(3), keys.file_path, error);
  if (!ok) {
    return tl::unexpected(std::move(*error));
  }
  keys.aliases = string_list_from_json(aliases);
  return keys;
}

DbResult<models::NoteSummary> Database::note_summary_from_row(const Statement& row) {
  models::NoteSummary summary;
  std::optional<DbError> error;
  std::string note_type;
  bool ok = take(row.text(0), summary.id, error) && take(row.text(1), summary.title, error) &&
            take(row.text(2), summary.file_path, error) && take(row.text(3), note_type, error) &&
            take(row.int64(4), summary.updated_at, error) &&
            take(row.int32(5), summary.word_count, error);
  if (!ok) {
    return tl::unexpected(std::move(*error));
  }
  summary.note_type = note_type_from_text(note_type);
  return summary;
}

DbResult<models::Edge> Database::edge_from_row(const Statement& row) {
  models::Edge edge;
  std::optional<DbError> error;
  std::string relation;
  std::string created_by;
  bool ok = take(row.text(0), edge.id, error) && take(row.text(1), edge.source_id, error) &&
            take(row.text(2), edge.target_id, error) && take(row.text(3), relation, error) &&
            take(row.optional_text(4), edge.context, error) &&
            take(row.optional_int32(5), edge.line_number, error) &&
            take(row.text(6), created_by, error) && take(row.real(7), edge.confidence, error) &&
            take(row.int64(8), edge.created_at, error);
  if (!ok) {
    return tl::unexpected(std::move(*error));
  }
  edge.relation = models::edge_relation_from_str(relation).value_or(models::EdgeRelation::LinksTo);
  edge.created_by =
      models::edge_created_by_from_str(created_by).value_or(models::EdgeCreatedBy::Extracted);
  return edge;
}

DbResult<models::NoteProperty> Database::note_property_from_row(const Statement& row) {
  models::NoteProperty property;
  std::optional<DbError> error;
  bool ok = take(row.text(0), property.note_id, error) && take(row.text(1), property.key, error) &&
            take(row.optional_text(2), property.value_text, error) &&
            take(row.optional_real(3), property.value_number, error) &&
            take(row.optional_int32(4), property.value_boolean, error) &&
            take(row.optional_int64(5), property.value_date, error) &&
            take(row.text(6), property.value_type, error);
  if (!ok) {
    return tl::unexpected(std::move(*error));
  }
  return property;
}

DbResult<models::UnresolvedLink> Database::unresolved_link_from_row(const Statement& row) {
  models::UnresolvedLink link;
  std::optional<DbError> error;
  bool ok = take(row.text(0), link.id, error) && take(row.text(1), link.source_id, error) &&
            take(row.text(2), link.target_title, error) &&
            take(row.optional_text(3), link.context, error) &&
            take(row.optional_int32(4), link.line_number, error) &&
            take(row.int64(5), link.created_at, error);
  if (!ok) {
    return tl::unexpected(std::move(*error));
  }
  return link;
}

}  // namespace tessary::db
