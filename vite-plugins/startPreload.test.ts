import { describe, expect, it } from "vitest";
import { startFiles } from "./startPreload";

const chunk = (fileName: string, moduleIds: string[], imports: string[] = [], css: string[] = []) => ({
  type: "chunk" as const,
  fileName,
  moduleIds,
  imports,
  viteMetadata: { importedCss: new Set(css) },
});

describe("the files requested from the page's head", () => {
  it("are the start chunks and what they import statically, never a chunk kept for first use", () => {
    const files = [
      chunk("index.js", ["/repo/web/main.tsx"], ["loader.js"], ["index.css"]),
      chunk("loader.js", ["/repo/node_modules/vite/preload-helper.js"]),
      // mount.js imports katex.js and mermaid.js only dynamically: they are not in its imports.
      chunk("mount.js", ["/repo/web/app/mount.tsx"], ["react.js", "kit.js", "loader.js"], ["mount.css"]),
      chunk("kit.js", ["/repo/node_modules/@milkdown/crepe/lib/esm/index.js"], ["react.js"], ["kit.css"]),
      chunk("react.js", ["/repo/node_modules/react/index.js"], [], ["kit.css"]),
      chunk("katex.js", ["/repo/node_modules/katex/katex.js"], ["react.js"], ["katex.css"]),
      chunk("mermaid.js", ["/repo/node_modules/mermaid/m.js"]),
      { type: "asset" as const, fileName: "kit.css" },
    ];
    const bundle = Object.fromEntries(files.map((f) => [f.fileName, f]));
    const { scripts, styles } = startFiles(bundle);
    expect([...scripts].sort()).toEqual(["index.js", "kit.js", "loader.js", "mount.js", "react.js"]);
    expect(scripts.indexOf("mount.js")).toBeLessThan(scripts.indexOf("kit.js"));
    expect(styles.sort()).toEqual(["index.css", "kit.css", "mount.css"]);
  });
});
