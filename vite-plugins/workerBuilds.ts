// Workers have no document. A package read in a worker whose browser build needs one is read in
// the build it ships for workers: the Markdown reader's decoder of named character references
// decodes through an element in its browser build.
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const WORKER_BUILDS: Record<string, string> = {
  "decode-named-character-reference": "node_modules/decode-named-character-reference/index.js",
};

const root = fileURLToPath(new URL("..", import.meta.url));

/** For `worker.plugins`: resolves the packages above to their builds for workers. */
export function workerBuilds(): Plugin {
  return {
    name: "lumora-worker-builds",
    enforce: "pre",
    resolveId(source) {
      const target = WORKER_BUILDS[source];
      return target === undefined ? null : root + target;
    },
  };
}
