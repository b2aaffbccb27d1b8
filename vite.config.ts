import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { kitPatches } from "./vite-plugins/kitPatches.ts";
import { onDemand } from "./vite-plugins/onDemand.ts";

// The page is built into dist/, which the host embeds at its own build time.
export default defineConfig({
  root: fileURLToPath(new URL("./web", import.meta.url)),
  base: "/",
  plugins: [onDemand(), kitPatches(), react()],
  build: {
    outDir: fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    assetsDir: "assets",
    chunkSizeWarningLimit: 4096,
  },
});
