// The vault manager's writes and reads of note rows by id and by path: the existence check
// of link resolution, deleting a note, moving notes to another path, and the scan's read of
// every stored row by its path.
#include "db/schema.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view kNoteExists = "SELECT 1 FROM notes WHERE id = ?1";
// Every note row as `note_from_row` reads it, with the content and the frontmatter replaced by
// the empty text when they are texts: the scan compares the hash, and a changed file takes
// both from its parse. typeof() reads a column's type without its value, and a value of
// another kind is passed through, so a row fails to convert exactly as the full row does.
constexpr std::string_view kSelectAllNoteRowsWithoutTexts =
    "SELECT id, title, CASE typeof(content) WHEN 'text' THEN '' ELSE content END AS content, "
    "file_path, content_hash, created_at, updated_at, word_count, note_type, domains, aliases, "
    "CASE typeof(frontmatter_json) WHEN 'text' THEN '' ELSE frontmatter_json END AS "
    "frontmatter_json FROM notes";
constexpr int kFilePathColumn = 3;
// The note at the path ?1 and every note under it as a folder: ?1 || '/' up to, not
// including, ?1 || '0' ('0' follows '/'), compared byte by byte.
constexpr std::string_view kRelocatePaths =
    "UPDATE notes SET file_path = ?2 || substr(file_path, length(?1) + 1) "
    "WHERE file_path = ?1 OR (file_path >= ?1 || '/' AND file_path < ?1 || '0')";
constexpr std::string_view kSelectRelocated =
    "SELECT id, title, content, file_path, content_hash, created_at, updated_at, word_count, "
    "note_type, domains, aliases, frontmatter_json FROM notes "
    "WHERE file_path = ?1 OR (file_path >= ?1 || '/' AND file_path < ?1 || '0') "
    "ORDER BY file_path";
constexpr std::string_view kDeleteNote = "DELETE FROM notes WHERE id = ?1";
constexpr std::string_view kDeleteNoteAtPath = "DELETE FROM notes WHERE file_path = ?1";

}  // namespace

DbResult<bool> Database::note_exists(std::string_view id) const {
  auto statement = prepare(kNoteExists);
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  if (auto bound = statement->bind({id}); !bound) {
    return tl::unexpected(bound.error());
  }
  return statement->step();
}

DbResult<void> Database::delete_note(std::string_view id) const {
  return execute(kDeleteNote, {id});
}

DbResult<void> Database::delete_note_at_path(std::string_view path) const {
  return execute(kDeleteNoteAtPath, {path});
}

DbResult<std::vector<models::Note>> Database::relocate_notes(std::string_view old_path,
                                                             std::string_view new_path) const {
  if (auto updated = execute(kRelocatePaths, {old_path, new_path}); !updated) {
    return tl::unexpected(updated.error());
  }
  auto statement = prepare(kSelectRelocated);
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  if (auto bound = statement->bind({new_path}); !bound) {
    return tl::unexpected(bound.error());
  }
  std::vector<models::Note> moved;
  while (true) {
    auto row = statement->step();
    if (!row) {
      return tl::unexpected(row.error());
    }
    if (!*row) {
      return moved;
    }
    auto note = note_from_row(*statement);
    if (!note) {
      return tl::unexpected(note.error());
    }
    moved.push_back(std::move(*note));
  }
}

DbResult<NotesByPath> Database::get_notes_by_path_without_texts() const {
  auto statement = prepare(kSelectAllNoteRowsWithoutTexts);
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  NotesByPath notes;
  for (;;) {
    auto row = statement->step();
    if (!row) {
      return tl::unexpected(row.error());
    }
    if (!*row) {
      return notes;
    }
    // A path that is not text never equals a looked-up one.
    if (auto path = statement->text(kFilePathColumn); path) {
      notes.emplace(std::move(*path), note_from_row(*statement));
    }
  }
}

}  // namespace tessary::db
