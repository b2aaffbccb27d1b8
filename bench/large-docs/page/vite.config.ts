import { defineConfig } from "vite";
import { fileURLToPath } from "node:url";
import { kitPatches } from "../../../vite-plugins/kitPatches.ts";
import { onDemand } from "../../../vite-plugins/onDemand.ts";
import { workerBuilds } from "../../../vite-plugins/workerBuilds.ts";

// A page with the formatted editor alone, for the large-document tests and benchmark.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "./",
  logLevel: "warn",
  plugins: [onDemand(), kitPatches()],
  worker: { plugins: () => [workerBuilds()] },
  build: { emptyOutDir: true, chunkSizeWarningLimit: 8192, reportCompressedSize: false },
});
