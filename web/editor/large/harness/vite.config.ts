import { defineConfig } from "vite";
import { fileURLToPath } from "node:url";

// A page with the formatted editor alone, for the large-document tests and benchmark.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "./",
  logLevel: "warn",
  build: { emptyOutDir: true, chunkSizeWarningLimit: 8192, reportCompressedSize: false },
});
