// A note's own line break, which edits keep; apart from the editor library, so that what
// runs before an editor exists can use it.
/**
 * A note whose every line break is CRLF keeps it, so the first edit does not rewrite every
 * line end; any other note is written with "\n". The editor itself always works on "\n".
 */
export function usesCrlf(text: string): boolean {
  return text.includes("\r\n") && !/\r(?!\n)|(?<!\r)\n/.test(text);
}

export function noteLineBreak(text: string): "\r\n" | "\n" {
  return usesCrlf(text) ? "\r\n" : "\n";
}
