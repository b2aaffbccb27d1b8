import { describe, expect, it } from "vitest";
import { startPreloadTags, type StartChunkFacts } from "./startPreload";

const chunk = (fileName: string, moduleIds: string[], imports: string[] = [], css: string[] = []): StartChunkFacts => ({
  fileName,
  moduleIds,
  imports,
  css,
});

const PAGE = `<script type="module" crossorigin src="/assets/index.js"></script>
<link rel="modulepreload" crossorigin href="/assets/loader.js">
<link rel="stylesheet" crossorigin href="/assets/index.css">`;

const BUNDLE = [
  chunk("assets/index.js", ["/repo/web/main.tsx"], ["assets/loader.js"], ["assets/index.css"]),
  chunk("assets/loader.js", ["/repo/node_modules/vite/preload-helper.js"]),
  chunk("assets/mount.js", ["/repo/web/app/mount.tsx"], ["assets/react.js", "assets/kit.js", "assets/loader.js"], ["assets/mount.css"]),
  chunk("assets/react.js", ["/repo/node_modules/react/index.js"]),
  chunk("assets/kit.js", ["/repo/node_modules/@milkdown/crepe/lib/esm/index.js"], ["assets/react.js"], ["assets/kit.css"]),
  // Fetched on first use: only dynamic imports lead there.
  chunk("assets/katex.js", ["/repo/node_modules/katex/dist/katex.mjs"], ["assets/kit.js"], ["assets/katex.css"]),
];

const named = (tags: ReturnType<typeof startPreloadTags>) =>
  tags.map((t) => `${t.attrs?.rel}${t.attrs?.as ? ` as ${t.attrs.as}` : ""} ${t.attrs?.href} (${t.injectTo})`);

describe("the start chunks named in the page", () => {
  it("are the application's chunk, what it imports statically and their style sheets, at the end of the body", () => {
    expect(new Set(named(startPreloadTags(BUNDLE, PAGE, "/")))).toEqual(
      new Set([
        "modulepreload /assets/mount.js (body)",
        "modulepreload /assets/react.js (body)",
        "modulepreload /assets/kit.js (body)",
        "preload as style /assets/mount.css (body)",
        "preload as style /assets/kit.css (body)",
      ]),
    );
  });

  it("follow the configured base, and leave out what the page already names", () => {
    const page = PAGE.replace(/"\/assets/g, '"/app/assets') + `<link rel="modulepreload" crossorigin href="/app/assets/react.js">`;
    expect(named(startPreloadTags(BUNDLE, page, "/app/"))).toEqual(
      expect.not.arrayContaining([expect.stringContaining("react.js"), expect.stringContaining("index"), expect.stringContaining("loader")]),
    );
    expect(named(startPreloadTags(BUNDLE, page, "/app/"))).toContain("modulepreload /app/assets/kit.js (body)");
  });

  it("are none in a bundle without the application", () => {
    expect(startPreloadTags(BUNDLE.filter((c) => !c.moduleIds[0].includes("/web/")), PAGE, "/")).toEqual([]);
  });
});
