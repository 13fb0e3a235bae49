// Web addresses in a note (http, https, mailto) open outside the application page: in the
// window the shell hands them to the desktop's default handler, in a browser they open in a
// new tab. The page itself never navigates to them.

const WEB_ADDRESS = /^(https?|mailto):/i;

/** The web address of the link the event happened on, or null when it is on none. */
export function webLinkAt(target: EventTarget | null): string | null {
  const link = (target as Element | null)?.closest?.("a");
  const href = link?.getAttribute("href")?.trim() ?? "";
  return WEB_ADDRESS.test(href) ? href : null;
}

// Whether the page's address parser takes `address`; the window refuses any other by throwing.
function isOpenable(address: string): boolean {
  try {
    new URL(address);
    return true;
  } catch {
    return false;
  }
}

/**
 * Opens `address` beside the page: the shell's policy sees a new-window request from the
 * user's click, a browser opens a tab. An address that cannot be opened does nothing: the note
 * holds what it holds, and a click on it is no failure of the page.
 */
export function openWebLink(address: string): void {
  if (!isOpenable(address)) return;
  try {
    window.open(address, "_blank", "noopener,noreferrer");
  } catch {
    // Refused by the browser for its own reasons (a blocked scheme, a policy): nothing opens.
  }
}

/**
 * For a click or an auxiliary click: a plain, modified or middle click on a web link opens it
 * outside; true when it did.
 */
export function followWebLink(event: MouseEvent): boolean {
  if (event.button !== 0 && event.button !== 1) return false;
  const address = webLinkAt(event.target);
  if (address === null) return false;
  event.preventDefault();
  openWebLink(address);
  return true;
}
