// A vault changed from outside and through the application answers, after each reopening,
// exactly what a fresh opening of a copy of its files answers: the records follow the files.
//
// Each sequence is drawn from a seeded generator. The seed of every sequence is printed;
// TESSARY_DIFF_SEED=N replays that one sequence, and TESSARY_DIFF_SEQUENCES=N runs N sequences
// (a soak) instead of the few the suite runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "commands/command_harness.hpp"

namespace tessary::testing {
namespace {

namespace fs = std::filesystem;

// Number of sequences run when neither TESSARY_DIFF_SEED nor TESSARY_DIFF_SEQUENCES is set.
constexpr int kSuiteSequences = 3;
// Each step is followed by a reopening, a second fresh opening of a copy and two full snapshots,
// so the run time grows with this times the sequence count.
constexpr int kStepsPerSequence = 12;

// Note bodies are drawn from these words, and snapshot searches for each of them, so searches have
// hits to compare.
const std::vector<std::string> kWords = {"amber", "birch", "cobalt", "dune", "ember", "fjord"};

// What the generator wrote into one note file.
struct NoteSpec {
  std::string title;
  bool frontmatter = false;
  std::vector<std::string> tags;
  std::vector<std::string> aliases;
  std::string status;
  std::string body;

  // The frontmatter block is written only when frontmatter is set, and its tags or aliases line
  // only when that list is non-empty; rating is the body's byte length. For example, title "Title
  // 1" without frontmatter and body "amber " gives "# Title 1\n\namber \n".
  std::string text() const {
    std::string out;
    if (frontmatter) {
      out += "---\n";
      if (!tags.empty()) {
        out += "tags: [";
        for (std::size_t i = 0; i < tags.size(); ++i)
          out += (i ? ", " : "") + tags[i];
        out += "]\n";
      }
      if (!aliases.empty()) {
        out += "aliases: [";
        for (std::size_t i = 0; i < aliases.size(); ++i)
          out += (i ? ", " : "") + aliases[i];
        out += "]\n";
      }
      out += "type: concept\nstatus: " + status + "\nrating: " + std::to_string(body.size()) +
             "\n---\n";
    }
    return out + "# " + title + "\n\n" + body + "\n";
  }
};

// An unset or empty variable gives nullopt; otherwise strtoul reads leading decimal digits, so
// text that does not start with digits gives 0.
std::optional<std::uint32_t> env_number(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0')
    return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

// Everything the backend answers about the open vault, with notes named by their paths (ids
// differ between two openings of the same files) and lists sorted where their order is not
// the files' own.
std::string snapshot(Harness& h) {
  // Built first so that every id met later, in links, graph and search, is written as a file path.
  std::map<std::string, std::string> path_of;
  for (const Json& note : h.ok("list_notes"))
    path_of[note["id"].get<std::string>()] = note["filePath"].get<std::string>();
  // An id with no listed note becomes a marker rather than an exception, so it shows as a
  // difference between the two snapshots.
  const auto path = [&](const Json& id) {
    auto found = path_of.find(id.get<std::string>());
    return found == path_of.end() ? "<no note " + id.get<std::string>() + ">" : found->second;
  };
  std::map<std::string, std::string> notes;
  for (const auto& [id, file] : path_of) {
    const Json note = h.ok("get_note", {{"id", id}});
    std::string line = "title=" + note["title"].get<std::string>() +
                       " type=" + note["noteType"].get<std::string>() +
                       " tags=" + models::dump(note["domains"]) +
                       " aliases=" + models::dump(note["aliases"]) + "\n";
    // noteId is erased because ids differ between openings; the rows are sorted because their
    // order is not taken from the files.
    std::vector<std::string> properties;
    for (Json row : h.ok("get_properties", {{"noteId", id}})) {
      row.erase("noteId");
      properties.push_back(models::dump(row));
    }
    std::sort(properties.begin(), properties.end());
    for (const auto& property : properties)
      line += "  property " + property + "\n";
    // A multiset keeps repeats, so a note linking twice to one target shows two lines.
    std::multiset<std::string> targets;
    for (const Json& target : h.ok("get_outlinks", {{"noteId", id}}))
      targets.insert(path(target["id"]));
    for (const auto& target : targets)
      line += "  links to " + target + "\n";
    notes[file] = line;
  }
  std::string out;
  for (const auto& [file, line] : notes)
    out += file + ": " + line;
  std::multiset<std::string> unresolved;
  for (const Json& link : h.ok("get_unresolved_links"))
    unresolved.insert(path(link["sourceId"]) + " -> " + link["targetTitle"].get<std::string>());
  for (const auto& link : unresolved)
    out += "unresolved " + link + "\n";
  const Json graph = h.ok("get_graph_data");
  std::multiset<std::string> nodes;
  for (const Json& node : graph["nodes"])
    nodes.insert(path(node["id"]) + " " + node["label"].get<std::string>());
  for (const auto& node : nodes)
    out += "node " + node + "\n";
  std::multiset<std::string> edges;
  for (const Json& edge : graph["edges"])
    edges.insert(path(edge["source"]) + " -> " + path(edge["target"]));
  for (const auto& edge : edges)
    out += "edge " + edge + "\n";
  for (const std::string& word : kWords) {
    std::vector<std::string> hits;
    for (const Json& hit : h.ok("search_notes", {{"query", word}, {"limit", 100}})) {
      char score[32];
      // Scores are compared to four significant digits, e.g. 0.123456 prints as 0.1235.
      std::snprintf(score, sizeof score, "%.4g", hit["score"].get<double>());
      hits.push_back(path(hit["noteId"]) + " " + score);
    }
    // Sorted as text, so only which notes hit and their scores are compared, not their rank order.
    std::sort(hits.begin(), hits.end());
    out += "search " + word + ":";
    for (const auto& hit : hits)
      out += " " + hit;
    out += "\n";
  }
  return out;
}

// The same files opened afresh: a copy of the vault without its data folder.
std::string fresh_snapshot(const TempDir& vault) {
  TempDir copy;
  for (auto it = fs::recursive_directory_iterator(vault.path());
       it != fs::recursive_directory_iterator(); ++it) {
    // Only the .corvel data folder is left out; disable_recursion_pending keeps the iterator from
    // entering it. Folders such as .hidden are copied.
    if (it->path().filename() == ".corvel") {
      it.disable_recursion_pending();
      continue;
    }
    const fs::path target = copy.path() / fs::relative(it->path(), vault.path());
    if (it->is_directory())
      fs::create_directories(target);
    else
      fs::copy_file(it->path(), target);
  }
  // A separate Harness, so nothing of the application's state reaches the fresh opening.
  Harness fresh;
  fresh.open_and_complete(copy.str());
  return snapshot(fresh);
}

// specs_ models what the vault's note files should hold, keyed by path relative to the vault;
// every step changes the disk or the application and then specs_ to match, so later steps pick
// from real files.
class Sequence {
 public:
  Sequence(const TempDir& vault, Harness& app, std::uint32_t seed)
      : vault_(vault), app_(app), random_(seed) {}

  // One outside change or application command, described.
  std::string step() {
    // Cases 0 and 1 both create, making creation twice as likely; 2 to 8 change files from
    // outside, 9 to 12 and the default (13) go through the application.
    switch (random_() % 14) {
      case 0:
      case 1:
        return outside_create();
      case 2:
        return with_file([&](const std::string& file) {
          specs_[file].body = body();
          write(file);
          return "edit " + file;
        });
      case 3:
        return with_file([&](const std::string& file) {
          fs::remove(vault_.path() / file);
          specs_.erase(file);
          return "delete " + file;
        });
      case 4:
        // Renames in place to a fresh r<n>.md name.
        return with_file([&](const std::string& file) {
          const std::string to = folder_of(file) + "r" + std::to_string(++counter_) + ".md";
          return move_file(file, to);
        });
      case 5:
        // Keeps the file name and moves to a random folder; a move onto itself or onto an occupied
        // path is skipped.
        return with_file([&](const std::string& file) {
          const std::string to = pick(folders()) + fs::path(file).filename().string();
          return move_file(file, to);
        });
      case 6:
        return with_file([&](const std::string& file) {
          // The old title stays a possible link target, so later bodies can link to a name no note
          // has now.
          old_names_.push_back(specs_[file].title);
          specs_[file].title = new_title();
          write(file);
          return "retitle " + file + " to " + specs_[file].title;
        });
      case 7:
        return with_file([&](const std::string& file) {
          NoteSpec& spec = specs_[file];
          // Dropping frontmatter keeps tags and aliases in the spec, but text() no longer writes
          // them; the aliases join the old names. A later add replaces them.
          if (spec.frontmatter) {
            for (const auto& alias : spec.aliases)
              old_names_.push_back(alias);
            spec.frontmatter = false;
          } else {
            add_frontmatter(spec);
          }
          write(file);
          return std::string(spec.frontmatter ? "add" : "remove") + " frontmatter of " + file;
        });
      case 8:
        return rename_folder_outside();
      case 9:
        return app_create();
      case 10:
        return with_file([&](const std::string& file) {
          const std::string id = id_of(file);
          // ok fails the test if this read or the following update does not succeed.
          app_.ok("get_note", {{"id", id}});
          NoteSpec& spec = specs_[file];
          spec.body = body();
          // This path only ever adds frontmatter, it never removes it.
          if (random_() % 2)
            add_frontmatter(spec);
          app_.ok("update_note", {{"id", id}, {"content", spec.text()}});
          return "update_note " + file;
        });
      case 11:
        return with_file([&](const std::string& file) {
          app_.ok("delete_note", {{"id", id_of(file)}});
          specs_.erase(file);
          return "delete_note " + file;
        });
      case 12:
        return with_file([&](const std::string& file) {
          const std::string folder = pick(folders());
          const std::string to = folder + fs::path(file).filename().string();
          if (to == file || specs_.contains(to))
            return "move_note " + file + " (skipped)";
          // The destination folder is created on disk first; the application is then asked to move
          // the note into it.
          fs::create_directories(vault_.path() / folder);
          app_.ok("move_note", {{"noteId", id_of(file)}, {"destFolder", folder}});
          rekey(file, to);
          return "move_note " + file + " to " + folder;
        });
      default:
        return rename_folder_in_app();
    }
  }

 private:
  std::string new_title() {
    const int n = ++counter_;
    // Every third title starts with a non-ASCII capital, so matching by case is tested beyond
    // ASCII: n=3 gives "Ärger 3", n=4 gives "Title 4".
    return (n % 3 == 0 ? "Ärger " : "Title ") + std::to_string(n);
  }

  // A link target: a title, alias or path the vault has or had, in some case, or nothing.
  std::string target() {
    std::vector<std::string> names = old_names_;
    for (const auto& [file, spec] : specs_) {
      names.push_back(spec.title);
      names.insert(names.end(), spec.aliases.begin(), spec.aliases.end());
      // A file's path without its ".md" suffix, e.g. "a/f2" for "a/f2.md".
      names.push_back(file.substr(0, file.size() - 3));
    }
    // Titles are "Title n" or "Ärger n" and aliases "Alias n", so "Nowhere k" names no note and
    // its link stays unresolved.
    names.push_back("Nowhere " + std::to_string(random_() % 4));
    std::string name = pick(names);
    switch (random_() % 3) {
      case 0:
        return name;
      case 1:
        return upper(name);
      default:
        return lower(name);
    }
  }

  static std::string lower(std::string text) {
    // std::tolower works byte by byte and leaves the two UTF-8 bytes of Ä as they are, so that
    // letter is swapped by hand first.
    for (std::size_t at = text.find("Ä"); at != std::string::npos; at = text.find("Ä"))
      text.replace(at, 2, "ä");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
  }
  static std::string upper(std::string text) {
    for (std::size_t at = text.find("ä"); at != std::string::npos; at = text.find("ä"))
      text.replace(at, 2, "Ä");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return text;
  }

  std::string body() {
    std::string out;
    // One to four words, then zero to two links, each followed by a space.
    const int words = 1 + static_cast<int>(random_() % 4);
    for (int i = 0; i < words; ++i)
      out += pick(kWords) + " ";
    const int links = static_cast<int>(random_() % 3);
    for (int i = 0; i < links; ++i)
      out += "[[" + target() + "]] ";
    return out;
  }

  void add_frontmatter(NoteSpec& spec) {
    spec.frontmatter = true;
    // Two tags: one of two words, then t0 to t2; one fresh alias from the shared counter.
    spec.tags = {random_() % 2 ? "Übung" : "work", "t" + std::to_string(random_() % 3)};
    spec.aliases = {"Alias " + std::to_string(++counter_)};
    spec.status = pick(std::vector<std::string>{"draft", "done"});
  }

  // Title, frontmatter and body draw from random_ in this order; changing the order changes what
  // every seed produces.
  NoteSpec new_spec() {
    NoteSpec spec;
    spec.title = new_title();
    if (random_() % 2)
      add_frontmatter(spec);
    spec.body = body();
    return spec;
  }

  std::vector<std::string> folders() const {
    // Four fixed folders plus those holding notes; "" is the vault's root. The set sorts them, so
    // pick sees the same order for a given seed.
    std::set<std::string> out = {"", "a/", "b/", "a/c/"};
    for (const auto& [file, spec] : specs_)
      out.insert(folder_of(file));
    return {out.begin(), out.end()};
  }
  static std::string folder_of(const std::string& file) {
    const auto slash = file.rfind('/');
    // "a/c/x.md" gives "a/c/", "x.md" gives "".
    return slash == std::string::npos ? "" : file.substr(0, slash + 1);
  }

  template <typename T>
  const T& pick(const std::vector<T>& list) {
    // The list must not be empty; every caller passes a list that always holds at least one entry.
    return list[random_() % list.size()];
  }

  template <typename Change>
  std::string with_file(Change change) {
    // With no notes left, a step creates one instead, so every step changes something.
    if (specs_.empty())
      return outside_create();
    std::vector<std::string> files;
    for (const auto& [file, spec] : specs_)
      files.push_back(file);
    return change(pick(files));
  }

  void write(const std::string& file) { vault_.write(file, specs_[file].text()); }

  std::string outside_create() {
    const std::string file = pick(folders()) + "f" + std::to_string(++counter_) + ".md";
    specs_[file] = new_spec();
    write(file);
    // The copy under .hidden is not in specs_: both openings must leave it out, and the fresh copy
    // includes it.
    if (random_() % 4 == 0)  // a hidden copy, which no opening reads
      vault_.write(".hidden/" + file, specs_[file].text());
    return "create " + file;
  }

  std::string move_file(const std::string& from, const std::string& to) {
    if (to == from || specs_.contains(to))
      return "move " + from + " (skipped)";
    fs::create_directories((vault_.path() / to).parent_path());
    fs::rename(vault_.path() / from, vault_.path() / to);
    rekey(from, to);
    return "move " + from + " to " + to;
  }

  void rekey(const std::string& from, const std::string& to) {
    // Copied before erase, since a reference into the map would dangle once the entry is erased.
    NoteSpec spec = specs_[from];
    specs_.erase(from);
    specs_[to] = spec;
  }

  // The first-level folder of a random note renamed; every note under it moves along.
  std::optional<std::pair<std::string, std::string>> folder_to_rename() {
    std::vector<std::string> tops;
    for (const auto& [file, spec] : specs_) {
      // Only notes in subfolders count, once per note, so folders holding more notes are picked
      // more often. The new name d<n> uses a counter value not used before, so no folder of that
      // name exists yet.
      if (const auto slash = file.find('/'); slash != std::string::npos)
        tops.push_back(file.substr(0, slash));
    }
    if (tops.empty())
      return std::nullopt;
    const std::string from = pick(tops);
    return std::pair(from, "d" + std::to_string(++counter_));
  }

  void rekey_folder(const std::string& from, const std::string& to) {
    std::map<std::string, NoteSpec> moved;
    for (auto& [file, spec] : specs_) {
      // The "/" keeps folder "a" from matching "ab/..."; with from "a" and to "d7", "a/c/f2.md"
      // becomes "d7/c/f2.md".
      if (file.starts_with(from + "/"))
        moved[to + file.substr(from.size())] = spec;
      else
        moved[file] = spec;
    }
    specs_ = std::move(moved);
  }

  std::string rename_folder_outside() {
    auto names = folder_to_rename();
    if (!names)
      return outside_create();
    fs::rename(vault_.path() / names->first, vault_.path() / names->second);
    rekey_folder(names->first, names->second);
    return "rename folder " + names->first + " to " + names->second;
  }

  std::string rename_folder_in_app() {
    auto names = folder_to_rename();
    if (!names)
      return app_create();
    app_.ok("rename_folder", {{"oldPath", names->first}, {"newName", names->second}});
    rekey_folder(names->first, names->second);
    return "rename_folder " + names->first + " to " + names->second;
  }

  std::string app_create() {
    NoteSpec spec = new_spec();
    std::string folder = pick(folders());
    const Json note = app_.ok(
        "create_note", {{"title", spec.title}, {"content", spec.text()}, {"folder", folder}});
    // The path is taken from the answer, since the application chooses the file name from the
    // title.
    const std::string file = note["filePath"].get<std::string>();
    specs_[file] = spec;
    return "create_note " + file;
  }

  std::string id_of(const std::string& file) {
    // Ids are looked up from list_notes at each use rather than kept; a missing path fails the
    // test and yields an empty id.
    for (const Json& note : app_.ok("list_notes")) {
      if (note["filePath"] == file)
        return note["id"].get<std::string>();
    }
    ADD_FAILURE() << "no note at " << file;
    return {};
  }

  // Both references must outlive the Sequence; run_sequence declares them before it.
  const TempDir& vault_;
  Harness& app_;
  // The only randomness in a sequence, so one seed replays the same steps.
  std::mt19937 random_;
  std::map<std::string, NoteSpec> specs_;
  std::vector<std::string> old_names_;
  // Shared by titles, file names, aliases and folder names, so each generated name is distinct.
  int counter_ = 0;
};

void run_sequence(std::uint32_t seed) {
  std::cout << "differential sequence, seed " << seed << " (replay: TESSARY_DIFF_SEED=" << seed
            << ")" << std::endl;
  SCOPED_TRACE("seed " + std::to_string(seed));
  TempDir vault;
  Harness app;
  // The empty vault is opened once first, so that each step's opening is a reopening.
  app.open_and_complete(vault.str());
  Sequence sequence(vault, app, seed);
  for (int step = 0; step < kStepsPerSequence; ++step) {
    const std::string what = sequence.step();
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    app.open_and_complete(vault.str());
    const std::string reopened = snapshot(app);
    // ASSERT ends the sequence at the first difference; the traces name the seed and the step that
    // caused it.
    ASSERT_EQ(reopened, fresh_snapshot(vault));
  }
}

TEST(Differential, AReopeningAnswersAsAFreshOpeningOfTheSameFiles) {
  if (const auto seed = env_number("TESSARY_DIFF_SEED")) {
    run_sequence(*seed);
    return;
  }
  const int sequences =
      static_cast<int>(env_number("TESSARY_DIFF_SEQUENCES").value_or(kSuiteSequences));
  std::random_device entropy;
  // Stops after a sequence fails fatally, so the seed printed last is the one to replay.
  for (int i = 0; i < sequences && !HasFatalFailure(); ++i)
    run_sequence(entropy());
}

}  // namespace
}  // namespace tessary::testing
