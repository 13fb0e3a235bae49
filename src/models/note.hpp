// Note records: Note, NoteSummary, NoteType, FileTreeNode, VaultInfo.
//
// Plain values that own their contents; copies are deep. JSON forms are written, never
// read, with keys in field order (see json.hpp for the number rules).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "models/json.hpp"
#include "models/property.hpp"

namespace tessary::models {

enum class NoteType : std::uint8_t { Note = 0, Concept = 1, Hub = 2, Project = 3 };

std::string_view to_string(NoteType type);
// Full Unicode lower-casing, then an exact comparison; nothing is trimmed.
// Fails with "Unknown note type: " and the input as given.
tl::expected<NoteType, std::string> note_type_from_str(std::string_view text);

struct Note {
  std::string id;
  std::string title;
  std::string content;
  std::string file_path;
  std::string content_hash;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int32_t word_count = 0;
  NoteType note_type = NoteType::Note;
  std::vector<std::string> domains;
  std::vector<std::string> aliases;
  std::optional<FrontmatterData> frontmatter;

  // A new note: fresh id, hash of the content, created = updated = now, provisional word count.
  static Note create(std::string title, std::string content, std::string file_path);
  static std::string compute_hash(std::string_view text);
  // Replaces the content, its hash and provisional word count, and stamps updated_at.
  void update_content(std::string new_content);

  bool operator==(const Note&) const = default;
};

// Words of the whole content separated by white space whose first character is neither
// '#' nor '['. The vault manager replaces it with the parser's count of the body.
std::int32_t provisional_word_count(std::string_view content);

struct NoteSummary {
  std::string id;
  std::string title;
  std::string file_path;
  NoteType note_type = NoteType::Note;
  std::int64_t updated_at = 0;
  std::int32_t word_count = 0;
  // Only in the note list, which the interface resolves wiki links with.
  std::optional<std::vector<std::string>> aliases;

  static NoteSummary from(const Note& note);
  bool operator==(const NoteSummary&) const = default;
};

struct FileTreeNode {
  std::string name;
  std::string path;
  bool is_directory = false;
  std::vector<FileTreeNode> children;

  bool operator==(const FileTreeNode&) const = default;
};

struct VaultInfo {
  std::string path;
  std::string name;
  std::int32_t note_count = 0;
  std::int32_t edge_count = 0;
  // Only in the answer of the opening that found the database damaged and rebuilt it from the
  // files: where the damaged file was kept, relative to the vault folder. Left out of the JSON
  // when absent.
  std::optional<std::string> records_rebuilt;

  bool operator==(const VaultInfo&) const = default;
};

Json to_json(NoteType type);
Json to_json(const Note& note);
Json to_json(const NoteSummary& summary);
Json to_json(const FileTreeNode& node);
Json to_json(const VaultInfo& info);

// Append the same text as dumping `to_json` of the value (a list as an array in order).
void write_json(std::string& out, const Note& note);
void write_json(std::string& out, const NoteSummary& summary);
// `write_json` of the summary with its aliases set to the list whose JSON text `aliases_json`
// is (the text is copied as it stands).
void write_json(std::string& out, const NoteSummary& summary, std::string_view aliases_json);
void write_json(std::string& out, const std::vector<NoteSummary>& summaries);
void write_json(std::string& out, const FileTreeNode& node);

}  // namespace tessary::models
