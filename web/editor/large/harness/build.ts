// Builds the large-document harness page into `outDir` (a fresh temporary folder by default).
import { build } from "vite";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export async function buildLargeHarness(outDir = mkdtempSync(path.join(tmpdir(), "lumora-large-"))): Promise<string> {
  const before = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({
      configFile: fileURLToPath(new URL("./vite.config.ts", import.meta.url)),
      mode: "production",
      build: { outDir },
    });
  } finally {
    process.env.NODE_ENV = before;
  }
  return outDir;
}
