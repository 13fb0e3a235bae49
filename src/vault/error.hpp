// VaultError: the error of every vault-manager operation, with its display text.
#pragma once

#include <string>
#include <utility>

namespace tessary::vault {

class VaultError {
 public:
  enum class Kind {
    Io,
    Database,
    NotInitialized,
    NoteNotFound,
    InvalidPath,
    ChangedOnDisk,
    FileGone,
    NotText,
    InUse,
  };

  static VaultError io(std::string what) { return {Kind::Io, std::move(what)}; }
  static VaultError database(std::string what) { return {Kind::Database, std::move(what)}; }
  static VaultError not_initialized() { return {Kind::NotInitialized, {}}; }
  static VaultError note_not_found(std::string id) { return {Kind::NoteNotFound, std::move(id)}; }
  static VaultError invalid_path(std::string message) {
    return {Kind::InvalidPath, std::move(message)};
  }
  // The note's file no longer holds the text last read or written: another program changed
  // or removed it. Carries the note's vault-relative path.
  static VaultError changed_on_disk(std::string path) {
    return {Kind::ChangedOnDisk, std::move(path)};
  }
  // The note's file is no longer there (deleted or moved away by another program), so the
  // stored text is no version of it. Carries the note's vault-relative path.
  static VaultError file_gone(std::string path) { return {Kind::FileGone, std::move(path)}; }
  // The note's file holds bytes that are not UTF-8 text (or is no longer a file). Carries the
  // note's vault-relative path.
  static VaultError not_text(std::string path) { return {Kind::NotText, std::move(path)}; }
  // Another instance of the application (a window or a bridge) has the vault open and alone
  // writes it. Carries the vault's path.
  static VaultError in_use(std::string vault) { return {Kind::InUse, std::move(vault)}; }

  Kind kind() const { return kind_; }
  // What the variant carries: the error text, the note id, the path message, the note's path or
  // the vault's path.
  const std::string& detail() const { return detail_; }
  // "IO error: ...", "Database error: ...", "Vault not initialized", "Note not found: ...",
  // "Invalid path: ...", "Note changed on disk: ...", "Note file is gone: ...",
  // "Note file is not readable text: ...", "Vault in use: ...".
  std::string to_string() const;

  bool operator==(const VaultError&) const = default;

 private:
  VaultError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace tessary::vault
