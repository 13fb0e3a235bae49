// The native folder chooser that the page's "Open Folder" asks for. It starts in a real folder
// (the one holding the vault opened last, or the home folder), never in the "Recent" view,
// where a typed path cannot be accepted. Enter on a typed folder path chooses that folder
// rather than stepping into it or into a folder the entry's completion guessed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace tessary::shell {

// The folder holding `last_vault` when that is still a folder there, else `home`.
std::filesystem::path chooser_start_folder(const std::optional<std::filesystem::path>& last_vault,
                                           const std::filesystem::path& home);

// The folder that the text typed into the chooser's entry names: "~" is the home folder, a
// relative path is taken from `current`. Empty when the text names no existing folder.
std::optional<std::filesystem::path> typed_folder(const std::string& text,
                                                  const std::filesystem::path& current,
                                                  const std::filesystem::path& home);

// A modal folder chooser over `parent` in `start`, with "Cancel" and "Open"; Enter on a typed
// folder path answers GTK_RESPONSE_ACCEPT with that folder chosen. Shown by the caller.
GtkWidget* new_folder_chooser(GtkWindow* parent, const std::string& title,
                              const std::filesystem::path& start);

// The folder chosen in `dialog` once it answered GTK_RESPONSE_ACCEPT, if any.
std::optional<std::filesystem::path> chosen_folder(GtkWidget* dialog);

}  // namespace tessary::shell
