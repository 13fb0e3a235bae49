// The text of a failure as it reaches a notification or a tool's answer: command errors are
// strings, thrown errors carry a message.
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
