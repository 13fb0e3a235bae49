#include "vault/manager.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "db/link_rows.hpp"
#include "db/transactions.hpp"
#include "models/ids.hpp"
#include "models/unicode.hpp"
#include "vault/damaged_database.hpp"
#include "vault/paths.hpp"

namespace tessary::vault {

namespace fs = std::filesystem;
namespace unicode = models::unicode;
using models::Note;

namespace {

VaultError database_error(const db::DbError& error) {
  return VaultError::database(error.message());
}
VaultError io_error(const std::error_code& error) {
  return VaultError::io(error.message());
}

std::int32_t clamp_to_int32(std::size_t value) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value > kMax ? kMax : value);
}

// Type, tags, aliases, frontmatter and word count from the parse, exactly as a fresh scan of the
// same text gives them: without a frontmatter block a note has no tags or aliases and the
// default type.
void apply_parse(Note& note, const parser::ParsedNote& parsed) {
  note.note_type = models::NoteType::Note;
  note.domains.clear();
  note.aliases.clear();
  if (parsed.frontmatter) {
    const auto& type_text = parsed.frontmatter->note_type;
    if (type_text) {
      note.note_type = models::note_type_from_str(*type_text).value_or(models::NoteType::Note);
    }
    note.domains = parsed.frontmatter->tags;
    note.aliases = parsed.frontmatter->aliases;
  }
  note.frontmatter = parsed.frontmatter_data;
  note.word_count = clamp_to_int32(parsed.word_count);
}

// `count` new ids, ascending. Rows keyed by ids handed out in this order go in at the end of
// each index on the id, where a B-tree insert touches one leaf and fills it, instead of at a
// random place in it that splits pages all over the index. Each is still a new random id.
std::vector<std::string> ascending_ids(std::size_t count) {
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    ids.push_back(models::new_uuid());
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Gives the rows, in their order, their own new ids sorted ascending (see ascending_ids).
template <typename Row>
void sort_ids_in_row_order(std::vector<Row>& rows) {
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (Row& row : rows) {
    ids.push_back(std::move(row.id));
  }
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = std::move(ids[i]);
  }
}

// Whether anything, a dangling symbolic link included, is at the path.
bool anything_at(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Whether the file system returns the path's metadata, following symbolic links.
bool metadata_readable(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// Whether a read's system error number says the file is not there (its folder included).
bool is_gone(int error) {
  return error == ENOENT || error == ENOTDIR;
}

std::string fallback_title_of(const fs::path& file) {
  std::string stem = file.stem().native();
  return unicode::is_valid_utf8(stem) ? stem : std::string("Untitled");
}

// The lowered title and aliases of a note: the keys the title index holds for it.
std::set<std::string> keys_of(std::string_view title, const std::vector<std::string>& aliases) {
  std::set<std::string> keys{unicode::to_lower(title)};
  for (const std::string& alias : aliases) {
    keys.insert(unicode::to_lower(alias));
  }
  return keys;
}

// The keys in one set and not in the other, in either direction.
std::vector<std::string> changed_keys(const std::set<std::string>& before,
                                      const std::set<std::string>& after) {
  std::vector<std::string> changed;
  std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                std::back_inserter(changed));
  return changed;
}

// Of the stored rows that no file read by the scan gave (`unscanned`), deletes those whose
// file is gone and answers the others as stored: the rows of listed files that could not be
// read and of paths below a place the walk could not look into (`unlisted`).
db::DbResult<std::vector<Note>> settle_unscanned(const db::Database& db, const fs::path& vault,
                                                 const db::NotesByPath& unscanned,
                                                 const std::vector<fs::path>& files,
                                                 const std::vector<fs::path>& unlisted) {
  // Listed files that could not be read, and places the walk could not look into.
  std::unordered_set<std::string> listed;
  for (const fs::path& file : files) {
    if (auto relative = paths::strip_prefix(file, vault); relative) {
      listed.insert(paths::to_text(*relative));
    }
  }
  std::vector<std::string> unlisted_places;
  for (const fs::path& place : unlisted) {
    if (auto relative = paths::strip_prefix(place, vault); relative) {
      unlisted_places.push_back(paths::to_text(*relative));
    }
  }
  const auto unseen = [&](const std::string& path) {
    for (const std::string& place : unlisted_places) {
      if (place.empty() || path == place ||
          (path.starts_with(place) && path[place.size()] == '/')) {
        return true;
      }
    }
    return false;
  };
  std::vector<Note> kept;
  for (const auto& [path, row] : unscanned) {
    if (listed.contains(path) || unseen(path)) {
      if (!row) {
        continue;  // a row that does not convert stays as it is, out of the links
      }
      auto stored = db.get_note_by_path(path);
      if (!stored) {
        return tl::unexpected(stored.error());
      }
      if (*stored) {
        kept.push_back(std::move(**stored));
      }
      continue;
    }
    // Its links, unresolved links, properties and aliases go with the row, and so do the edges
    // into it; the scan then stores the links of every note that named it again, unresolved.
    if (auto deleted = db.delete_note_at_path(path); !deleted) {
      return tl::unexpected(deleted.error());
    }
  }
  // In the order of their paths, so that which of them owns a shared key does not depend on
  // the order of a hash map.
  std::sort(kept.begin(), kept.end(),
            [](const Note& a, const Note& b) { return a.file_path < b.file_path; });
  return kept;
}

}  // namespace

std::string path_key(std::string_view file_path) {
  std::string key = unicode::to_lower(file_path);
  if (key.ends_with(".md")) {
    key.resize(key.size() - 3);
  }
  return key;
}

// Whether note ids name stored notes: the ids it is told of, then one lookup for each other id.
class VaultManager::StoredNotes {
 public:
  explicit StoredNotes(const db::Database& db) : db_(db) {}
  StoredNotes(const db::Database& db, std::unordered_set<std::string_view> known)
      : db_(db), known_(std::move(known)) {}

  void know(std::string_view id) { known_.insert(id); }

  db::DbResult<bool> contains(const std::string& id) {
    if (known_.contains(id)) {
      return true;
    }
    if (auto found = looked_up_.find(id); found != looked_up_.end()) {
      return found->second;
    }
    auto row = db_.note_exists(id);
    if (!row) {
      return tl::unexpected(row.error());
    }
    looked_up_.emplace(id, *row);
    return *row;
  }

 private:
  const db::Database& db_;
  std::unordered_set<std::string_view> known_;  // views into the caller's records
  std::unordered_map<std::string, bool> looked_up_;
};

VaultResult<VaultManager> VaultManager::create(std::string_view path, VaultEnv env) {
  // The system would end the path at a NUL byte and open some other folder.
  if (paths::has_nul(path)) {
    return tl::unexpected(VaultError::invalid_path("Invalid vault path"));
  }
  fs::path vault{std::string(path)};
  if (!metadata_readable(vault)) {
    if (auto ec = env.files->create_folders(vault)) {
      return tl::unexpected(io_error(ec));
    }
  }
  const fs::path data_folder = vault / ".corvel";
  if (auto ec = env.files->create_folders(data_folder)) {
    return tl::unexpected(io_error(ec));
  }
  // The lock comes before the database: only the instance that writes the vault may set its
  // database aside.
  auto lock = VaultLock::acquire(data_folder, path);
  if (!lock) {
    return tl::unexpected(lock.error());
  }
  std::optional<std::string> set_aside;
  auto database = db::Database::open(data_folder / "vault.db", env.statements);
  if (!database && is_damaged_database(database.error())) {
    auto moved = set_aside_damaged_database(data_folder);
    if (!moved) {
      return tl::unexpected(moved.error());
    }
    set_aside = ".corvel/" + *moved;
    database = db::Database::open(data_folder / "vault.db", std::move(env.statements));
  }
  if (!database) {
    return tl::unexpected(database_error(database.error()));
  }
  db::use_writer_settings(*database);
  VaultManager manager(std::move(vault), std::move(*database), std::move(env.files));
  manager.lock_ = std::move(*lock);
  manager.set_aside_database_ = std::move(set_aside);
  if (auto loaded = manager.load_title_index(); !loaded) {
    return tl::unexpected(loaded.error());
  }
  // A save or a scan that fills the log then does not also wait for its copy into the file.
  manager.db_.checkpoint_in_background();
  return manager;
}

VaultResult<void> VaultManager::load_title_index() {
  title_index_.clear();
  auto notes = db_.get_all_title_keys();
  if (!notes) {
    return tl::unexpected(database_error(notes.error()));
  }
  // Most recently updated first, so a key shared by several notes ends with the least recently
  // updated of them.
  title_index_.reserve(notes->size() * 2);
  path_index_.clear();
  path_index_.reserve(notes->size());
  for (const db::NoteTitleKeys& note : *notes) {
    index_keys(note.id, note.title, note.aliases);
    path_index_.insert_or_assign(path_key(note.file_path), note.id);
  }
  return {};
}

void VaultManager::index_note_keys(const Note& note) {
  index_keys(note.id, note.title, note.aliases);
  path_index_.insert_or_assign(path_key(note.file_path), note.id);
}

std::optional<std::string> VaultManager::resolve(const std::string& lowered_target) const {
  if (auto key = title_index_.find(lowered_target); key != title_index_.end()) {
    return key->second;
  }
  if (auto key = path_index_.find(lowered_target); key != path_index_.end()) {
    return key->second;
  }
  return std::nullopt;
}

void VaultManager::index_keys(const std::string& id, std::string_view title,
                              const std::vector<std::string>& aliases) {
  title_index_.insert_or_assign(unicode::to_lower(title), id);
  for (const std::string& alias : aliases) {
    title_index_.insert_or_assign(unicode::to_lower(alias), id);
  }
}

fs::path VaultManager::full_path(std::string_view relative) const {
  return vault_path_ / fs::path(std::string(relative));
}

Note VaultManager::create_note_from_parsed(std::string content, std::string relative_path,
                                           const parser::ParsedNote& parsed) const {
  Note note = Note::create(parsed.title, std::move(content), std::move(relative_path));
  apply_parse(note, parsed);
  return note;
}

Note VaultManager::create_scanned_note(ParsedFileData& file, std::string id) const {
  // What Note::create makes, with the id given and the hash the pool already took of the
  // content; the parse sets the rest.
  Note note;
  note.id = std::move(id);
  note.title = file.parsed.title;
  note.content = std::move(file.content);
  note.content_hash = std::move(file.content_hash);
  note.file_path = file.relative_path;
  note.created_at = note.updated_at = models::now_seconds();
  apply_parse(note, file.parsed);
  return note;
}

void VaultManager::update_note_from_parsed(Note& note, std::string content,
                                           const parser::ParsedNote& parsed) const {
  note.update_content(std::move(content));
  note.title = parsed.title;
  apply_parse(note, parsed);
}

void VaultManager::reapply_parse(Note& note, const parser::ParsedNote& parsed) const {
  note.title = parsed.title;
  apply_parse(note, parsed);
}

VaultResult<std::vector<Note>> VaultManager::scan_vault() {
  std::vector<Note> notes;
  if (auto scanned = scan(&notes); !scanned) {
    return tl::unexpected(scanned.error());
  }
  return notes;
}

VaultResult<void> VaultManager::sync_with_disk() {
  return scan(nullptr);
}

VaultResult<void> VaultManager::scan(std::vector<Note>* as_stored) {
  db::BulkWriteTransaction transaction(db_);
  // Every stored note by its path, read in one pass instead of one lookup per file.
  auto stored_notes_by_path = db_.get_notes_by_path_without_texts();
  if (!stored_notes_by_path) {
    return tl::unexpected(database_error(stored_notes_by_path.error()));
  }
  db::NotesByPath& by_path = *stored_notes_by_path;
  // Notes read by older parser rules are read again, unchanged files included.
  auto rules_version = db_.parse_rules_version();
  if (!rules_version) {
    return tl::unexpected(database_error(rules_version.error()));
  }
  const bool reparse = *rules_version < parser::MarkdownParser::kRulesVersion;
  // A file whose text is stored as it is keeps its row, so only its links are needed.
  const scan::StoredAsIs stored_as_is = [&](const std::string& path, const std::string& hash) {
    if (reparse) {
      return false;
    }
    auto found = by_path.find(path);
    return found != by_path.end() && found->second && found->second->content_hash == hash;
  };
  std::vector<fs::path> unlisted;
  const std::vector<fs::path> files = scan::list_markdown_files(*files_, vault_path_, &unlisted);
  if (by_path.empty() && !files.empty()) {
    transaction.defer_indexes();
  }
  // The new notes' ids, handed out in walk order; files beyond the stored rows' count are the
  // most that can be new (more new ones, where stored files are gone, take ids of their own).
  std::vector<std::string> new_ids =
      ascending_ids(files.size() > by_path.size() ? files.size() - by_path.size() : 0);
  std::size_t next_new_id = 0;
  // Links resolve by what the files say now, not by the keys loaded when the manager was made,
  // which may hold titles and aliases the files no longer have.
  title_index_.clear();
  path_index_.clear();

  std::vector<Note> notes;
  notes.reserve(files.size());
  // Notes kept as stored, read above without their texts.
  std::vector<std::size_t> unchanged;
  std::vector<PendingLink> pending;
  std::size_t stored_scanned = 0;
  std::optional<VaultError> failed;
  // Each batch is stored while the next one is parsed; the first error ends the storing.
  const auto store = [&](std::vector<ParsedFileData>& batch) {
    for (ParsedFileData& file : batch) {
      auto found = by_path.find(file.relative_path);
      if (found != by_path.end() && !found->second) {
        failed = database_error(found->second.error());
        return false;
      }
      Note note;
      if (found == by_path.end()) {
        note = create_scanned_note(file, next_new_id < new_ids.size()
                                             ? std::move(new_ids[next_new_id++])
                                             : models::new_uuid());
        if (auto inserted = db_.insert_note(note, file.frontmatter_columns); !inserted) {
          failed = database_error(inserted.error());
          return false;
        }
      } else if (!file.links_only) {
        ++stored_scanned;
        note = std::move(*found->second);
        if (note.content_hash == file.content_hash) {
          // The same text read by newer rules; the row was read without its text.
          note.content = std::move(file.content);
          reapply_parse(note, file.parsed);
        } else {
          update_note_from_parsed(note, std::move(file.content), file.parsed);
        }
        if (auto updated = db_.update_note(note, file.frontmatter_columns); !updated) {
          failed = database_error(updated.error());
          return false;
        }
      } else {
        ++stored_scanned;
        note = std::move(*found->second);
        unchanged.push_back(notes.size());
      }
      index_note_keys(note);
      std::vector<parser::ExtractedLink>& links = file.parsed.links;
      for (std::size_t i = 0; i < links.size(); ++i) {
        pending.push_back({notes.size(), std::move(file.lowered_targets[i]),
                           std::move(links[i].context), clamp_to_int32(links[i].line)});
      }
      if (as_stored == nullptr) {
        // Written; from here on only the id is needed. The text goes back to the batch, which
        // the pool frees.
        file.content = std::exchange(note.content, std::string());
      }
      notes.push_back(std::move(note));
    }
    return true;
  };
  // Lookups of `stored_as_is` on the pool read other files' entries than the ones `store`
  // takes notes out of: a path is listed once.
  scan::read_and_parse(*files_, vault_path_, files, stored_as_is, store);
  if (failed) {
    return tl::unexpected(std::move(*failed));
  }
  const std::size_t scanned = notes.size();
  if (stored_scanned != by_path.size()) {
    // Some stored rows belong to no file read now: the rows of files that are gone go, those of
    // files that are there but could not be read stay, and take part in the links below.
    for (std::size_t i = 0; i < scanned; ++i) {
      by_path.erase(notes[i].file_path);
    }
    auto kept = settle_unscanned(db_, vault_path_, by_path, files, unlisted);
    if (!kept) {
      return tl::unexpected(database_error(kept.error()));
    }
    for (Note& note : *kept) {
      // A note read now owns its keys before one whose file could not be read.
      title_index_.try_emplace(unicode::to_lower(note.title), note.id);
      for (const std::string& alias : note.aliases) {
        title_index_.try_emplace(unicode::to_lower(alias), note.id);
      }
      path_index_.try_emplace(path_key(note.file_path), note.id);
      for (parser::ExtractedLink& link : parser::MarkdownParser::extract_links(note.content)) {
        pending.push_back({notes.size(), unicode::to_lower(link.target), std::move(link.context),
                           clamp_to_int32(link.line)});
      }
      note.content = std::string();
      notes.push_back(std::move(note));
    }
  }
  // What is left of the stored rows (the texts of unchanged files) is not needed for the links.
  by_path = {};

  // Every scanned note's links are stored again, as if its old rows were deleted first.
  std::unordered_set<std::string_view> sources;
  sources.reserve(notes.size());
  for (const Note& note : notes) {
    sources.insert(note.id);
  }
  auto stored_links = db::link_rows::read_of_notes(db_, sources);
  if (!stored_links) {
    return tl::unexpected(database_error(stored_links.error()));
  }
  // The rows read hold views of the notes' ids, not of the set's entries.
  StoredNotes stored_notes(db_, std::move(sources));
  ResolvedLinks resolved;
  resolved.edges.reserve(pending.size());
  for (PendingLink& link : pending) {
    // The scan stores an unresolved target lowered.
    auto done = resolve_link(notes[link.source].id, link.target, link.target,
                             std::move(link.context), link.line, stored_notes, resolved);
    if (!done) {
      return tl::unexpected(database_error(done.error()));
    }
  }
  sort_ids_in_row_order(resolved.edges);
  sort_ids_in_row_order(resolved.unresolved);
  if (auto written =
          db::link_rows::replace(db_, *stored_links, resolved.edges, resolved.unresolved);
      !written) {
    return tl::unexpected(database_error(written.error()));
  }
  if (reparse) {
    if (auto marked = db_.set_parse_rules_version(parser::MarkdownParser::kRulesVersion); !marked) {
      return tl::unexpected(database_error(marked.error()));
    }
  }
  if (auto committed = transaction.commit(); !committed) {
    return tl::unexpected(database_error(committed.error()));
  }
  notes.resize(scanned);
  if (as_stored != nullptr) {
    // The scan wrote none of these rows, so they read now as they did before it.
    for (std::size_t i : unchanged) {
      auto stored = db_.get_note_by_path(notes[i].file_path);
      if (!stored) {
        return tl::unexpected(database_error(stored.error()));
      }
      if (*stored) {
        notes[i] = std::move(**stored);
      }
    }
    *as_stored = std::move(notes);
  }
  return {};
}

db::DbResult<std::optional<std::string>> VaultManager::find_stored(const std::string& lowered_name,
                                                                   StoredNotes& stored_notes) {
  // A title or alias first, then a vault path.
  for (auto* index : {&title_index_, &path_index_}) {
    auto key = index->find(lowered_name);
    if (key == index->end()) {
      continue;
    }
    auto exists = stored_notes.contains(key->second);
    if (!exists) {
      return tl::unexpected(exists.error());
    }
    if (*exists) {
      return key->second;
    }
    // A key can outlive its note (an old title of a deleted note). Such a key is no match:
    // drop it, and look further.
    index->erase(key);
  }
  return std::nullopt;
}

db::DbResult<void> VaultManager::resolve_link(const std::string& source_id,
                                              const std::string& lowered_target,
                                              const std::string& stored_target, std::string context,
                                              std::int32_t line, StoredNotes& stored_notes,
                                              ResolvedLinks& out) {
  // The whole target first, so a note whose title holds a '#' is still found by it.
  auto found = find_stored(lowered_target, stored_notes);
  if (!found) {
    return tl::unexpected(found.error());
  }
  const parser::LinkTarget named = parser::split_link_target(lowered_target);
  if (!*found && named.has_section) {
    if (named.note.empty()) {
      found = std::optional<std::string>(source_id);
    } else if (found = find_stored(std::string(named.note), stored_notes); !found) {
      return tl::unexpected(found.error());
    }
  }
  if (*found) {
    models::Edge edge = models::Edge::create(source_id, **found, models::EdgeRelation::LinksTo);
    edge.context = std::move(context);
    edge.line_number = line;
    out.edges.push_back(std::move(edge));
    return {};
  }
  models::UnresolvedLink unresolved = models::UnresolvedLink::create(
      source_id, std::string(parser::split_link_target(stored_target).note));
  unresolved.context = std::move(context);
  unresolved.line_number = line;
  out.unresolved.push_back(std::move(unresolved));
  return {};
}

VaultResult<void> VaultManager::process_note_links(const Note& note) {
  return write_note_links(note, parser::MarkdownParser::extract_links(note.content));
}

VaultResult<void> VaultManager::write_note_links(const Note& note,
                                                 const std::vector<parser::ExtractedLink>& links) {
  // One commit for all of the note's link rows, with the outcome of the statements run one by
  // one.
  auto written = db_.write_batch([&]() -> db::DbResult<void> {
    auto stored = db::link_rows::read_of_note(db_, note.id);
    if (!stored) {
      return tl::unexpected(stored.error());
    }
    StoredNotes stored_notes(db_);
    stored_notes.know(note.id);
    for (const db::link_rows::StoredEdge& row : stored->edges) {
      if (row.target_exists) {
        stored_notes.know(row.target_id);
      }
    }
    ResolvedLinks resolved;
    resolved.edges.reserve(links.size());
    for (const parser::ExtractedLink& link : links) {
      // A note operation stores an unresolved target as written.
      auto done = resolve_link(note.id, unicode::to_lower(link.target), link.target, link.context,
                               clamp_to_int32(link.line), stored_notes, resolved);
      if (!done) {
        return done;
      }
    }
    return db::link_rows::replace(db_, *stored, resolved.edges, resolved.unresolved);
  });
  if (!written) {
    return tl::unexpected(database_error(written.error()));
  }
  return {};
}

std::vector<std::optional<std::string>> VaultManager::owners_of(
    const std::vector<std::string>& keys) const {
  std::vector<std::optional<std::string>> owners;
  owners.reserve(keys.size());
  for (const std::string& key : keys) {
    owners.push_back(resolve(key));
  }
  return owners;
}

VaultResult<void> VaultManager::relink(const std::string& changed,
                                       const std::vector<std::string>& affected,
                                       const std::vector<std::optional<std::string>>& owners_before,
                                       std::vector<std::string> sources) {
  relinked_.clear();
  if (affected.empty() && sources.empty()) {
    return {};
  }
  const std::set<std::string> keys(affected.begin(), affected.end());
  auto unresolved = db_.get_all_unresolved_links();
  if (!unresolved) {
    return tl::unexpected(database_error(unresolved.error()));
  }
  for (const models::UnresolvedLink& link : *unresolved) {
    const std::string target = unicode::to_lower(link.target_title);
    if (keys.contains(target) && resolve(target)) {
      sources.push_back(link.source_id);
    }
  }
  const auto owners_after = owners_of(affected);
  std::set<std::string> left;
  for (std::size_t i = 0; i < affected.size(); ++i) {
    if (owners_before[i] && owners_before[i] != owners_after[i]) {
      left.insert(*owners_before[i]);
    }
  }
  for (const std::string& owner : left) {
    auto backlinks = db_.get_backlink_notes(owner);
    if (!backlinks) {
      return tl::unexpected(database_error(backlinks.error()));
    }
    for (const models::NoteSummary& source : *backlinks) {
      sources.push_back(source.id);
    }
  }
  std::sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  std::erase(sources, changed);
  for (const std::string& id : sources) {
    auto note = db_.get_note(id);
    if (!note) {
      return tl::unexpected(database_error(note.error()));
    }
    if (!*note) {
      continue;
    }
    if (auto links = process_note_links(**note); !links) {
      return links;
    }
    relinked_.push_back(id);
  }
  return {};
}

VaultResult<Relocation> VaultManager::relocate(const fs::path& source, const fs::path& target) {
  auto old_path = get_relative_path(source);
  if (!old_path) {
    return tl::unexpected(old_path.error());
  }
  auto new_path = get_relative_path(target);
  if (!new_path) {
    return tl::unexpected(new_path.error());
  }
  if (auto ec = files_->rename(source, target)) {
    return tl::unexpected(io_error(ec));
  }
  auto stored = [&]() -> db::DbResult<std::vector<Note>> {
    db::WriteTransaction transaction(db_);
    if (auto begun = transaction.begin(); !begun) {
      return tl::unexpected(begun.error());
    }
    auto moved = db_.relocate_notes(*old_path, *new_path);
    if (!moved) {
      return moved;
    }
    if (auto committed = transaction.commit(); !committed) {
      return tl::unexpected(committed.error());
    }
    return moved;
  }();
  if (!stored) {
    // Disk and database must agree: the entry goes back where the stored paths say it is.
    (void)files_->rename(target, source);
    return tl::unexpected(database_error(stored.error()));
  }
  // Links may name the moved notes by their old or their new paths.
  std::set<std::string> keys;
  for (const Note& note : *stored) {
    keys.insert(path_key(note.file_path));
    keys.insert(path_key(*old_path + note.file_path.substr(new_path->size())));
  }
  const std::vector<std::string> affected(keys.begin(), keys.end());
  const auto owners_before = owners_of(affected);
  relinked_.clear();
  if (auto loaded = load_title_index(); !loaded) {
    return tl::unexpected(loaded.error());
  }
  if (auto relinked = relink({}, affected, owners_before, {}); !relinked) {
    return tl::unexpected(relinked.error());
  }
  return Relocation{std::move(*new_path), std::move(*stored)};
}

template <typename Steps>
VaultResult<void> VaultManager::all_or_nothing(Steps&& steps) {
  auto done = [&]() -> VaultResult<void> {
    db::WriteTransaction transaction(db_);
    if (auto begun = transaction.begin(); !begun) {
      return tl::unexpected(database_error(begun.error()));
    }
    if (auto stepped = steps(); !stepped) {
      return stepped;
    }
    if (auto committed = transaction.commit(); !committed) {
      return tl::unexpected(database_error(committed.error()));
    }
    return {};
  }();
  if (!done) {
    // The rows are as they were before the steps, and so must be the keys that resolve links.
    relinked_.clear();
    (void)load_title_index();
  }
  return done;
}

VaultResult<Note> VaultManager::create_note(std::string_view title,
                                            std::optional<std::string> content,
                                            std::optional<std::string_view> folder) {
  std::string text = content ? std::move(*content) : "# " + std::string(title) + "\n\n";
  const std::string slug = paths::slugify(title);

  std::string relative = slug + ".md";
  if (folder) {
    const std::string trimmed = paths::trim_slashes(*folder);
    if (paths::has_dot_dot(trimmed) || paths::has_nul(trimmed)) {
      return tl::unexpected(VaultError::invalid_path("Invalid folder path"));
    }
    if (paths::has_hidden_component(trimmed)) {
      return tl::unexpected(VaultError::invalid_path(std::string(paths::kHiddenFolderMessage)));
    }
    // The folder in the form a scan finds it again: no doubled '/', no "." parts.
    std::string normalised;
    for (const std::string& part : paths::components(trimmed)) {
      normalised += part;
      normalised += '/';
    }
    relative = normalised + relative;
  }
  if (slug.empty()) {
    // ".md" would be a hidden file that no later scan reads.
    return tl::unexpected(VaultError::invalid_path("Note title cannot be empty"));
  }

  const fs::path path = full_path(relative);
  // A folder inside the vault may be a link; it must not lead into a hidden folder.
  if (auto refused =
          paths::write_refusal({path.parent_path()}, vault_path_, "Path must be within vault")) {
    return tl::unexpected(VaultError::invalid_path(std::move(*refused)));
  }
  if (!metadata_readable(path.parent_path())) {
    if (auto ec = files_->create_folders(path.parent_path())) {
      return tl::unexpected(io_error(ec));
    }
  }
  if (anything_at(path)) {
    return tl::unexpected(VaultError::invalid_path("File already exists: " + relative));
  }
  if (auto written = files_->write_file(path, text, WriteMode::CreateNew); !written) {
    return tl::unexpected(io_error(written.error()));
  }

  const parser::ParsedNote parsed = parser::MarkdownParser::parse(text, slug);
  Note note = create_note_from_parsed(std::move(text), relative, parsed);
  std::set<std::string> keys = keys_of(note.title, note.aliases);
  keys.insert(path_key(note.file_path));
  const std::vector<std::string> affected(keys.begin(), keys.end());
  const auto owners_before = owners_of(affected);
  relinked_.clear();
  auto stored = all_or_nothing([&]() -> VaultResult<void> {
    if (auto inserted = db_.insert_note(note); !inserted) {
      return tl::unexpected(database_error(inserted.error()));
    }
    if (auto loaded = load_title_index(); !loaded) {
      return loaded;
    }
    if (auto links = write_note_links(note, parsed.links); !links) {
      return links;
    }
    return relink(note.id, affected, owners_before, {});
  });
  if (!stored) {
    // No row names the new file: it goes, so that the note can be created again.
    (void)files_->remove_file(path);
    return tl::unexpected(stored.error());
  }
  return note;
}

VaultResult<Note> VaultManager::stored_note(std::string_view id) const {
  auto found = db_.get_note(id);
  if (!found) {
    return tl::unexpected(database_error(found.error()));
  }
  if (!*found) {
    return tl::unexpected(VaultError::note_not_found(std::string(id)));
  }
  return std::move(**found);
}

VaultResult<Note> VaultManager::update_note(std::string_view id, std::string content,
                                            OnDiskChange on_change,
                                            std::optional<std::string_view> base_hash) {
  auto found = stored_note(id);
  if (!found) {
    return tl::unexpected(found.error());
  }
  Note note = std::move(*found);
  const fs::path path = full_path(note.file_path);
  if (auto refused =
          paths::write_refusal({path.parent_path()}, vault_path_, "Path must be within vault")) {
    return tl::unexpected(VaultError::invalid_path(std::move(*refused)));
  }
  // What the file holds now: the text another program wrote, and what to put back when the
  // database does not take the new text.
  auto on_disk = files_->read_file(path);
  const bool missing = !on_disk && is_gone(on_disk.error());
  if (base_hash || on_change == OnDiskChange::Refuse) {
    // The text another program wrote would be lost; the caller decides.
    if (!on_disk && !missing) {
      return tl::unexpected(io_error(std::error_code(on_disk.error(), std::system_category())));
    }
    const bool as_expected =
        on_disk && (base_hash ? Note::compute_hash(*on_disk) == *base_hash || *on_disk == content
                              : Note::compute_hash(*on_disk) == note.content_hash);
    if (!as_expected) {
      return tl::unexpected(VaultError::changed_on_disk(note.file_path));
    }
  }
  if (auto written = files_->write_file(path, content, WriteMode::Replace); !written) {
    return tl::unexpected(io_error(written.error()));
  }
  auto stored = store_content(std::move(note), std::move(content), path);
  if (!stored) {
    // The row still holds the hash of what was there, and so must the file: else the next save
    // of this very text would be refused as a change made on disk.
    if (on_disk) {
      (void)files_->write_file(path, *on_disk, WriteMode::Replace);
    } else if (missing) {
      (void)files_->remove_file(path);
    }
  }
  return stored;
}

VaultResult<DiskRefresh> VaultManager::refresh_from_disk(std::string_view id) {
  auto found = stored_note(id);
  if (!found) {
    return tl::unexpected(found.error());
  }
  const fs::path path = full_path(found->file_path);
  auto on_disk = files_->read_file(path);
  if (!on_disk) {
    // The stored text is no version of the file: answering it would pass it off as the disk's.
    if (is_gone(on_disk.error())) {
      return tl::unexpected(VaultError::file_gone(found->file_path));
    }
    if (on_disk.error() == EISDIR) {
      return tl::unexpected(VaultError::not_text(found->file_path));
    }
    return tl::unexpected(io_error(std::error_code(on_disk.error(), std::system_category())));
  }
  if (!unicode::is_valid_utf8(*on_disk)) {
    return tl::unexpected(VaultError::not_text(found->file_path));
  }
  if (Note::compute_hash(*on_disk) == found->content_hash) {
    return DiskRefresh{std::move(*found), false};
  }
  auto stored = store_content(std::move(*found), std::move(*on_disk), path);
  if (!stored) {
    return tl::unexpected(stored.error());
  }
  return DiskRefresh{std::move(*stored), true};
}

VaultResult<Note> VaultManager::store_content(Note note, std::string content,
                                              const fs::path& path) {
  const std::set<std::string> keys_before = keys_of(note.title, note.aliases);
  const parser::ParsedNote parsed = parser::MarkdownParser::parse(content, fallback_title_of(path));
  update_note_from_parsed(note, std::move(content), parsed);
  const std::vector<std::string> affected =
      changed_keys(keys_before, keys_of(note.title, note.aliases));
  const auto owners_before = owners_of(affected);
  relinked_.clear();
  auto stored = all_or_nothing([&]() -> VaultResult<void> {
    if (auto updated = db_.update_note(note); !updated) {
      return tl::unexpected(database_error(updated.error()));
    }
    // Only a changed title or alias changes what links find; the index is then rebuilt as an
    // opening would build it, before this note's own links are resolved.
    if (!affected.empty()) {
      if (auto loaded = load_title_index(); !loaded) {
        return loaded;
      }
    }
    if (auto links = write_note_links(note, parsed.links); !links) {
      return links;
    }
    return relink(note.id, affected, owners_before, {});
  });
  if (!stored) {
    return tl::unexpected(stored.error());
  }
  return note;
}

VaultResult<void> VaultManager::delete_note(std::string_view id) {
  auto found = stored_note(id);
  if (!found) {
    return tl::unexpected(found.error());
  }
  const Note& note = *found;
  const fs::path path = full_path(note.file_path);
  if (auto refused =
          paths::write_refusal({path.parent_path()}, vault_path_, "Path must be within vault")) {
    return tl::unexpected(VaultError::invalid_path(std::move(*refused)));
  }
  relinked_.clear();
  // The edges into the note go with its row: their sources are taken first.
  auto backlinks = db_.get_backlink_notes(note.id);
  if (!backlinks) {
    return tl::unexpected(database_error(backlinks.error()));
  }
  std::vector<std::string> sources;
  for (const models::NoteSummary& source : *backlinks) {
    sources.push_back(source.id);
  }
  // A plain file's text, to put back when the row cannot be deleted: a row must not outlive
  // its file, or the note's open tab would meet a change on disk that nobody made.
  std::optional<std::string> kept;
  if (struct stat status{}; ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    if (auto text = files_->read_file(path)) {
      kept = std::move(*text);
    }
  }
  if (metadata_readable(path)) {
    if (auto ec = files_->remove_file(path)) {
      return tl::unexpected(io_error(ec));
    }
  }
  std::set<std::string> keys = keys_of(note.title, note.aliases);
  keys.insert(path_key(note.file_path));
  const std::vector<std::string> affected(keys.begin(), keys.end());
  const auto owners_before = owners_of(affected);
  if (auto deleted = db_.delete_note(note.id); !deleted) {
    if (kept) {
      (void)files_->write_file(path, *kept, WriteMode::CreateNew);
    }
    return tl::unexpected(database_error(deleted.error()));
  }
  if (auto loaded = load_title_index(); !loaded) {
    return tl::unexpected(loaded.error());
  }
  if (auto relinked = relink(note.id, affected, owners_before, std::move(sources)); !relinked) {
    return tl::unexpected(relinked.error());
  }
  return {};
}

VaultResult<Note> VaultManager::move_note(std::string_view id, std::string_view destination) {
  auto found = stored_note(id);
  if (!found) {
    return tl::unexpected(found.error());
  }
  Note note = std::move(*found);
  const std::string trimmed = paths::trim_folder_path(destination);
  if (paths::has_dot_dot(trimmed) || paths::has_nul(trimmed)) {
    return tl::unexpected(VaultError::invalid_path("Invalid path"));
  }
  if (paths::has_hidden_component(trimmed)) {
    return tl::unexpected(VaultError::invalid_path(std::string(paths::kHiddenFolderMessage)));
  }
  const fs::path source = full_path(note.file_path);
  struct stat source_status {};
  if (::stat(source.c_str(), &source_status) != 0) {
    return tl::unexpected(
        VaultError::invalid_path("Source file does not exist: " + note.file_path));
  }
  if (!S_ISREG(source_status.st_mode)) {
    return tl::unexpected(VaultError::invalid_path("Source is not a file"));
  }
  const fs::path folder = trimmed.empty() ? vault_path_ : full_path(trimmed);
  struct stat folder_status {};
  if (::stat(folder.c_str(), &folder_status) != 0) {
    return tl::unexpected(
        VaultError::invalid_path("Destination folder does not exist: " + trimmed));
  }
  if (!S_ISDIR(folder_status.st_mode)) {
    return tl::unexpected(VaultError::invalid_path("Destination is not a directory"));
  }
  // The file moves itself out of its folder (a link moves as a link); the destination is
  // entered, so a link there must not lead into a hidden folder.
  if (!paths::starts_with(source, vault_path_) || !paths::starts_with(folder, vault_path_)) {
    return tl::unexpected(VaultError::invalid_path("Paths must be within vault"));
  }
  if (auto refused = paths::write_refusal({source.parent_path(), folder}, vault_path_,
                                          "Paths must be within vault")) {
    return tl::unexpected(VaultError::invalid_path(std::move(*refused)));
  }
  const auto file_name = paths::last_component(source);
  if (!file_name) {
    return tl::unexpected(VaultError::invalid_path("Invalid source file name"));
  }
  const fs::path target = folder / *file_name;
  if (anything_at(target)) {
    return tl::unexpected(VaultError::invalid_path("A file with name '" +
                                                   unicode::to_valid_utf8(*file_name) +
                                                   "' already exists in destination"));
  }
  auto relocated = relocate(source, target);
  if (!relocated) {
    return tl::unexpected(relocated.error());
  }
  if (relocated->moved.size() != 1) {
    return tl::unexpected(VaultError::note_not_found(note.id));
  }
  return std::move(relocated->moved.front());
}

VaultResult<std::string> VaultManager::get_relative_path(const fs::path& path) const {
  auto relative = paths::strip_prefix(path, vault_path_);
  if (!relative) {
    return tl::unexpected(VaultError::invalid_path(paths::to_text(path)));
  }
  return unicode::to_valid_utf8(*relative);
}

}  // namespace tessary::vault
