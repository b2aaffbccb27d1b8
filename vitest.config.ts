import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { kitPatches } from "./vite-plugins/kitPatches.ts";

// Front-end unit tests: pure modules and components in jsdom.
export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    restoreMocks: true,
    passWithNoTests: true,
    // The random-edit runs over long documents take a few seconds alone and several times that on
    // a busy two-core machine; a timeout is for a hung test, not a slow one.
    testTimeout: 60_000,
    projects: [
      // The patches' own tests compare the patched libraries with the libraries as installed.
      { extends: true, test: { name: "build", include: ["vite-plugins/**/*.test.ts"] } },
      // The page's modules run on the editor kit as the build patches it. The runner loads
      // packages itself only when told to; every package that imports a patched one goes the same
      // way, so that each library is loaded once.
      {
        extends: true,
        plugins: [kitPatches()],
        test: {
          name: "page",
          include: ["web/**/*.test.{ts,tsx}"],
          server: { deps: { inline: [/\/node_modules\/(prosemirror-[a-z-]+|@milkdown\/[a-z-]+|mdast-util-[a-z-]+|remark-[a-z-]+)\//] } },
        },
      },
    ],
  },
});
