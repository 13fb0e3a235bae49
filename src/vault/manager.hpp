// VaultManager: one open vault, its notes on disk and in the vault's note database.
//
// The manager owns the vault folder's path (exactly as given when the vault was opened), the
// in-memory title index that resolves wiki links (note titles and aliases, lowered by the full
// Unicode mapping, to note ids), the `Database` connection to `.corvel/vault.db` and the
// vault's `VaultLock` (shared with any other manager of the same vault in this process), and
// shares the `FileSystem` through which it reads and changes the vault's files (see VaultEnv). It
// scans the vault, creates, updates, moves and deletes notes, rebuilds a note's links into edges or
// unresolved links, creates, renames, moves and deletes folders, and builds the file tree.
// It never touches the link graph or the full-text index. Moving a note or a folder changes
// the stored path of every note it holds in the same step (ids, links, aliases and
// properties stay); a failure of the database step moves the file or folder back.
//
// Paths that come from outside are confined to the vault: folder arguments holding ".." are
// refused, joined paths must begin, component by component, with the vault folder, and a
// place that is created or moved into must also lie in the vault once symbolic links are
// followed; a NUL byte is refused. Every such refusal is `VaultError::InvalidPath` with a
// fixed message. Note files are written
// through a temporary file and a rename, so a reader never sees half a note.
//
// Thread-safety: none. REQUIRES: one thread at a time uses a manager (the application state's
// vault lock). `scan_vault` itself spreads reading and parsing over the oneTBB pool.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <unordered_map>
#include <vector>

#include "db/schema.hpp"
#include "models/edge.hpp"
#include "models/note.hpp"
#include "parser/parser.hpp"
#include "vault/error.hpp"
#include "vault/file_system.hpp"
#include "vault/scan.hpp"
#include "vault/sort_order.hpp"
#include "vault/vault_lock.hpp"

namespace tessary::vault {

template <typename T>
using VaultResult = tl::expected<T, VaultError>;

using scan::ParsedFileData;

// Lowered title or alias to the id of its note; a later insert of a key replaces its note.
using TitleIndex = std::unordered_map<std::string, std::string>;
// Lowered vault path without its final ".md" to the id of its note.
using PathIndex = std::unordered_map<std::string, std::string>;

// The key under which a note's vault path names it: lowered, a final ".md" removed.
std::string path_key(std::string_view file_path);

// What an update does with a note file that another program changed since the manager last
// read or wrote it (its text no longer has the stored content hash, or it is gone).
enum class OnDiskChange {
  Refuse,     // writes nothing: VaultError::changed_on_disk
  Overwrite,  // writes the new text over it
};

// A stored note after `refresh_from_disk`, and whether its file's text was taken in.
struct DiskRefresh {
  models::Note note;
  bool changed = false;
};

// A note or folder moved on disk and in the database: its new vault-relative path and every
// stored note whose path changed, as stored now.
struct Relocation {
  std::string path;
  std::vector<models::Note> moved;
};

// What a manager works through. The defaults are the real file system and a database that
// runs every statement; tests hand in a file system or a statement hook that fails chosen
// steps.
struct VaultEnv {
  std::shared_ptr<FileSystem> files = real_file_system();
  db::StatementHook statements;
};

class VaultManager {
 public:
  // Opens the vault at `path`, creating the folder (with its missing parents) when nothing is
  // there, then the data folder `.corvel` and its `vault.db`, and loads the title index from
  // the stored notes. Every change to the vault's files and folders, and every read of a note
  // file, goes through `env.files`; every statement of the database is put to
  // `env.statements` first. The vault's `VaultLock` is taken first: `VaultError::in_use` when
  // another instance has the vault open. A `vault.db` that SQLite finds damaged is set aside in
  // `.corvel` and a new, empty one made; the scan then rebuilds the records from the files.
  static VaultResult<VaultManager> create(std::string_view path, VaultEnv env = {});

  VaultManager(VaultManager&&) = default;
  VaultManager& operator=(VaultManager&&) = default;
  VaultManager(const VaultManager&) = delete;
  VaultManager& operator=(const VaultManager&) = delete;

  // Brings the database up to date with the markdown files on disk: new files are inserted,
  // files whose text changed are updated, the rows of files that are gone are deleted (a file
  // that is there but could not be read keeps its row), and every note's links are stored
  // again, resolved by the titles, aliases and paths the files hold now. Returns the scanned
  // notes in walk order.
  VaultResult<std::vector<models::Note>> scan_vault();
  // The same scan without the list: the opening's, which needs only the database brought up
  // to date, and spares reading back the texts of the notes it kept as stored.
  VaultResult<void> sync_with_disk();

  // A new, not yet stored note made from a parse.
  models::Note create_note_from_parsed(std::string content, std::string relative_path,
                                       const parser::ParsedNote& parsed) const;
  // Takes the new content and what the parse found into the note; stores nothing. Without
  // frontmatter in the parse the note has the default type and no tags or aliases.
  void update_note_from_parsed(models::Note& note, std::string content,
                               const parser::ParsedNote& parsed) const;

  // ---- Notes ----

  // Writes `<folder>/<slug of title>.md` and stores the note. Without content the file holds
  // a first-level heading of the title. Links of other notes naming it now find it. The
  // database side is stored whole or not at all; when it fails, the file goes again.
  VaultResult<models::Note> create_note(std::string_view title, std::optional<std::string> content,
                                        std::optional<std::string_view> folder);
  // Writes the content to the note's file (even when unchanged), then the row, then its links.
  // Links of other notes follow a changed title or alias. Unless told to overwrite, a file
  // changed by another program is left as it is (see OnDiskChange). The database side is
  // stored whole or not at all; when it fails, the file is put back as it was (removed, when
  // there was none), so that file and row still agree.
  //
  // `base_hash`, when given, is the content hash of the version of the file the caller's text
  // was based on (the text it read or last wrote), and the check is made against it instead
  // of the stored hash, which a read by another caller may have moved on: the file must hold
  // that version, or already the very text being written; else ChangedOnDisk. With a base,
  // `on_change` is not consulted.
  VaultResult<models::Note> update_note(std::string_view id, std::string content,
                                        OnDiskChange on_change = OnDiskChange::Refuse,
                                        std::optional<std::string_view> base_hash = std::nullopt);
  // The stored note, first brought in step with its file when another program changed the
  // file's text: the row, its links and the links that follow a changed title or alias, as
  // an update would store them. A file that is gone answers FileGone, one whose bytes are not
  // UTF-8 text (or that is no longer a file) NotText, another read failure Io; the stored
  // note is then left as it is, as a scan would leave it.
  VaultResult<DiskRefresh> refresh_from_disk(std::string_view id);
  // Removes the file (a missing file is no error), the note's keys and its row; links to it
  // become unresolved (or find another note of that name). When the row cannot be deleted, a
  // plain file is written back.
  VaultResult<void> delete_note(std::string_view id);
  // Moves the note's file into a vault folder ("" is the top of the vault).
  VaultResult<models::Note> move_note(std::string_view id, std::string_view destination);
  // The other notes whose links the last create, update, delete or move processed again,
  // because it gave a note a title, alias or path they name or took one away (deleting takes
  // them all), so that their links are what a reopening of the vault would make of them.
  const std::vector<std::string>& relinked() const { return relinked_; }
  // Replaces the stored note's outgoing links with those of its content.
  VaultResult<void> process_note_links(const models::Note& note);
  // The path after the vault folder, '/'-separated text; InvalidPath when it lies elsewhere.
  VaultResult<std::string> get_relative_path(const std::filesystem::path& path) const;

  // ---- Folders, file tree, vault information ----

  // Each returns the folder's new vault-relative path where it has one.
  VaultResult<std::string> create_folder(std::string_view folder_path) const;
  VaultResult<void> delete_folder(std::string_view folder_path) const;
  VaultResult<Relocation> rename_folder(std::string_view old_path, std::string_view new_name);
  VaultResult<Relocation> move_folder(std::string_view source_path, std::string_view destination);
  // Folders and markdown files of the vault, hidden entries left out; name-asc by default.
  VaultResult<models::FileTreeNode> get_file_tree(std::optional<SortOrder> order) const;
  VaultResult<models::FileTreeNode> build_file_tree(const std::filesystem::path& path,
                                                    std::string name, SortOrder order) const;
  // Appends the JSON text of get_file_tree's answer without making the records; on a failure
  // `out` is left as it was.
  VaultResult<void> write_file_tree_json(std::optional<SortOrder> order, std::string& out) const;
  VaultResult<models::VaultInfo> get_vault_info() const;
  // Every stored note, most recently updated first.
  VaultResult<std::vector<models::NoteSummary>> list_notes() const;
  // Appends the JSON text of list_notes' answer without keeping the list; on a failure `out`
  // is left as it was.
  VaultResult<void> write_note_list_json(std::string& out) const;

  const std::filesystem::path& vault_path() const { return vault_path_; }
  // Where `create` set a damaged database aside (".corvel/vault.db.damaged-N"), if it did.
  const std::optional<std::string>& set_aside_database() const { return set_aside_database_; }
  const TitleIndex& title_index() const { return title_index_; }
  // The note a link's lowered target names: by title or alias, else by vault path.
  std::optional<std::string> resolve(const std::string& lowered_target) const;
  // The connection, for callers that read notes themselves. REQUIRES: the vault lock is held.
  const db::Database& db() const { return db_; }

 private:
  VaultManager(std::filesystem::path vault_path, db::Database db, std::shared_ptr<FileSystem> files)
      : vault_path_(std::move(vault_path)), files_(std::move(files)), db_(std::move(db)) {}

  // A wiki link waiting for resolution.
  struct PendingLink {
    std::size_t source;  // the source note's place in the scan's list
    std::string target;  // lowered
    std::string context;
    std::int32_t line = 0;
  };

  // The stored note with this id; NoteNotFound when there is none.
  VaultResult<models::Note> stored_note(std::string_view id) const;
  // Takes the new text of the note's file (already on disk at `path`) into the note, its row,
  // its links and the links that follow a changed title or alias, all of it or, on a failure,
  // nothing.
  VaultResult<models::Note> store_content(models::Note note, std::string content,
                                          const std::filesystem::path& path);
  // Runs `steps`, the database side of one note operation, in one transaction: all of it is
  // stored, or nothing, and then the title index is read again as the rows are.
  template <typename Steps>
  VaultResult<void> all_or_nothing(Steps&& steps);
  // Fills the title and path indexes from the stored notes, as an opening does.
  VaultResult<void> load_title_index();
  // The scan; fills `as_stored`, when given, with the scanned notes as stored after it.
  VaultResult<void> scan(std::vector<models::Note>* as_stored);
  void index_note_keys(const models::Note& note);
  void index_keys(const std::string& id, std::string_view title,
                  const std::vector<std::string>& aliases);
  // `create_note_from_parsed` for a scanned file, taking its content and hash, with the id given.
  models::Note create_scanned_note(ParsedFileData& file, std::string id) const;
  // A stored note's fields from a new parse of its unchanged text: content, hash and times stay.
  void reapply_parse(models::Note& note, const parser::ParsedNote& parsed) const;
  // The link rows to store for some notes, each list in the order of the links.
  struct ResolvedLinks {
    std::vector<models::Edge> edges;
    std::vector<models::UnresolvedLink> unresolved;
  };
  // Which note ids name stored notes (defined with the manager's code).
  class StoredNotes;
  // Adds the link to `out`: an edge when its lowered target names a stored note (a title or
  // alias before another note's path), or else when the part before a '#' or '^' does (the
  // note that holds the link when that part is empty); otherwise an unresolved link with what
  // `stored_target` names before such a mark. A key whose note is gone is dropped on the way.
  db::DbResult<void> resolve_link(const std::string& source_id, const std::string& lowered_target,
                                  const std::string& stored_target, std::string context,
                                  std::int32_t line, StoredNotes& stored_notes, ResolvedLinks& out);
  // The stored note a lowered name names, by title or alias before path; none when no key
  // names a stored note.
  db::DbResult<std::optional<std::string>> find_stored(const std::string& lowered_name,
                                                       StoredNotes& stored_notes);
  // `process_note_links` with the links of the note's content already extracted.
  VaultResult<void> write_note_links(const models::Note& note,
                                     const std::vector<parser::ExtractedLink>& links);
  // After a change of the keys `affected` (lowered titles and aliases a note gained or lost)
  // and the reload of the title index as an opening builds it: processes again the links of
  // every note with an unresolved link naming one of them, of every note with an edge into a note
  // that no longer owns one of them (`owners_before`: who owned each before the change), and
  // of `sources`. `changed` itself is left out. Fills relinked_.
  VaultResult<void> relink(const std::string& changed, const std::vector<std::string>& affected,
                           const std::vector<std::optional<std::string>>& owners_before,
                           std::vector<std::string> sources);
  // The note each key names now.
  std::vector<std::optional<std::string>> owners_of(const std::vector<std::string>& keys) const;
  // Renames `source` to `target` (which must not exist) and changes, in one transaction, the
  // stored path of the note at `source` or of every note under it. A failed database step
  // renames it back.
  VaultResult<Relocation> relocate(const std::filesystem::path& source,
                                   const std::filesystem::path& target);
  std::filesystem::path full_path(std::string_view relative) const;

  // First, so that it is released last, after the connection has closed.
  std::shared_ptr<const VaultLock> lock_;
  std::filesystem::path vault_path_;
  std::shared_ptr<FileSystem> files_;
  TitleIndex title_index_;
  PathIndex path_index_;
  std::vector<std::string> relinked_;
  db::Database db_;
  std::optional<std::string> set_aside_database_;
};

}  // namespace tessary::vault
