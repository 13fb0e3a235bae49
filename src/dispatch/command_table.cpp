/*
 * Maps each command name to a handler function that reads the command's arguments, calls its body
 * with the shared state, and turns the outcome into a CommandResult. Handlers are plain function
 * pointers built from capture-free lambdas in one constant array, and find_command scans that
 * array by exact name. Inside a handler, with_args checks the readers' results in parameter order,
 * answer unwraps a body's error-or-value Answer, and value renders a plain value as compact JSON.
 * It writes the value directly when a write_json overload exists, and otherwise goes through a
 * Json tree.
 */
#include "dispatch/command_table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/graph.hpp"
#include "commands/indexing.hpp"
#include "commands/note_changes.hpp"
#include "commands/search.hpp"
#include "models/edge.hpp"
#include "models/json.hpp"
#include "models/note.hpp"
#include "models/property.hpp"
#include "search/result.hpp"

namespace tessary::dispatch {

namespace {

using commands::Answer;
using models::Json;

// ---- Result values as JSON: records by their own JSON forms, lists as arrays in order,
// absent optionals as null. ----

Json value_json(const std::string& text) {
  return Json(text);
}
Json value_json(std::int32_t number) {
  return Json(number);
}
// These declarations must come before the generic and vector overloads. Their unqualified calls on
// an element are resolved by ordinary lookup where they are defined, and std types bring no
// argument-dependent lookup into this namespace. Without them, a vector of optionals would not
// reach the optional overload.
template <typename T>
Json value_json(const std::vector<T>& items);
template <typename T>
Json value_json(const std::optional<T>& value);
template <typename T>
Json value_json(const T& record) {
  return to_json(record);
}

template <typename T>
Json value_json(const std::vector<T>& items) {
  Json array = Json::array();
  for (const T& item : items) {
    array.push_back(value_json(item));
  }
  return array;
}

template <typename T>
Json value_json(const std::optional<T>& value) {
  // An empty optional becomes JSON null, so an absent value inside a list stays a null element and
  // the list keeps its positions.
  return value ? value_json(*value) : Json(nullptr);
}

// The long lists the interface asks for after every change are written directly; the text is
// the same either way.
template <typename T>
CommandResult value(const T& result) {
  // The requires-expression tests at compile time whether a write_json overload accepts this
  // result type. Only then is the direct branch instantiated; every other type takes the Json tree
  // path.
  if constexpr (requires(std::string & out) { models::write_json(out, result); }) {
    std::string out;
    models::write_json(out, result);
    return out;
  } else {
    return models::dump(value_json(result));
  }
}

// This overload is more specialized than value(const T&), so an optional picks it. An absent value
// gives the text null; a present one renders the inner value, which may itself use write_json.
template <typename T>
CommandResult value(const std::optional<T>& result) {
  if (!result) {
    return std::string("null");
  }
  return value(*result);
}

template <typename T>
CommandResult answer(Answer<T> result) {
  if (!result) {
    // The body's error text passes through unchanged as the command's error.
    return tl::unexpected(std::move(result.error()));
  }
  if constexpr (std::is_void_v<T>) {
    // A body with no value, an Answer<void>, answers the JSON text null on success.
    return std::string("null");
  } else {
    return value(*result);
  }
}

// Runs `body` with the read arguments, or answers the first argument error in parameter
// order; the body then does not run. Reading has no side effects, so the order in which the
// readers ran does not matter, only the order in which their errors are checked.
template <typename Body, typename... Ts>
CommandResult with_args(Body&& body, ArgResult<Ts>... args) {
  std::optional<std::string> error;
  ((error || args ? void() : void(error = std::move(args.error()))), ...);
  if (error) {
    return tl::unexpected(std::move(*error));
  }
  // Every reader succeeded here, so each is dereferenced and its value moved into the body's
  // parameter in the same position.
  return body(std::move(*args)...);
}

using Entry = std::pair<std::string_view, CommandHandler>;
using C = CommandContext;
using A = Arguments;

// The outer lambdas capture nothing so that they convert to the CommandHandler function pointer;
// the inner [&] lambdas live only during the call. The JSON keys are the front end's names, such
// as noteId and folderPath, not the C++ parameter names.
const std::array<Entry, 33> kCommands = {{
    // ---- commands::vault ----
    {"open_vault",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string path) { return answer(commands::open_vault(c.state, c.events, path)); },
           a.string("path"));
     }},
    {"complete_vault_indexing",
     [](C& c, const A&) { return answer(commands::complete_vault_indexing(c.state)); }},
    {"get_indexing_status",
     [](C& c, const A&) { return value(commands::get_indexing_status(c.state)); }},
    {"get_vault_info", [](C& c, const A&) { return answer(commands::get_vault_info(c.state)); }},
    {"create_note",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string title, std::optional<std::string> content,
               std::optional<std::string> folder) {
             return answer(commands::create_note(c.state, title, content, folder));
           },
           a.string("title"), a.optional_string("content"), a.optional_string("folder"));
     }},
    {"get_note",
     [](C& c, const A& a) {
       return with_args([&](std::string id) { return answer(commands::get_note(c.state, id)); },
                        a.string("id"));
     }},
    {"get_note_by_title",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string title) { return answer(commands::get_note_by_title(c.state, title)); },
           a.string("title"));
     }},
    {"update_note",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id, std::string content, std::optional<bool> overwrite,
               std::optional<std::string> base_hash) {
             // A missing overwrite flag means false; baseHash stays optional and is passed on as
             // given.
             return answer(
                 commands::update_note(c.state, id, content, overwrite.value_or(false), base_hash));
           },
           a.string("id"), a.string("content"), a.optional_boolean("overwrite"),
           a.optional_string("baseHash"));
     }},
    {"delete_note",
     [](C& c, const A& a) {
       return with_args([&](std::string id) { return answer(commands::delete_note(c.state, id)); },
                        a.string("id"));
     }},
    {"list_notes",
     [](C& c, const A&) -> CommandResult { return commands::list_notes_json(c.state); }},
    {"get_file_tree",
     [](C& c, const A& a) {
       return with_args(
           [&](std::optional<vault::SortOrder> order) -> CommandResult {
             // The helper writes the whole tree as JSON text itself; an absent sortOrder is passed
             // on as an empty optional.
             return commands::get_file_tree_json(c.state, order);
           },
           a.optional_sort_order("sortOrder"));
     }},
    {"create_folder",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string path) { return answer(commands::create_folder(c.state, path)); },
           a.string("folderPath"));
     }},
    {"rename_folder",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string old_path, std::string new_name) {
             return answer(commands::rename_folder(c.state, old_path, new_name));
           },
           a.string("oldPath"), a.string("newName"));
     }},
    {"delete_folder",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string path) { return answer(commands::delete_folder(c.state, path)); },
           a.string("folderPath"));
     }},
    {"move_folder",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string source, std::string dest) {
             return answer(commands::move_folder(c.state, source, dest));
           },
           a.string("sourcePath"), a.string("destFolder"));
     }},
    {"move_note",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id, std::string dest) {
             return answer(commands::move_note(c.state, id, dest));
           },
           a.string("noteId"), a.string("destFolder"));
     }},
    {"get_backlinks",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id) { return answer(commands::get_backlinks(c.state, id)); },
           a.string("noteId"));
     }},
    {"get_outlinks",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id) { return answer(commands::get_outlinks(c.state, id)); },
           a.string("noteId"));
     }},
    {"get_unresolved_links",
     [](C& c, const A&) { return answer(commands::get_unresolved_links(c.state)); }},
    {"get_frontmatter",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id) { return answer(commands::get_frontmatter(c.state, id)); },
           a.string("noteId"));
     }},
    {"get_property",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id, std::string key) {
             return answer(commands::get_property(c.state, id, key));
           },
           a.string("noteId"), a.string("key"));
     }},
    {"get_properties",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id) { return answer(commands::get_properties(c.state, id)); },
           a.string("noteId"));
     }},
    {"query_notes_by_property",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string key, std::optional<std::string> text,
               std::optional<commands::QueryOperator> op) {
             return answer(commands::query_notes_by_property(c.state, key, text, op));
           },
           a.string("key"), a.optional_string("value"), a.optional_query_operator("operator"));
     }},
    {"query_notes_by_tag",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string tag) { return answer(commands::query_notes_by_tag(c.state, tag)); },
           a.string("tag"));
     }},
    {"get_note_by_title_or_alias",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string name) {
             return answer(commands::get_note_by_title_or_alias(c.state, name));
           },
           a.string("name"));
     }},
    // ---- commands::graph ----
    {"get_graph_data",
     [](C& c, const A&) -> CommandResult { return commands::get_graph_data_json(c.state); }},
    {"get_subgraph",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string center, std::uint64_t depth) {
             // The graph bodies return plain values rather than an Answer, so value renders them
             // with no error branch.
             return value(commands::get_subgraph(c.state, center, depth));
           },
           a.string("centerId"), a.unsigned_integer("depth"));
     }},
    {"get_neighbors",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id) { return value(commands::get_neighbors(c.state, id)); },
           a.string("noteId"));
     }},
    {"find_shortest_path",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string from, std::string to) {
             return value(commands::find_shortest_path(c.state, from, to));
           },
           a.string("fromId"), a.string("toId"));
     }},
    {"get_link_count",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string id) { return value(commands::get_link_count(c.state, id)); },
           a.string("noteId"));
     }},
    {"get_graph_statistics",
     [](C& c, const A&) { return value(commands::get_graph_statistics(c.state)); }},
    // ---- commands::search ----
    {"search_notes",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string query, std::optional<std::uint64_t> limit) {
             // An absent limit is passed on as an empty optional, and the body chooses what that
             // means.
             return answer(commands::search_notes(c.state, query, limit));
           },
           a.string("query"), a.optional_unsigned_integer("limit"));
     }},
    {"quick_open",
     [](C& c, const A& a) {
       return with_args(
           [&](std::string query) { return answer(commands::quick_open(c.state, query)); },
           a.string("query"));
     }},
}};

}  // namespace

CommandHandler find_command(std::string_view name) {
  // This is a linear scan comparing whole names byte for byte, so a case difference means no
  // match: get_Note returns null.
  for (const Entry& entry : kCommands) {
    if (entry.first == name) {
      return entry.second;
    }
  }
  // A null handler lets the dispatcher answer with its not-found text.
  return nullptr;
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  // Every entry contributes exactly one name, so one reserve of the table's size suffices; names
  // keep the table's order.
  names.reserve(kCommands.size());
  for (const Entry& entry : kCommands) {
    names.push_back(entry.first);
  }
  return names;
}

}  // namespace tessary::dispatch
