import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import path from "node:path";
import { applyKitPatches, KIT_PACKAGE, KIT_PATCHES } from "./kitPatches";

// Tests run from the repository's root.
const kitFile = (file: string) => path.join(process.cwd(), "node_modules", KIT_PACKAGE, file);

describe("kit patches", () => {
  it.each(KIT_PATCHES.map((p) => [p.file, p] as const))("%s still fits the installed kit", (_file, patch) => {
    const id = kitFile(patch.file);
    const result = applyKitPatches(id, readFileSync(id, "utf8"))!;
    expect(result.applied).toEqual([patch]);
    expect(result.code).toContain(patch.replace);
    expect(result.code).not.toContain(patch.find);
  });

  it("leaves other modules alone and reports a sheet whose text has changed", () => {
    expect(applyKitPatches("/app/node_modules/other/style.css", KIT_PATCHES[0]!.find)).toBeNull();
    const changed = applyKitPatches(kitFile("lib/theme/common/toolbar.css"), ".milkdown .milkdown-toolbar {}");
    expect(changed!.applied).toEqual([]);
  });
});
