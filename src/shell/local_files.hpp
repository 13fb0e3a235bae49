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
