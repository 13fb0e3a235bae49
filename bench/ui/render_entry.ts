// The renderer pieces the rendering benchmark times inside the browser.
import { renderMarkdown } from "../../ui/src/render/markdownRenderer";
import { renderWithEngineOnly } from "../../ui/src/render/markdownCore";
import { sanitizeHtml } from "../../ui/src/render/sanitize";

export { renderMarkdown, renderWithEngineOnly, sanitizeHtml };
