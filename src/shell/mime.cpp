/*
 * Maps a path's last extension to a MIME type by scanning a fixed table of 24 entries in order,
 * after lower-casing the extension. A path with no usable extension, or with one missing from the
 * table, gets the generic binary type.
 */
#include "shell/mime.hpp"

#include <array>
#include <string>
#include <utility>

namespace tessary::shell {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes = {{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"ico", "image/x-icon"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"xml", "application/xml"},
}};

}  // namespace

std::string_view mime_type_for(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name, so "a.d/readme" has no extension;
  // "name." yields an empty extension that matches nothing.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  // Only ASCII letters are folded, so "Photo.JPG" becomes "jpg" and maps to image/jpeg.
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, type] : kTypes) {
    if (known == ext)
      return type;
  }
  return "application/octet-stream";
}

bool is_image_mime_type(std::string_view mime) {
  // A plain prefix test, so every image entry in the table counts, including image/svg+xml and
  // image/x-icon.
  return mime.starts_with("image/");
}

}  // namespace tessary::shell
