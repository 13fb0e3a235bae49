// Confinement of the local-file URLs (the "asset" scheme) to the open vault's folder.
// The command layer says which folder is open through a VaultFolderProvider; the resolver
// answers the real path of a requested image or refuses it. Safe from any thread as long as
// the provider is.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tessary::shell {

// The folder of the open vault, or nothing when no vault is open. Called on the main thread.
using VaultFolderProvider = std::function<std::optional<std::filesystem::path>()>;

// The content-security policy of every served vault file. A file opened as a page of its
// own (an SVG can hold script) runs nothing and loads nothing; inline styles still apply.
inline constexpr std::string_view kLocalFilePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; sandbox";

enum class LocalFileRefusal { NoVault, NotFound, OutsideVault, NotAnImage };

struct LocalFileError {
  LocalFileRefusal kind;
  std::string message;
};

// The real path of `requested` (absolute, or relative to the vault folder) when it names a
// regular image file whose real path, all symbolic links followed, lies inside the real path
// of the vault folder.
tl::expected<std::filesystem::path, LocalFileError> resolve_local_file(
    const std::optional<std::filesystem::path>& vault_folder, std::string_view requested);

}  // namespace tessary::shell
