// Files that a save cut off by a kill leaves behind open in the real window: dropped onto it,
// each comes up in a tab of its own with what the disk holds, the damage shown as U+FFFD.
import { linkSync, mkdirSync, mkdtempSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const scratch = mkdtempSync(join(tmpdir(), "lumora-cut-off-"));
let app: DesktopApp;

beforeAll(async () => {
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`);
});

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

/** The copy of the old text a save in place keeps beside the file, named as the program names it. */
function keepOldCopy(folder: string, name: string, old: string) {
  const passing = join(folder, `.lumora-${name}~passing`);
  writeFileSync(passing, old);
  const inode = statSync(passing, { bigint: true }).ino.toString(16);
  renameSync(passing, join(folder, `.lumora-${name}~${inode}.bak`));
}

it.each([
  [
    "a save that once reserved its room with zero bytes",
    "padded.md",
    Buffer.concat([Buffer.from("# Padded\n\nnew words\n"), Buffer.alloc(5000)]),
    false,
    "# Padded\n\nnew words\n",
  ],
  [
    "a save in place cut off in the middle of a character, the old text kept beside it",
    "mixed.md",
    Buffer.concat([Buffer.from("# Mixed\n\nnew caf"), Buffer.from([0xe6, 0x96]), Buffer.from("old tail\n")]),
    true,
    "# Mixed\n\nnew caf\uFFFDold tail\n",
  ],
])("%s opens", async (_name, name, bytes, withCopy, shown) => {
  const folder = join(scratch, name.replace(".md", ""));
  mkdirSync(folder, { recursive: true });
  const path = join(folder, name);
  writeFileSync(path, bytes);
  // Written in place because it has a second name.
  linkSync(path, join(folder, `other-${name}`));
  if (withCopy) keepOldCopy(folder, name, "# Mixed\n\nold text\n");

  const count = await app.evaluate<number>(`return document.querySelectorAll("[role=tab]").length`);
  await app.dragFiles([path], 500, 300);
  await app.waitFor(
    `return document.querySelectorAll("[role=tab]").length === ${count + 1} || document.querySelector(".toast")?.textContent`,
  );
  expect(await app.evaluate<string | null>(`return document.querySelector(".toast")?.textContent || null`)).toBeNull();
  await app.key("ctrl+slash");
  const text = await app.waitFor<string>(`return document.querySelector("[data-testid=source-editor]")?.value`);
  expect(text).toBe(shown);
  await app.key("ctrl+slash");
});
