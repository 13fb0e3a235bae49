/**
 * The text of a failure as the interface shows or passes it on: command errors arrive as
 * strings, thrown errors carry a message, anything else is written as text.
 */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
