/*
 * Turns an asset request into a real file path only after a fixed order of checks: an open vault,
 * well-formed text, both paths canonicalised, containment, a regular file, an image type. Each
 * refusal carries a kind that the caller maps to an error code.
 */
#include "shell/local_files.hpp"

#include <system_error>

#include "shell/mime.hpp"

namespace tessary::shell {

namespace fs = std::filesystem;

namespace {

tl::unexpected<LocalFileError> refuse(LocalFileRefusal kind, std::string message) {
  return tl::unexpected(LocalFileError{kind, std::move(message)});
}

// Component-wise: "/vault-old" is not inside "/vault".
bool is_inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  // Each root component must equal the candidate's component at the same place; a candidate equal
  // to the root counts as inside.
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c)
      return false;
  }
  return true;
}

}  // namespace

tl::expected<fs::path, LocalFileError> resolve_local_file(
    const std::optional<fs::path>& vault_folder, std::string_view requested) {
  if (!vault_folder)
    return refuse(LocalFileRefusal::NoVault, "No vault is open");
  // An embedded NUL would cut the path short at the system call.
  if (requested.empty() || requested.find('\0') != std::string_view::npos) {
    return refuse(LocalFileRefusal::NotFound, "Invalid file path");
  }
  std::error_code ec;
  const fs::path root = fs::canonical(*vault_folder, ec);
  if (ec)
    return refuse(LocalFileRefusal::NoVault, "The vault folder cannot be read");

  const fs::path asked(requested);
  const fs::path joined = asked.is_absolute() ? asked : *vault_folder / asked;
  const fs::path real = fs::canonical(joined, ec);
  if (ec)
    return refuse(LocalFileRefusal::NotFound, "File not found");
  // Both paths are canonical here, so ".." and symbolic links leading out of the vault are caught.
  if (!is_inside(root, real)) {
    return refuse(LocalFileRefusal::OutsideVault, "File outside the vault");
  }
  if (!fs::is_regular_file(real, ec))
    return refuse(LocalFileRefusal::NotFound, "Not a file");
  if (!is_image_mime_type(mime_type_for(real.string()))) {
    return refuse(LocalFileRefusal::NotAnImage, "Not an image file");
  }
  return real;
}

}  // namespace tessary::shell
