// The window's built-in icon: 32 x 32 pixels, 8-bit RGBA rows from the top, compiled into
// the program so that the desktop shows it without any file to install.
#pragma once

#include <array>
#include <cstdint>

typedef struct _GtkWindow GtkWindow;

namespace tessary::shell {

inline constexpr int kWindowIconSize = 32;

// 4,096 bytes: a rounded square shaded from the accent colour to the link colour, holding
// three white nodes joined as a small graph.
const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4>& window_icon_pixels();

// Gives `window` the built-in icon. REQUIRES: gtk initialised, on the main thread.
void set_window_icon(GtkWindow* window);

}  // namespace tessary::shell
