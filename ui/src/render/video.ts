// Links to the video-sharing site that notes may embed, and the one address frames are made
// from. No DOM here: the parse worker imports this module too.

export const VIDEO_EMBED_ORIGIN = "https://www.youtube-nocookie.com";
export const VIDEO_EMBED_PREFIX = `${VIDEO_EMBED_ORIGIN}/embed/`;
export const DEFAULT_VIDEO_TITLE = "Embedded video";

// The watch page (the query value of "v", wherever it stands in the query), the short-link host
// (/ID) and the embed path (/embed/ID), with an optional scheme and "www."; anything may follow
// the 11-character id.
const VIDEO_LINK =
  /^(?:https?:\/\/)?(?:www\.)?(?:youtube\.com\/watch\?(?:[^&#]*&)*v=|youtu\.be\/|youtube\.com\/embed\/)([A-Za-z0-9_-]{11})/;

export function videoIdOf(url: string): string | null {
  return VIDEO_LINK.exec(url)?.[1] ?? null;
}

const EMBED_ADDRESS = /^https:\/\/www\.youtube-nocookie\.com\/embed\/[A-Za-z0-9_-]{11}$/;

export function isVideoEmbedAddress(src: string): boolean {
  return EMBED_ADDRESS.test(src);
}
