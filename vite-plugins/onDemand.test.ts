import { describe, expect, it } from "vitest";
import { startChunkViolations, type ChunkFacts } from "./onDemand";

const nm = (pkg: string) => `/repo/node_modules/${pkg}/dist/index.js`;
const chunk = (fileName: string, moduleIds: string[], imports: string[] = []): ChunkFacts => ({ fileName, moduleIds, imports });

describe("the chunks loaded at start", () => {
  it.each([
    {
      name: "a package kept for later inside the application's chunk",
      chunks: [chunk("index.js", ["/repo/web/main.tsx"]), chunk("mount.js", ["/repo/web/app/mount.tsx", nm("katex")])],
      found: [{ chunk: "mount.js", packages: ["katex"] }],
    },
    {
      name: "one in a chunk the application imports statically",
      chunks: [
        chunk("index.js", ["/repo/web/main.tsx"]),
        chunk("mount.js", ["/repo/web/app/mount.tsx"], ["shared.js"]),
        chunk("shared.js", [nm("react"), nm("mermaid"), nm("katex")]),
      ],
      found: [{ chunk: "shared.js", packages: ["katex", "mermaid"] }],
    },
    {
      name: "Windows paths",
      chunks: [chunk("index.js", ["C:\\repo\\web\\main.tsx", "C:\\repo\\node_modules\\mermaid\\dist\\m.js"])],
      found: [{ chunk: "index.js", packages: ["mermaid"] }],
    },
    {
      name: "those packages only in chunks fetched on first use",
      chunks: [
        chunk("index.js", ["/repo/web/main.tsx"]),
        chunk("mount.js", ["/repo/web/app/mount.tsx", nm("react")]),
        chunk("katex.js", [nm("katex")]),
        chunk("mermaid.js", [nm("mermaid")], ["katex.js"]),
      ],
      found: [],
    },
    {
      name: "the code blocks' editor: scoped packages, and one folder of the kit's components",
      chunks: [
        chunk("mount.js", ["/repo/web/app/mount.tsx"], ["kit.js"]),
        chunk("kit.js", [nm("@codemirror/view"), nm("@lezer/common"), "/repo/node_modules/@milkdown/components/lib/code-block/index.js"]),
      ],
      found: [{ chunk: "kit.js", packages: ["@codemirror", "@lezer", "@milkdown/components/lib/code-block"] }],
    },
    {
      name: "the kit's other components, and the code editor fetched on first use",
      chunks: [
        chunk("mount.js", ["/repo/web/app/mount.tsx", "/repo/node_modules/@milkdown/components/lib/list-item-block/index.js"]),
        chunk("codeBlockEditor.js", [nm("codemirror"), "/repo/node_modules/@milkdown/components/lib/code-block/index.js"], ["dist.js"]),
        chunk("dist.js", [nm("@codemirror/view")]),
      ],
      found: [],
    },
    {
      name: "a package whose name only starts like one kept for later",
      chunks: [chunk("mount.js", ["/repo/web/app/mount.tsx", nm("katex-extra")])],
      found: [],
    },
  ])("$name", ({ chunks, found }) => {
    expect(startChunkViolations(chunks)).toEqual(found);
  });
});
