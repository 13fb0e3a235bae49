// Text helpers shared by the renderer, its caches and the parse worker. No DOM here: the parse
// worker imports this module too.

/**
 * Bumped whenever the renderer's HTML changes shape, so HTML stored by an older build is never
 * taken for this build's output.
 */
export const RENDERER_VERSION = 3;

/**
 * 32-bit hash of the UTF-16 code units in base 36: h = ((h << 5) + h) ^ c from 5381, the sum
 * wrapped to 32 bits before the XOR. "" gives "45h", "abc" gives "375fut".
 */
export function hashText(text: string): string {
  let h = 5381;
  for (let i = 0; i < text.length; i++) {
    h = (((h << 5) + h) | 0) ^ text.charCodeAt(i);
  }
  return h.toString(36);
}

/**
 * What a stored rendering of a whole text is checked against: the renderer version, the
 * text's length, hashText's hash and FNV-1a over the same UTF-16 code units, a second,
 * unrelated 32-bit hash, so that two texts that collide under hashText (which two-character
 * edits can do) are still told apart. Used as the rendered-note cache's content hash; both
 * hashes are taken in one pass, which a note of megabytes feels.
 */
export function contentFingerprint(text: string): string {
  let djb = 5381;
  let fnv = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    djb = (((djb << 5) + djb) | 0) ^ unit;
    fnv = Math.imul(fnv ^ unit, 0x01000193);
  }
  return `v${RENDERER_VERSION}:${text.length}:${djb.toString(36)}:${(fnv >>> 0).toString(36)}`;
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

/**
 * The inverse of escapeHtml, plus the numeric and apostrophe entities the markdown engine writes.
 */
export function unescapeHtml(text: string): string {
  return text.replace(/&(amp|lt|gt|quot|#39|#x27);/g, (_, name: string) => {
    switch (name) {
      case "amp":
        return "&";
      case "lt":
        return "<";
      case "gt":
        return ">";
      case "quot":
        return '"';
      default:
        return "'";
    }
  });
}
