/*
 * Works on a path's native bytes as written. components splits a path into parts, and starts_with,
 * strip_prefix and last_component all compare or pick from those parts, so containment is judged
 * part by part rather than by string prefix. The trim and has_* helpers clean or check folder text
 * given by a caller without touching the disk. resolves_within alone consults the file system: it
 * resolves the existing part of a path and then reuses starts_with on the result. slugify and
 * debug_quote turn text into a file name and into a one-line diagnostic.
 */
#include "vault/paths.hpp"

#include <algorithm>
#include <cstdio>

#include "models/unicode.hpp"

namespace tessary::vault::paths {

namespace unicode = models::unicode;

std::string to_text(const std::filesystem::path& path) {
  return unicode::to_valid_utf8(path.native());
}

std::vector<std::string> components(const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // Once the root '/' is in parts, a '.' right after it is no longer leading and is dropped, so
  // '/./a' gives '/' and 'a', while './a' keeps '.'.
  if (!text.empty() && text.front() == '/') {
    parts.emplace_back("/");
  }
  // The '<=' lets the part after the last separator be seen; pos then passes the end and the loop
  // stops.
  while (pos <= text.size()) {
    std::size_t end = text.find('/', pos);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string_view part(text.data() + pos, end - pos);
    const bool leading = parts.empty();
    if (!part.empty() && (part != "." || leading)) {
      parts.emplace_back(part);
    }
    pos = end + 1;
  }
  return parts;
}

bool starts_with(const std::filesystem::path& path, const std::filesystem::path& base) {
  return strip_prefix(path, base).has_value();
}

std::optional<std::string> strip_prefix(const std::filesystem::path& path,
                                        const std::filesystem::path& base) {
  const std::vector<std::string> full = components(path);
  const std::vector<std::string> prefix = components(base);
  // Example: '/v/notes/a.md' under '/v/' gives 'notes/a.md', but '/vault2/x' is not under
  // '/vault', because 'vault2' differs from 'vault' as a whole part.
  if (prefix.size() > full.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (full[i] != prefix[i]) {
      return std::nullopt;
    }
  }
  std::string rest;
  for (std::size_t i = prefix.size(); i < full.size(); ++i) {
    if (!rest.empty()) {
      rest += '/';
    }
    rest += full[i];
  }
  return rest;
}

std::optional<std::string> last_component(const std::filesystem::path& path) {
  std::vector<std::string> parts = components(path);
  // components drops '.' parts after the first and also ignores a trailing '/', so 'a/.' and 'a/'
  // both give 'a'.
  if (parts.empty() || parts.back() == "/" || parts.back() == ".." || parts.back() == ".") {
    return std::nullopt;
  }
  return std::move(parts.back());
}

namespace {

std::string_view trim_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == c) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string trim_folder_path(std::string_view text) {
  // '\/a/' first loses only its trailing '/', then its leading '\', leaving '/a'.
  return std::string(trim_char(trim_char(text, '/'), '\\'));
}

std::string trim_slashes(std::string_view text) {
  return std::string(trim_char(text, '/'));
}

std::string trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  std::size_t pos = 0;
  bool seen_other = false;
  // begin follows each white character until the first other one, and end sits just past the last
  // other one, so white space inside the text is kept.
  while (pos < text.size()) {
    const char32_t code_point = unicode::next_code_point(text, pos);
    if (unicode::is_white_space(code_point)) {
      if (!seen_other) {
        begin = pos;
      }
    } else {
      seen_other = true;
      end = pos;
    }
  }
  // An empty text, or one that is all white space, gives an empty string.
  if (!seen_other) {
    return {};
  }
  return std::string(text.substr(begin, end - begin));
}

bool has_dot_dot(std::string_view text) {
  // A backslash counts as a separator too, so a part is judged as a Windows path would be.
  std::size_t start = 0;
  // The '<=' makes the last part get checked, so 'a\..' is caught as well as '../a'.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("/\\", start), text.size());
    if (text.substr(start, end - start) == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool has_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

bool has_hidden_component(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    // Only '/' separates parts here, unlike has_dot_dot. '..' is two bytes beginning with '.', so
    // it also counts as hidden.
    const std::size_t end = std::min(text.find('/', start), text.size());
    // A "." part names the folder it is in.
    if (end - start > 1 && text[start] == '.') {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool resolves_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  if (has_nul(path.native()) || has_nul(root.native())) {
    return false;
  }
  std::error_code ec;
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) {
    return false;
  }
  // The deepest part that exists is resolved; the missing rest can hold no link yet.
  fs::path existing = path;
  std::vector<fs::path> missing;
  // The loop walks up one parent at a time until status succeeds, noting the names it passed; any
  // status error counts as missing. If it reaches a root with no parent and status still fails,
  // the result is false. A relative path whose every prefix failed is resolved from '.'.
  while (!existing.empty()) {
    (void)fs::status(existing, ec);
    if (!ec) {
      break;
    }
    missing.push_back(existing.filename());
    const fs::path parent = existing.parent_path();
    if (parent == existing) {
      return false;
    }
    existing = parent;
  }
  fs::path real = fs::canonical(existing.empty() ? fs::path(".") : existing, ec);
  if (ec) {
    return false;
  }
  // Missing names are re-added in their written order. Example: if '/v/out' links to '/elsewhere',
  // then '/v/out/new.md' becomes '/elsewhere/new.md', which lies outside '/v'.
  for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
    real /= *part;
  }
  return starts_with(real, real_root);
}

std::string slugify(std::string_view title) {
  std::string replaced;
  replaced.reserve(title.size());
  std::size_t pos = 0;
  while (pos < title.size()) {
    // Only U+0020 counts as a blank here, so a tab becomes '_'. Example: '  My Note?  ' becomes '
    // My Note_  ', then 'My Note_', 'My-Note_' and 'my-note_'. The '_' that replaced '?' is not
    // trimmed.
    const char32_t code_point = unicode::next_code_point(title, pos);
    if (unicode::is_alphanumeric(code_point) || code_point == U' ' || code_point == U'-' ||
        code_point == U'_') {
      unicode::append_utf8(replaced, code_point);
    } else {
      replaced += '_';
    }
  }
  std::string_view trimmed = trim_char(replaced, ' ');
  std::string dashed(trimmed);
  for (char& c : dashed) {
    if (c == ' ') {
      c = '-';
    }
  }
  return unicode::to_lower(dashed);
}

std::string debug_quote(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  std::size_t pos = 0;
  char buffer[16];
  while (pos < bytes.size()) {
    const std::size_t length = unicode::utf8_sequence_length(bytes, pos);
    // A zero length means the byte does not start a UTF-8 sequence: it is written as \x and two
    // hex digits, and the scan moves one byte on. A multibyte sequence is copied unchanged, so
    // only ASCII controls get escapes.
    if (length == 0) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(bytes[pos]));
      out += buffer;
      ++pos;
      continue;
    }
    if (length > 1) {
      out.append(bytes.substr(pos, length));
      pos += length;
      continue;
    }
    const char c = bytes[pos++];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

bool has_markdown_extension(std::string_view name) {
  const auto ends_with = [&](std::string_view suffix) {
    // The strict '>' requires at least one byte before the suffix, so '.md' alone fails. The test
    // is case-sensitive, so 'A.MD' fails too.
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  return ends_with(".md") || ends_with(".markdown");
}

}  // namespace tessary::vault::paths
