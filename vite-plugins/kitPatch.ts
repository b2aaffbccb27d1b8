// One build-time patch of a file in a package of the editor kit: the shape every patch table uses.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export interface KitPatch {
  /** The patched package. */
  package: string;
  /** Path of the patched file inside the package, with forward slashes. */
  file: string;
  find: string;
  replace: string;
  /** Why the patch exists, in one line. */
  reason: string;
}

/** The code a patch puts in, kept in a plain JavaScript file under patches/ and spliced in as it is. */
export function patchText(name: string): string {
  // A path, not `new URL(…, import.meta.url)`: the test runner takes that form for a page asset.
  return readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "patches", name), "utf8");
}

/**
 * A named piece of a file under patches/ that holds code to splice into the middle of a library's
 * function. Such a file only parses with the library's lines around each piece, so it carries
 * them too: a piece is the lines between a line `//> name` and the next line `//<`, each with
 * its line end.
 */
export function patchPiece(file: string, name: string): string {
  const lines = patchText(file).split("\n");
  const start = lines.indexOf(`//> ${name}`);
  const end = lines.indexOf("//<", start);
  if (start < 0 || end < 0) throw new Error(`No piece ${name} in patches/${file}.`);
  return lines
    .slice(start + 1, end)
    .map((line) => `${line}\n`)
    .join("");
}
