// The markdown colours of both editors: the markdown language's tags carry the theme's classes
// (editorTheme styles them), with images and code blocks given tags of their own so that they
// can look apart from links and inline code.
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { styleTags, Tag, tags } from "@lezer/highlight";
import type { MarkdownConfig } from "@lezer/markdown";

const image = Tag.define(tags.link);
const codeBlock = Tag.define(tags.monospace);

/** A markdown extension: the tags of images and code blocks. */
export const markdownBlockTags: MarkdownConfig = {
  props: [styleTags({ "Image/...": image, "FencedCode/... CodeBlock/...": codeBlock })],
};

export const markdownHighlightStyle = HighlightStyle.define([
  { tag: tags.heading1, class: "cm-header cm-header-1" },
  { tag: tags.heading2, class: "cm-header cm-header-2" },
  { tag: tags.heading3, class: "cm-header cm-header-3" },
  { tag: [tags.heading4, tags.heading5, tags.heading6], class: "cm-header" },
  { tag: tags.strong, class: "cm-strong" },
  { tag: tags.emphasis, class: "cm-emphasis" },
  { tag: tags.strikethrough, class: "cm-strikethrough" },
  { tag: image, class: "cm-image" },
  { tag: tags.link, class: "cm-link" },
  { tag: tags.url, class: "cm-url" },
  { tag: tags.quote, class: "cm-quote" },
  { tag: tags.list, class: "cm-list" },
  { tag: tags.contentSeparator, class: "cm-hr" },
  { tag: codeBlock, class: "cm-codeblock" },
]);

export const markdownHighlighting = syntaxHighlighting(markdownHighlightStyle);
