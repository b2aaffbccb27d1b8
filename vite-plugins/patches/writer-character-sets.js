// Which plain ASCII characters a value holds, as four sets of 128 bits: anywhere, right before a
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

