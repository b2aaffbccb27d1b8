// Build-time patches of the Markdown writer, pinned like the kit's own (see kitPatches.ts).
//
// The writer makes every text value safe by running each unsafe pattern's regular expression over
// it: some eighty passes over each text, most of the time spent writing a long document. A
// pattern can only match where its character is, and most also need a line end beside it or at
// the start of its line; one pass over the value finds which characters it holds and where, and
// the patterns that cannot match are passed over. The expressions that can still match run as
// before, so the written text stays the same to the byte.
import type { KitPatch } from "./kitPatch";

export const WRITER_PACKAGE = "mdast-util-to-markdown";
export const WRITER_VERSIONS: Record<string, string> = { [WRITER_PACKAGE]: "2.2.6" };

// Put before the library's own safe().
const CHARACTER_SETS = String.raw`// Which plain ASCII characters a value holds, as four sets of 128 bits: anywhere, right before a
// line end, right after one, and at the start of a line (a line end, then spaces and tabs, then
// the character; the spaces and tabs themselves count too). Filled by each call of safe().
const lumoraSets = new Int32Array(16)
const LUMORA_ANY = 0
const LUMORA_BEFORE_BREAK = 4
const LUMORA_AFTER_BREAK = 8
const LUMORA_LINE_START = 12
// Patterns next to a line end: their character must be right before or right after one.
const lumoraLineEnds = new Set(['[\\r\\n]', '\\r', '\\n'])

function lumoraCharacters(value) {
  const sets = lumoraSets
  sets.fill(0)
  let previous = -1
  let atLineStart = false
  let index = -1

  while (++index < value.length) {
    const code = value.charCodeAt(index)
    const isBreak = code === 10 || code === 13

    if (code < 128) {
      const word = code >> 5
      const bit = 1 << (code & 31)
      sets[LUMORA_ANY + word] |= bit
      if (previous === 10 || previous === 13) sets[LUMORA_AFTER_BREAK + word] |= bit
      if (atLineStart) sets[LUMORA_LINE_START + word] |= bit
    }

    if (isBreak && previous >= 0 && previous < 128) {
      sets[LUMORA_BEFORE_BREAK + (previous >> 5)] |= 1 << (previous & 31)
    }

    atLineStart = isBreak || (atLineStart && (code === 9 || code === 32))
    previous = code
  }

  return sets
}

function lumoraHas(sets, set, code) {
  return (sets[set + (code >> 5)] & (1 << (code & 31))) !== 0
}

// False when the pattern's expression (see compile-pattern.js) cannot match the value whose
// characters are in sets; true when it may.
function lumoraMayMatch(sets, pattern) {
  const character = pattern.character
  if (character.length !== 1) return true
  const code = character.charCodeAt(0)
  if (code >= 128) return true
  if (!lumoraHas(sets, LUMORA_ANY, code)) return false

  // A pattern next to a node is anchored to the value's end instead.
  if (!pattern.beforeNode) {
    if (pattern.atBreak) {
      if (!pattern.before) {
        if (!lumoraHas(sets, LUMORA_LINE_START, code)) return false
      } else if (pattern.before === '\\d+') {
        let digit = false
        for (let c = 48; c <= 57 && !digit; c++) digit = lumoraHas(sets, LUMORA_LINE_START, c)
        if (!digit) return false
      } else if (!lumoraHas(sets, LUMORA_ANY, 10) && !lumoraHas(sets, LUMORA_ANY, 13)) {
        return false
      }
    } else if (lumoraLineEnds.has(pattern.before) && !lumoraHas(sets, LUMORA_AFTER_BREAK, code)) {
      return false
    }
  }

  if (!pattern.afterNode && lumoraLineEnds.has(pattern.after) && !lumoraHas(sets, LUMORA_BEFORE_BREAK, code)) {
    return false
  }

  return true
}

`;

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
    replace: "const own = {}.hasOwnProperty\n\n" + CHARACTER_SETS + "/**\n * Make a string safe",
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
