// Builds the large-document harness page into `outDir` (a fresh temporary folder by default).
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { buildTestPage } from "../../../e2e/support/buildPage";

export function buildLargeHarness(outDir = mkdtempSync(path.join(tmpdir(), "lumora-large-"))): Promise<string> {
  return buildTestPage(fileURLToPath(new URL("./vite.config.ts", import.meta.url)), outDir);
}
