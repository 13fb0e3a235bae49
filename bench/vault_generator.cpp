/*
 * Builds each note of a test vault from its index and the vault size alone, using a seeded
 * SplitMix64 so that the output does not depend on the standard library. Titles and folders each
 * come from a generator seeded by the index, so any note can recompute another note's title to
 * link to it. generate_vault writes the notes one at a time, and cached_vault generates a vault
 * only when its stamp file is absent.
 */
#include "vault_generator.hpp"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace tessary::bench {

namespace fs = std::filesystem;

namespace {

// SplitMix64: the same sequence on every platform and standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // bound must be nonzero. The result lies in [0, bound).
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

constexpr std::string_view kWords[] = {"graph",  "note",   "vault",  "link",    "idea",  "project",
                                       "river",  "stone",  "signal", "harvest", "orbit", "lantern",
                                       "copper", "meadow", "prism",  "ember",   "über",  "café",
                                       "naïve",  "mañana", "thread", "canvas",  "delta", "quartz"};

std::string_view word(Random& random) {
  return kWords[random.below(std::size(kWords))];
}

std::string title_of(std::size_t index) {
  // The seed comes from the index only, not from count, so a note's title is the same in vaults of
  // every size.
  Random random(index * 7919 + 17);
  std::string title(word(random));
  // An ASCII first letter is uppercased by subtracting 32. A word that starts with a multi-byte
  // character is left as it is.
  title[0] = static_cast<char>(title[0] >= 'a' && title[0] <= 'z' ? title[0] - 32 : title[0]);
  title += ' ';
  title += word(random);
  title += ' ';
  title += std::to_string(index);
  return title;
}

std::string folder_of(std::size_t index) {
  Random random(index * 104729 + 3);
  // Depth runs from 0 to 3. The top level picks among 12 folders and deeper levels among 6, e.g.
  // "area-4/area-2/".
  const std::size_t depth = random.below(4);
  std::string folder;
  for (std::size_t level = 0; level < depth; ++level) {
    folder += "area-" + std::to_string(random.below(level == 0 ? 12 : 6)) + "/";
  }
  return folder;
}

std::string sentence(Random& random, std::size_t words) {
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (i != 0) {
      out += ' ';
    }
    out += word(random);
  }
  return out;
}

}  // namespace

GeneratedNote generated_note(std::size_t index, std::size_t count) {
  Random random(index * 2654435761ULL + count);
  const std::string title = title_of(index);
  std::string content;
  // The index modulo 5 picks the frontmatter shape, so each shape covers a fifth of the notes.
  switch (index % 5) {
    case 0:
      break;  // no frontmatter
    case 1:
      // Odd indexes get "Concept" and even ones get "project".
      content += "---\ntype: " + std::string(index % 2 ? "Concept" : "project") + "\ntags: [" +
                 std::string(word(random)) + ", " + std::string(word(random)) + "]\n---\n";
      break;
    case 2:
      content += "---\naliases:\n  - Alias " + std::to_string(index) + "\n  - " +
                 std::string(word(random)) + " alt " + std::to_string(index) +
                 "\ntags: single\n---\n";
      break;
    case 3:
      // Shape 3 carries the title in frontmatter and a source link to the next note's title,
      // wrapping to note 0 at the end.
      content += "---\ntitle: " + title + "\ncreated: 2024-0" + std::to_string(1 + index % 9) +
                 "-1" + std::to_string(index % 10) + "\nrating: " + std::to_string(index % 7) +
                 ".5\ndone: true\nsource: \"[[" + title_of((index + 1) % count) +
                 "]]\"\nnested:\n  key: value\n  list: [1, two, 3]\n---\n";
      break;
    default:
      content += "---\ndomains: \"a, b, c\"\nnote_type: hub\nempty:\n---\n";
      break;
  }
  // Shape 3 notes get no heading.
  if (index % 5 != 3) {
    content += "# " + title + "\n\n";
  }
  const std::size_t sections = 1 + random.below(3);
  for (std::size_t section = 0; section < sections; ++section) {
    content += "## " + sentence(random, 2) + "\n\n";
    const std::size_t paragraphs = 1 + random.below(3);
    for (std::size_t p = 0; p < paragraphs; ++p) {
      content += sentence(random, 20 + random.below(40));
      // A few links per note: existing titles, aliases, and titles nobody has.
      const std::size_t kind = random.below(4);
      const std::size_t other = random.below(count);
      if (kind == 0 || kind == 1) {
        content += " see [[" + title_of(other) + "]]";
      } else if (kind == 2) {
        // Rounds other down to a multiple of 5 and adds 2, which is the index of a shape-2 note
        // whose first alias is "Alias N". Both other 7 and other 9 give Alias 7. A result at or
        // beyond count names an alias no note has.
        content += " and [[Alias " + std::to_string(other - other % 5 + 2) + "|the alias]]";
      } else {
        // At most 500 distinct missing titles.
        content += " maybe [[Missing " + std::to_string(other % 500) + "]]";
      }
      content += ".\n\n";
    }
  }
  content += "- [ ] task " + sentence(random, 3) + "\n";
  return {folder_of(index) + "note-" + std::to_string(index) + ".md", std::move(content)};
}

void generate_vault(const fs::path& folder, std::size_t count) {
  for (std::size_t index = 0; index < count; ++index) {
    GeneratedNote note = generated_note(index, count);
    const fs::path path = folder / note.relative_path;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << note.content;
    // The stream is checked after writing, so a failed open or write throws with the path.
    if (!out) {
      throw std::runtime_error("cannot write " + path.string());
    }
  }
}

fs::path cached_vault(const fs::path& cache_root, std::size_t count) {
  const fs::path folder = cache_root / ("vault-" + std::to_string(count));
  const fs::path stamp = folder / ".generated";
  // The stamp is written only after every note has been written. An interrupted generation
  // therefore leaves no stamp, and the next call removes the folder and generates it again.
  if (!fs::exists(stamp)) {
    fs::remove_all(folder);
    generate_vault(folder, count);
    std::ofstream(stamp) << count << "\n";
  }
  return folder;
}

}  // namespace tessary::bench
