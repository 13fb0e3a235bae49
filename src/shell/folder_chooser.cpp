/*
 * Builds the modal GTK folder chooser and settles what it chose. A key-press handler catches Enter
 * in the location entry and resolves the typed text through typed_folder. It stores the result on
 * the dialog under kTypedFolderKey and answers ACCEPT. chosen_folder then prefers that stored path
 * over the chooser's own selection.
 */
#include "shell/folder_chooser.hpp"

#include <gtk/gtk.h>

#include <system_error>

namespace tessary::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTypedFolderKey = "tessary-typed-folder";

bool is_folder(const fs::path& path) {
  std::error_code error;
  // The error_code form answers false for a missing or unreadable path instead of throwing.
  return fs::is_directory(path, error);
}

// The entry's text as typed: an inline completion the entry added is its selected tail.
std::string typed_text(GtkEntry* entry) {
  std::string text = gtk_entry_get_text(entry);
  gint start = 0, end = 0;
  // Example: typing "Doc" completed to "Documents" selects "uments" from 3 to the end, so "Doc" is
  // kept. A selection from 0 keeps the whole text.
  if (gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end) &&
      end == gtk_entry_get_text_length(entry) && start > 0) {
    gchar* head = gtk_editable_get_chars(GTK_EDITABLE(entry), 0, start);
    text = head;
    g_free(head);
  }
  return text;
}

gboolean on_key_press(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
      event->keyval != GDK_KEY_ISO_Enter) {
    return FALSE;
  }
  // The search field's Enter stays the chooser's own: it runs the search.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus == nullptr || !GTK_IS_ENTRY(focus) || GTK_IS_SEARCH_ENTRY(focus))
    return FALSE;
  const std::string text = typed_text(GTK_ENTRY(focus));
  if (text.empty())
    return FALSE;  // nothing typed: the chooser's own Enter
  gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  // With no current folder, relative text is taken from the home folder.
  const fs::path here = current != nullptr ? fs::path(current) : fs::path(g_get_home_dir());
  g_free(current);
  const auto folder = typed_folder(text, here, g_get_home_dir());
  // A text that names no folder does nothing, rather than step into a guess.
  if (folder) {
    g_object_set_data_full(G_OBJECT(dialog), kTypedFolderKey, g_strdup(folder->c_str()), g_free);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  }
  // Any non-empty typed text consumes Enter, so the chooser's default handling never runs for it.
  return TRUE;
}

// "a/b/" is the folder "a/b".
fs::path without_trailing_separator(fs::path path) {
  path = path.lexically_normal();
  // The root "/" also has no filename, but it has no parent to fall back to, so it is kept.
  if (!path.has_filename() && path != path.root_path())
    path = path.parent_path();
  return path;
}

}  // namespace

fs::path chooser_start_folder(const std::optional<fs::path>& last_vault, const fs::path& home) {
  if (last_vault) {
    // Example: "/home/u/notes/" becomes "/home/u/notes", so the chooser starts in "/home/u".
    const fs::path parent = without_trailing_separator(*last_vault).parent_path();
    if (!parent.empty() && is_folder(parent))
      return parent;
  }
  return home;
}

std::optional<fs::path> typed_folder(const std::string& text, const fs::path& current,
                                     const fs::path& home) {
  if (text.empty())
    return std::nullopt;
  fs::path path;
  if (text == "~") {
    path = home;
  } else if (text.starts_with("~/")) {
    // Only "~" alone or a leading "~/" maps to home; "~user" stays a relative name under current.
    path = home / text.substr(2);
  } else {
    path = fs::path(text).is_absolute() ? fs::path(text) : current / text;
  }
  path = without_trailing_separator(path);
  if (!is_folder(path))
    return std::nullopt;
  return path;
}

GtkWidget* new_folder_chooser(GtkWindow* parent, const std::string& title, const fs::path& start) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL,
      "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  return dialog;
}

std::optional<fs::path> chosen_folder(GtkWidget* dialog) {
  // This data is set only by the Enter handler.
  if (const auto* typed =
          static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), kTypedFolderKey)))
    return fs::path(typed);
  gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  // Null when nothing local is selected.
  if (chosen == nullptr)
    return std::nullopt;
  fs::path path(chosen);
  g_free(chosen);
  return path;
}

}  // namespace tessary::shell
