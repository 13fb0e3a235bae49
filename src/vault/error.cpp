/*
 * Builds a VaultError's display text from its kind. Every kind but NotInitialized shows the
 * detail, and InUse adds advice to close the other instance.
 */
#include "vault/error.hpp"

namespace tessary::vault {

std::string VaultError::to_string() const {
  switch (kind_) {
    case Kind::Io:
      return "IO error: " + detail_;
    case Kind::Database:
      return "Database error: " + detail_;
    case Kind::NotInitialized:
      return "Vault not initialized";
    case Kind::NoteNotFound:
      return "Note not found: " + detail_;
    case Kind::InvalidPath:
      return "Invalid path: " + detail_;
    case Kind::ChangedOnDisk:
      return "Note changed on disk: " + detail_;
    case Kind::FileGone:
      return "Note file is gone: " + detail_;
    case Kind::NotText:
      return "Note file is not readable text: " + detail_;
    case Kind::InUse:
      return "Vault in use: " + detail_ +
             " is open in another Tessary instance (a window or a bridge); close it there first";
  }
  // Reached only by a value outside the enumeration, which shows its bare detail.
  return detail_;
}

}  // namespace tessary::vault
