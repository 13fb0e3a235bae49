// The renderer pieces the rendering benchmark times inside the browser, and markdown-it alone
// with its default options as the peer.
import MarkdownIt from "markdown-it";
import { renderMarkdown } from "../../ui/src/render/markdownRenderer";
import { renderWithEngineOnly } from "../../ui/src/render/markdownCore";
import { sanitizeHtml } from "../../ui/src/render/sanitize";

const plain = new MarkdownIt();
const renderWithMarkdownIt = (text: string): string => plain.render(text);

export {
  renderMarkdown,
  renderWithEngineOnly,
  renderWithMarkdownIt,
  sanitizeHtml,
};
