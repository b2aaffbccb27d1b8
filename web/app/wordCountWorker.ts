// Counts the words of long texts off the page's main thread: a count of megabytes takes most of a
// second, which a key typed meanwhile would otherwise wait for.
import { countWords } from "./text";

const scope = self as unknown as { onmessage: ((event: MessageEvent<string>) => void) | null; postMessage(words: number): void };

scope.onmessage = (event) => scope.postMessage(countWords(event.data));
