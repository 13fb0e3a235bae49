/*
 * Defines the page-side bridge as JavaScript text. The script acts only on pages with the app
 * scheme. It posts each request event's message to the native handler and answers with a response
 * event that carries the same id, together with either ok and a value or an error text.
 */
#include "shell/bridge_script.hpp"

namespace tessary::shell {

// A detail that does not parse, or that has no numeric id, is dropped without any response. An
// undefined value is sent as null because JSON.stringify drops fields whose value is undefined.
const char* const kBridgeScript = R"JS((() => {
  if (location.protocol !== "tessary:") return;
  const handler = window.webkit.messageHandlers.tessary;
  document.addEventListener("tessary:bridge-request", (ev) => {
    if (typeof ev.detail !== "string") return;
    let request;
    try {
      request = JSON.parse(ev.detail);
    } catch {
      return;
    }
    if (request === null || typeof request.id !== "number") return;
    const respond = (body) =>
      document.dispatchEvent(
        new CustomEvent("tessary:bridge-response", {
          detail: JSON.stringify(Object.assign({ id: request.id }, body)),
        }),
      );
    handler.postMessage(JSON.stringify(request.message === undefined ? null : request.message)).then(
      (value) => respond({ ok: true, value: value === undefined ? null : value }),
      (error) =>
        respond({
          ok: false,
          error: String(error !== null && typeof error === "object" && "message" in error ? error.message : error),
        }),
    );
  });
})();
)JS";

// `detail` is the argument of the enclosing function, passed on unchanged as the event's detail.
const char* const kDispatchEventFunction =
    R"JS(document.dispatchEvent(new CustomEvent("tessary:bridge-event", { detail }));)JS";

}  // namespace tessary::shell
