/*
 * Converts note types to and from their text names, counts words provisionally, hashes content
 * into SHA-256 hex, builds and updates Note records, and serializes notes, summaries, file trees
 * and vault info to JSON. Each type has two writers: to_json builds a Json value, and write_json
 * appends text straight to a caller's string. The write_json writers first reserve room from a
 * size estimate and then append each key and value in a fixed order. create and update_content
 * derive the hash and word count from the content before moving it into the note.
 */
#include "models/note.hpp"

#include <openssl/evp.h>

#include <array>

#include "models/ids.hpp"
#include "models/json.hpp"
#include "models/unicode.hpp"

namespace tessary::models {

namespace {

// A text's position equals its NoteType value (Note 0 to Project 3), so to_string and
// note_type_from_str both convert by index, and reordering this table would change both.
constexpr std::array<std::string_view, 4> kNoteTypeTexts = {"note", "concept", "hub", "project"};

}  // namespace

std::string_view to_string(NoteType type) {
  // Converts by the enumerator's value; for example, Hub is 2 and gives "hub".
  return kNoteTypeTexts[static_cast<std::size_t>(type)];
}

tl::expected<NoteType, std::string> note_type_from_str(std::string_view text) {
  // The table holds only lowercase text, so "HUB" and "Hub" both match "hub" once they are
  // lowered.
  const std::string lowered = unicode::to_lower(text);
  for (std::size_t i = 0; i < kNoteTypeTexts.size(); ++i) {
    if (lowered == kNoteTypeTexts[i])
      return static_cast<NoteType>(i);
  }
  return tl::unexpected("Unknown note type: " + std::string(text));
}

// Worked example: "#tag hello [[link]] world" has four runs without white space; "#tag" and
// "[[link]]" are skipped, so the result is 2.
std::int32_t provisional_word_count(std::string_view content) {
  std::int32_t count = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < content.size();) {
    const std::size_t start = pos;
    // next_code_point moves pos past one whole code point, which can be several bytes. That is why
    // the loop has no increment, and why start is kept to test the run's first byte.
    const char32_t cp = unicode::next_code_point(content, pos);
    if (unicode::is_white_space(cp)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      // Only the first byte of a run is tested, so "a#b" still counts as one word.
      if (content[start] != '#' && content[start] != '[')
        ++count;
    }
  }
  return count;
}

std::string Note::compute_hash(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // For SHA-256, length comes back as 32, so the result is 64 lowercase hex characters.
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes its high nibble and then its low nibble; for example, 0xA7 gives "a7".
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

Note Note::create(std::string title, std::string content, std::string file_path) {
  Note note;
  note.id = new_uuid();
  note.title = std::move(title);
  // The hash and the count are taken before content is moved on the next line but one. Moving
  // first would leave them computed from a moved-from string.
  note.content_hash = compute_hash(content);
  note.word_count = provisional_word_count(content);
  note.content = std::move(content);
  note.file_path = std::move(file_path);
  // One call sets both stamps, so a new note's created_at and updated_at are exactly equal.
  note.created_at = note.updated_at = now_seconds();
  return note;
}

void Note::update_content(std::string new_content) {
  // The same order applies here: the hash and count are taken before new_content is moved away.
  content_hash = compute_hash(new_content);
  word_count = provisional_word_count(new_content);
  content = std::move(new_content);
  updated_at = now_seconds();
}

NoteSummary NoteSummary::from(const Note& note) {
  // aliases is left as nullopt, so both writers leave the "aliases" key out for a summary made
  // here.
  return {note.id,         note.title,      note.file_path, note.note_type,
          note.updated_at, note.word_count, std::nullopt};
}

Json to_json(NoteType type) {
  return std::string(to_string(type));
}

Json to_json(const Note& note) {
  Json json = Json::object();
  json["id"] = note.id;
  json["title"] = note.title;
  json["content"] = note.content;
  json["filePath"] = note.file_path;
  json["contentHash"] = note.content_hash;
  json["createdAt"] = note.created_at;
  json["updatedAt"] = note.updated_at;
  json["wordCount"] = note.word_count;
  json["noteType"] = to_json(note.note_type);
  json["domains"] = note.domains;
  json["aliases"] = note.aliases;
  if (note.frontmatter)
    json["frontmatter"] = to_json(*note.frontmatter);
  return json;
}

Json to_json(const NoteSummary& summary) {
  Json json = Json::object();
  json["id"] = summary.id;
  json["title"] = summary.title;
  json["filePath"] = summary.file_path;
  json["noteType"] = to_json(summary.note_type);
  json["updatedAt"] = summary.updated_at;
  json["wordCount"] = summary.word_count;
  if (summary.aliases)
    json["aliases"] = *summary.aliases;
  return json;
}

Json to_json(const FileTreeNode& node) {
  Json json = Json::object();
  json["name"] = node.name;
  json["path"] = node.path;
  json["isDirectory"] = node.is_directory;
  json["children"] = json_array(node.children);
  return json;
}

void write_json(std::string& out, const Note& note) {
  // The frontmatter is dumped before the reserve so that its length counts toward the room. It is
  // then appended as finished text.
  std::string frontmatter;
  if (note.frontmatter) {
    frontmatter = dump(to_json(*note.frontmatter));
  }
  // The content's escapes are a line feed's one extra character, mostly: an eighth more and
  // the other fields' room, so that a long note's answer grows once.
  reserve_text(out, note.content.size() + note.content.size() / 8 + frontmatter.size() + 512 +
                        note.title.size() + note.file_path.size());
  out += "{\"id\":";
  append_json_string(out, note.id);
  out += ",\"title\":";
  append_json_string(out, note.title);
  out += ",\"content\":";
  append_json_string(out, note.content);
  out += ",\"filePath\":";
  append_json_string(out, note.file_path);
  out += ",\"contentHash\":";
  append_json_string(out, note.content_hash);
  out += ",\"createdAt\":";
  append_json_int(out, note.created_at);
  out += ",\"updatedAt\":";
  append_json_int(out, note.updated_at);
  out += ",\"wordCount\":";
  append_json_int(out, note.word_count);
  out += ",\"noteType\":";
  append_json_string(out, to_string(note.note_type));
  out += ",\"domains\":";
  append_json_strings(out, note.domains);
  out += ",\"aliases\":";
  append_json_strings(out, note.aliases);
  if (note.frontmatter) {
    out += ",\"frontmatter\":";
    out += frontmatter;
  }
  out += '}';
}

namespace {

// The summary's object up to its aliases, left open.
void write_summary_fields(std::string& out, const NoteSummary& summary) {
  out += "{\"id\":";
  append_json_string(out, summary.id);
  out += ",\"title\":";
  append_json_string(out, summary.title);
  out += ",\"filePath\":";
  append_json_string(out, summary.file_path);
  out += ",\"noteType\":";
  append_json_string(out, to_string(summary.note_type));
  out += ",\"updatedAt\":";
  append_json_int(out, summary.updated_at);
  out += ",\"wordCount\":";
  append_json_int(out, summary.word_count);
}

}  // namespace

void write_json(std::string& out, const NoteSummary& summary) {
  write_summary_fields(out, summary);
  if (summary.aliases) {
    out += ",\"aliases\":";
    append_json_strings(out, *summary.aliases);
  }
  out += '}';
}

// The aliases key is always written, and aliases_json is never parsed. The output is valid JSON
// only if that text is.
void write_json(std::string& out, const NoteSummary& summary, std::string_view aliases_json) {
  write_summary_fields(out, summary);
  out += ",\"aliases\":";
  out += aliases_json;
  out += '}';
}

void write_json(std::string& out, const std::vector<NoteSummary>& summaries) {
  // Roughly the answer's size, so that the text grows once.
  std::size_t size = 2;
  for (const NoteSummary& summary : summaries) {
    // The 110 bytes per summary cover the fixed keys, punctuation, note type and numbers. For
    // example, one summary with a 36-byte id, a 10-byte title and a 20-byte path reserves 2 + 110
    // + 66 = 178 bytes.
    size += 110 + summary.id.size() + summary.title.size() + summary.file_path.size();
  }
  out.reserve(out.size() + size);
  out += '[';
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    if (i > 0)
      out += ',';
    // Each element uses the single-summary writer, so an element gets an "aliases" key only when
    // its own aliases are set.
    write_json(out, summaries[i]);
  }
  out += ']';
}

namespace {

// Each node needs 60 bytes for its keys and punctuation plus its name and path. The sum recurses
// over every descendant, so the single reserve in write_json covers the whole nested write.
std::size_t json_size_hint(const FileTreeNode& node) {
  std::size_t size = 60 + node.name.size() + node.path.size();
  for (const FileTreeNode& child : node.children) {
    size += json_size_hint(child);
  }
  return size;
}

void write_tree(std::string& out, const FileTreeNode& node) {
  out += "{\"name\":";
  append_json_string(out, node.name);
  out += ",\"path\":";
  append_json_string(out, node.path);
  out += node.is_directory ? ",\"isDirectory\":true" : ",\"isDirectory\":false";
  out += ",\"children\":[";
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0)
      out += ',';
    write_tree(out, node.children[i]);
  }
  // A node with no children still gets "children":[], just as a directory does.
  out += "]}";
}

}  // namespace

void write_json(std::string& out, const FileTreeNode& node) {
  out.reserve(out.size() + json_size_hint(node));
  write_tree(out, node);
}

Json to_json(const VaultInfo& info) {
  Json json = Json::object();
  json["path"] = info.path;
  json["name"] = info.name;
  json["noteCount"] = info.note_count;
  json["edgeCount"] = info.edge_count;
  if (info.records_rebuilt) {
    json["recordsRebuilt"] = *info.records_rebuilt;
  }
  return json;
}

}  // namespace tessary::models
