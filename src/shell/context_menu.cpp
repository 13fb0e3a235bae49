/*
 * Trims the web view's context menu in one pass, collecting the entries to drop and removing them
 * only after the walk, so the item list is never changed while it is being read. Entries that do
 * not act on text are dropped, and a separator is kept only when it lies between two kept entries.
 */
#include "shell/context_menu.hpp"

#include <webkit2/webkit2.h>

#include <vector>

namespace tessary::shell {
namespace {

// True for the stock actions that act on text or a text field; any action not listed, such as a
// custom item's, answers false and is dropped.
bool works_on_text(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool trim_context_menu(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> drop;
  bool after_entry = false;  // the last entry kept was no separator
  WebKitContextMenuItem* pending_separator = nullptr;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // A separator with no kept entry before it, or one right after an already held separator,
      // would be leading or doubled, so it is dropped; otherwise it is held until a kept entry
      // follows.
      if (!after_entry || pending_separator != nullptr) {
        drop.push_back(item);
      } else {
        pending_separator = item;
      }
      continue;
    }
    if (!works_on_text(webkit_context_menu_item_get_stock_action(item))) {
      drop.push_back(item);
      continue;
    }
    after_entry = true;
    pending_separator = nullptr;
  }
  // A separator still held here has no kept entry after it. Example: Back, sep, Copy, sep, sep,
  // Reload leaves only Copy.
  if (pending_separator != nullptr)
    drop.push_back(pending_separator);
  for (WebKitContextMenuItem* item : drop)
    webkit_context_menu_remove(menu, item);
  // An empty menu tells the caller to show nothing at all.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace tessary::shell
