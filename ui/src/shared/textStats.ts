// Word and character counts for the status bar, without building substrings, so a keystroke in
// a very long note stays cheap.

/** The characters that JavaScript's \s matches. */
export function isWhiteSpace(c: number): boolean {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 160) return false;
  return (
    c === 160 ||
    c === 5760 ||
    (c >= 8192 && c <= 8202) ||
    c === 8232 ||
    c === 8233 ||
    c === 8239 ||
    c === 8287 ||
    c === 12288 ||
    c === 65279
  );
}

/** The number of non-empty pieces of the text split at runs of white space. */
export function countWords(text: string): number {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    if (isWhiteSpace(text.charCodeAt(i))) inWord = false;
    else if (!inWord) {
      inWord = true;
      words += 1;
    }
  }
  return words;
}

// One formatter per locale: building one costs far more than using it.
const formats = new Map<string, Intl.NumberFormat>();

export function formatCount(n: number, locale?: string): string {
  const key = locale ?? "";
  let format = formats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale);
    formats.set(key, format);
  }
  return format.format(n);
}

/**
 * Counts in slices of `slice` characters, one slice per task, so a very long text never
 * holds the page for long; `done` receives the count. Returns a cancel function.
 */
export function countWordsInSlices(
  text: string,
  done: (words: number) => void,
  slice = 1 << 17,
): () => void {
  let words = 0;
  let inWord = false;
  let at = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    const end = Math.min(text.length, at + slice);
    for (let i = at; i < end; i++) {
      if (isWhiteSpace(text.charCodeAt(i))) inWord = false;
      else if (!inWord) {
        inWord = true;
        words += 1;
      }
    }
    at = end;
    if (at < text.length) timer = setTimeout(step, 0);
    else done(words);
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}
