import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { kitPatches } from "./vite-plugins/kitPatches.ts";
import { workerBuilds } from "./vite-plugins/workerBuilds.ts";
import { onDemand } from "./vite-plugins/onDemand.ts";
import { startPreload } from "./vite-plugins/startPreload.ts";

// The desktop host hands each file to the web view in small pieces, one turn of its loop each,
// so one large file arrives several times slower than the same bytes in a few files fetched
// side by side. The libraries every start needs are therefore split into chunks of similar
// size, fetched together with the application's own chunk. Only packages used at start belong
// here: a module matched here is loaded at start whoever imports it (the code-language packs,
// the code blocks' editor with the kit's code-block view, and the diagram renderer stay out).
const START_LIBRARIES: Record<string, RegExp> = {
  react: /\/node_modules\/(react|react-dom|scheduler)\//,
  prosemirror: /\/node_modules\/(prosemirror-[a-z]+|orderedmap|rope-sequence|w3c-keyname)\//,
  kit: /\/node_modules\/(@milkdown\/(?!components\/lib\/code-block\/)[a-z-]+|@vue\/[a-z-]+|vue|@floating-ui\/[a-z-]+)\//,
  markdown: /\/node_modules\/(micromark[a-z-]*|mdast-util-[a-z-]+|unified|vfile[a-z-]*|unist-util-[a-z-]+|remark-[a-z-]+)\//,
};

// The page is built into dist/, which the host embeds at its own build time.
export default defineConfig({
  root: fileURLToPath(new URL("./web", import.meta.url)),
  base: "/",
  plugins: [onDemand(), kitPatches(), react(), startPreload()],
  worker: { plugins: () => [workerBuilds()] },
  build: {
    outDir: fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    assetsDir: "assets",
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            // The loader of later chunks, which the kit imports too, is kept apart from the kit:
            // the page's entry needs it to show the window before any library is read.
            { name: "loader", test: /vite\/preload-helper/, priority: 2 },
            ...Object.entries(START_LIBRARIES).map(([name, test]) => ({ name, priority: 1, test: (id: string) => test.test(id.replace(/\\/g, "/")) })),
          ],
        },
      },
    },
  },
});
