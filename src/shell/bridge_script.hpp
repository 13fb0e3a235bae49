// The bridge's page side in the shell's isolated script world: the user script that relays
// the page's requests to the native message handler and the answers and events back, all as
// JSON texts in CustomEvents on `document`. The names match the interface's shell module.
#pragma once

#include <string_view>

namespace tessary::shell {

inline constexpr std::string_view kBridgeWorld = "tessary-bridge";
inline constexpr std::string_view kBridgeHandler = "tessary";
inline constexpr std::string_view kAppScheme = "tessary";
inline constexpr std::string_view kAppOrigin = "tessary://app/";
inline constexpr std::string_view kLocalFileScheme = "asset";

// Injected at document start into the top frame only.
extern const char* const kBridgeScript;

// Body of an async function with the argument `detail` (a JSON text {event, payload}),
// run in the bridge world to hand an event to the page.
extern const char* const kDispatchEventFunction;

}  // namespace tessary::shell
