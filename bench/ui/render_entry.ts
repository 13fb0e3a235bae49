// The renderer pieces the rendering benchmark times inside the browser, and markdown-it alone
// with its default options as the peer.
import MarkdownIt from "markdown-it";
import { createMarkdownRenderer } from "../../ui/src/render/markdownRenderer";
import {
  renderNoteHtml,
  renderWithEngineOnly,
} from "../../ui/src/render/markdownCore";
import { RenderCache } from "../../ui/src/render/renderCache";
import { sanitizeHtml } from "../../ui/src/render/sanitize";

// The page's renderer with its in-memory cache and its engine at hand; image names stay as
// they are.
const renderer = createMarkdownRenderer({
  cache: new RenderCache(),
  convertFileSrc: (path) => path,
  engine: renderNoteHtml,
});
const renderMarkdown = renderer.render;
const plain = new MarkdownIt();
const renderWithMarkdownIt = (text: string): string => plain.render(text);

export {
  renderMarkdown,
  renderWithEngineOnly,
  renderWithMarkdownIt,
  sanitizeHtml,
};
