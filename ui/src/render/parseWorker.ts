// The background worker that renders a long note's chunks for the rendered-note cache.
import { handleParseMessage, type ParseReply } from "./parseWorkerHandler";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: ParseReply): void;
};

console.log("[ParseWorker] Started");
scope.onmessage = (event) => handleParseMessage(event.data, (reply) => scope.postMessage(reply));
