#include "vault/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "db/schema.hpp"
#include "models/note.hpp"
#include "models/unicode.hpp"
#include "vault/paths.hpp"

namespace tessary::vault::scan {

namespace fs = std::filesystem;
using paths::FolderId;
using paths::has_markdown_extension;

namespace {

bool is_hidden(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

struct Entry {
  std::string name;
  unsigned char type;
};

// The folder's entries in listing order, or none when it cannot be read.
std::optional<std::vector<Entry>> read_folder(const FileSystem& file_system,
                                              const fs::path& folder) {
  auto listing = file_system.list_folder(folder);
  if (!listing) {
    return std::nullopt;
  }
  std::vector<Entry> entries;
  while (auto entry = listing->next()) {
    entries.push_back({std::string(entry->name), entry->type});
  }
  return entries;
}

// Whether a failed stat says that nothing is at the path (a broken or looping link, an entry
// that vanished), rather than that the path could not be looked at.
bool nothing_there(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

void walk(const FileSystem& file_system, const fs::path& folder, std::vector<FolderId>& ancestry,
          std::vector<fs::path>& out, std::vector<fs::path>* unlisted) {
  auto entries = read_folder(file_system, folder);
  if (!entries) {
    if (unlisted != nullptr) {
      unlisted->push_back(folder);
    }
    return;
  }
  for (const Entry& entry : *entries) {
    if (is_hidden(entry.name)) {
      continue;  // neither a hidden file nor anything below a hidden folder is kept
    }
    fs::path path = folder / entry.name;
    bool is_file = entry.type == DT_REG;
    bool is_folder = false;
    struct stat status {};
    if (entry.type != DT_REG) {
      if (::stat(path.c_str(), &status) != 0) {
        if (unlisted != nullptr && !nothing_there(errno)) {
          unlisted->push_back(std::move(path));
        }
        continue;
      }
      is_file = S_ISREG(status.st_mode);
      is_folder = S_ISDIR(status.st_mode);
    }
    if (is_folder) {
      const FolderId id{status.st_dev, status.st_ino};
      bool loops = false;
      for (const FolderId& ancestor : ancestry) {
        loops = loops || ancestor == id;
      }
      if (loops) {
        continue;  // a link back into its own ancestry
      }
      ancestry.push_back(id);
      walk(file_system, path, ancestry, out, unlisted);
      ancestry.pop_back();
    } else if (is_file && has_markdown_extension(entry.name)) {
      out.push_back(std::move(path));
    }
  }
}

std::string system_error_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

// Calls `body(begin, end)` on disjoint ranges covering [0, count), in parallel, and returns
// when every call has.
template <typename Body>
void for_each_range(std::size_t count, const Body& body) {
#if defined(__SANITIZE_THREAD__)
  // The system's oneTBB is built without ThreadSanitizer, which therefore cannot see the order
  // its task start and join give; under it the ranges run on plain threads, whose start and
  // join it does see.
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  const std::size_t step = (count + workers - 1) / workers;
  std::vector<std::jthread> threads;
  for (std::size_t begin = 0; begin < count; begin += step) {
    threads.emplace_back([&body, begin, end = std::min(count, begin + step)] { body(begin, end); });
  }
#else
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, count),
      [&](const tbb::blocked_range<std::size_t>& range) { body(range.begin(), range.end()); });
#endif
}

}  // namespace

std::vector<fs::path> list_markdown_files(const FileSystem& file_system, const fs::path& vault,
                                          std::vector<fs::path>* unlisted) {
  std::vector<fs::path> files;
  struct stat status {};
  if (::stat(vault.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    if (unlisted != nullptr) {
      unlisted->push_back(vault);
    }
    return files;
  }
  std::vector<FolderId> ancestry{{status.st_dev, status.st_ino}};
  walk(file_system, vault, ancestry, files, unlisted);
  return files;
}

tl::expected<std::string, std::string> read_text_file(const FileSystem& file_system,
                                                      const fs::path& path) {
  auto content = file_system.read_file(path);
  if (!content) {
    return tl::unexpected(system_error_text(content.error()));
  }
  if (!models::unicode::is_valid_utf8(*content)) {
    return tl::unexpected(std::string("stream did not contain valid UTF-8"));
  }
  return std::move(*content);
}

std::string error_reading_line(const fs::path& path, std::string_view error) {
  std::string line = "Error reading ";
  line += paths::debug_quote(path.native());
  line += ": ";
  line += error;
  line += '\n';
  return line;
}

namespace {

// Reads and parses the files [begin, end) in parallel; the results keep their order.
std::vector<ParsedFileData> read_and_parse_range(const FileSystem& file_system,
                                                 const fs::path& vault,
                                                 const std::vector<fs::path>& files,
                                                 std::size_t begin, std::size_t end,
                                                 const StoredAsIs& stored_as_is) {
  std::vector<std::optional<ParsedFileData>> slots(end - begin);
  for_each_range(slots.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t slot = from; slot != to; ++slot) {
      const fs::path& path = files[begin + slot];
      auto content = read_text_file(file_system, path);
      if (!content) {
        // One call per line, so lines from different tasks never interleave.
        const std::string line = error_reading_line(path, content.error());
        std::fwrite(line.data(), 1, line.size(), stderr);
        continue;
      }
      auto relative = paths::strip_prefix(path, vault);
      if (!relative) {
        continue;
      }
      const std::string stem = path.stem().native();
      const std::string_view fallback =
          models::unicode::is_valid_utf8(stem) ? std::string_view(stem) : "Untitled";
      ParsedFileData data;
      data.relative_path = paths::to_text(*relative);
      data.content_hash = models::Note::compute_hash(*content);
      data.links_only = stored_as_is && stored_as_is(data.relative_path, data.content_hash);
      if (data.links_only) {
        data.parsed.links = parser::MarkdownParser::extract_links(*content);
      } else {
        data.parsed = parser::MarkdownParser::parse(*content, fallback);
        data.frontmatter_columns = db::Database::frontmatter_columns(data.parsed.frontmatter_data);
      }
      data.lowered_targets.reserve(data.parsed.links.size());
      for (const parser::ExtractedLink& link : data.parsed.links) {
        data.lowered_targets.push_back(models::unicode::to_lower(link.target));
      }
      data.content = std::move(*content);
      slots[slot] = std::move(data);
    }
  });
  std::vector<ParsedFileData> results;
  results.reserve(slots.size());
  for (auto& slot : slots) {
    if (slot) {
      results.push_back(std::move(*slot));
    }
  }
  return results;
}

}  // namespace

void read_and_parse(const FileSystem& file_system, const fs::path& vault,
                    const std::vector<fs::path>& files, const StoredAsIs& stored_as_is,
                    const StoreBatch& store, std::size_t batch_size) {
  batch_size = std::max<std::size_t>(batch_size, 1);
  // Batches parsed ahead of the one being stored: more than one keeps the pool busy across the
  // end of each batch, where a single one would leave threads idle until its slowest file.
  constexpr std::size_t kAhead = 4;
  std::deque<std::future<std::vector<ParsedFileData>>> ahead;
  std::size_t next_begin = 0;
  // Each task first frees the batch stored before it was started (what `store` left of it):
  // memory the pool allocated goes back there, and the storing thread spends no time on it.
  const auto parse_next = [&](std::vector<ParsedFileData> spent) {
    const std::size_t begin = next_begin;
    const std::size_t end = std::min(files.size(), begin + batch_size);
    next_begin = end;
    ahead.push_back(std::async(std::launch::async | std::launch::deferred,
                               [&, begin, end, spent = std::move(spent)]() mutable {
                                 std::vector<ParsedFileData>().swap(spent);
                                 return read_and_parse_range(file_system, vault, files, begin, end,
                                                             stored_as_is);
                               }));
  };
  while (next_begin < files.size() && ahead.size() < kAhead) {
    parse_next({});
  }
  bool storing = true;
  std::vector<ParsedFileData> spent;
  while (!ahead.empty()) {
    std::vector<ParsedFileData> batch = ahead.front().get();
    ahead.pop_front();
    if (next_begin < files.size()) {
      parse_next(std::move(spent));
    }
    storing = storing && store(batch);
    spent = std::move(batch);
  }
}

}  // namespace tessary::vault::scan
