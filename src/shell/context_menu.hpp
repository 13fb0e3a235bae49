// The web view's built-in context menu, cut down to what works on text: cutting, copying,
// pasting, selecting, deleting, spelling and input methods. Everything that would act on the
// page itself (back, forward, stop, reload, opening or saving links and images) goes: a
// reload would drop the interface and any text it has not written yet. Menus the page draws
// itself are not the web view's and never reach this.
#pragma once

typedef struct _WebKitContextMenu WebKitContextMenu;

namespace tessary::shell {

// Removes every other entry and the separators left doubled or at an end. Answers true when
// nothing is left to show. REQUIRES: on the main thread.
bool trim_context_menu(WebKitContextMenu* menu);

}  // namespace tessary::shell
