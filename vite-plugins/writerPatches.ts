// Build-time patches of the Markdown writer, pinned like the kit's own (see kitPatches.ts).
//
// The writer makes every text value safe by running each unsafe pattern's regular expression over
// it: some eighty passes over each text, most of the time spent writing a long document. A
// pattern can only match where its character is, and most also need a line end beside it or at
// the start of its line; one pass over the value finds which characters it holds and where, and
// the patterns that cannot match are passed over. The expressions that can still match run as
// before, so the written text stays the same to the byte.
import { patchText, type KitPatch } from "./kitPatch.ts";

export const WRITER_PACKAGE = "mdast-util-to-markdown";
export const WRITER_VERSIONS: Record<string, string> = { [WRITER_PACKAGE]: "2.2.6" };

const SAFE_FILE = "lib/util/safe.js";

export const WRITER_PATCHES: KitPatch[] = [
  {
    package: WRITER_PACKAGE,
    file: SAFE_FILE,
    find:
      "  let index = -1\n\n" +
      "  while (++index < state.unsafe.length) {\n" +
      "    const pattern = state.unsafe[index]\n\n" +
      "    if (\n" +
      "      !patternInScope(state.stack, pattern) ||\n",
    replace:
      "  let index = -1\n" +
      "  const lumoraFound = lumoraCharacters(value)\n\n" +
      "  while (++index < state.unsafe.length) {\n" +
      "    const pattern = state.unsafe[index]\n\n" +
      "    if (\n" +
      "      !lumoraMayMatch(lumoraFound, pattern) ||\n" +
      "      !patternInScope(state.stack, pattern) ||\n",
    reason: "every unsafe pattern's expression ran over every text value, also where its character is absent",
  },
  {
    package: WRITER_PACKAGE,
    file: SAFE_FILE,
    find: "const own = {}.hasOwnProperty\n\n/**\n * Make a string safe",
    replace: "const own = {}.hasOwnProperty\n\n" + patchText("writer-character-sets.js") + "/**\n * Make a string safe",
    reason: "the character sets that the pattern check above reads",
  },
  {
    package: WRITER_PACKAGE,
    file: SAFE_FILE,
    find: "function escapeBackslashes(value, after) {\n  const expression",
    // With no backslash there is nothing to escape: the function gives the value back unchanged.
    replace: "function escapeBackslashes(value, after) {\n  if (!value.includes('\\\\') && !String(after).includes('\\\\')) return value\n\n  const expression",
    reason: "a regular expression ran over every text that holds no backslash",
  },
];
