// Undo and redo for the source view. The desktop window's engine binds no key to a text area's
// own undo, and an engine's own history does not survive the text being handed over from the
// store, so the source view keeps its own. Steps hold only the changed stretch, never copies of
// the whole text, so long documents cost no more per step than short ones.

export interface Selection {
  start: number;
  end: number;
}

/** One change: `removed` at `at` was replaced by `inserted`. */
interface Step {
  at: number;
  removed: string;
  inserted: string;
  before: Selection;
  after: Selection;
  /** Typing that may still grow this step. */
  open: boolean;
}

export interface Edit {
  text: string;
  selection: Selection;
}

/** The input types after which the next keystroke starts a step of its own. */
const SEPARATE_INPUT = /^(?:insertFrom|deleteBy|insertReplacementText|insertTranspose|history)/;

export const SOURCE_HISTORY_LIMIT = 500;

const CHUNK = 1024;

/**
 * The stretch that differs between two texts. `startAtMost` places an edit within a run of equal
 * characters where the caret was (typing "l" into "hello" after its first "l").
 */
export function changedStretch(
  before: string,
  after: string,
  startAtMost = Infinity,
): { at: number; removedEnd: number; insertedEnd: number } {
  const shorter = Math.min(before.length, after.length);
  const prefixRoom = Math.min(shorter, startAtMost);
  let start = 0;
  // Native comparison of slices first, then single characters: long texts stay cheap.
  while (start + CHUNK <= prefixRoom && before.slice(start, start + CHUNK) === after.slice(start, start + CHUNK)) start += CHUNK;
  while (start < prefixRoom && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let tail = 0;
  const room = shorter - start;
  while (
    tail + CHUNK <= room &&
    before.slice(before.length - tail - CHUNK, before.length - tail) === after.slice(after.length - tail - CHUNK, after.length - tail)
  ) {
    tail += CHUNK;
  }
  while (tail < room && before.charCodeAt(before.length - tail - 1) === after.charCodeAt(after.length - tail - 1)) tail++;
  return { at: start, removedEnd: before.length - tail, insertedEnd: after.length - tail };
}

function isBlank(text: string): boolean {
  return /^\s+$/.test(text);
}

export class SourceHistory {
  private done: Step[] = [];
  private undone: Step[] = [];

  /** Forgets every step: the text was replaced from outside (another tab, a reload). */
  reset(): void {
    this.done = [];
    this.undone = [];
  }

  /** Ends the typing run, as a click or an arrow key that moves the caret does. */
  seal(): void {
    const last = this.done[this.done.length - 1];
    if (last) last.open = false;
  }

  /**
   * Records the change from `before` to `after`. `inputType` is the engine's name of the edit
   * (empty when unknown); typing and deleting in one run grow one step, a word at a time.
   */
  record(before: string, after: string, selectionBefore: Selection, selectionAfter: Selection, inputType = ""): void {
    if (before === after) return;
    const { at, removedEnd, insertedEnd } = changedStretch(
      before,
      after,
      Math.min(selectionBefore.start, selectionAfter.start),
    );
    const removed = before.slice(at, removedEnd);
    const inserted = after.slice(at, insertedEnd);
    this.undone = [];
    const last = this.done[this.done.length - 1];
    const separate = SEPARATE_INPUT.test(inputType);
    if (last?.open && !separate && this.extend(last, at, removed, inserted)) {
      last.after = selectionAfter;
      return;
    }
    this.done.push({ at, removed, inserted, before: selectionBefore, after: selectionAfter, open: !separate });
    if (this.done.length > SOURCE_HISTORY_LIMIT) this.done.shift();
  }

  private extend(last: Step, at: number, removed: string, inserted: string): boolean {
    if (removed === "" && at === last.at + last.inserted.length) {
      // A blank typed after a word starts the next step: undo takes back a word at a time.
      const lastChar = last.inserted.slice(-1);
      if (lastChar !== "" && !isBlank(lastChar) && isBlank(inserted.charAt(0))) return false;
      last.inserted += inserted;
      return true;
    }
    if (inserted !== "" || last.inserted !== "") return false;
    if (at + removed.length === last.at) {
      last.at = at;
      last.removed = removed + last.removed;
      return true;
    }
    if (at === last.at) {
      last.removed += removed;
      return true;
    }
    return false;
  }

  canUndo(): boolean {
    return this.done.length > 0;
  }

  canRedo(): boolean {
    return this.undone.length > 0;
  }

  /** The text and selection before the last step, or null when there is nothing to undo. */
  undo(text: string): Edit | null {
    const step = this.done.pop();
    if (!step) return null;
    this.undone.push(step);
    step.open = false;
    return {
      text: text.slice(0, step.at) + step.removed + text.slice(step.at + step.inserted.length),
      selection: step.before,
    };
  }

  /** The text and selection after the last undone step, or null when there is none. */
  redo(text: string): Edit | null {
    const step = this.undone.pop();
    if (!step) return null;
    this.done.push(step);
    return {
      text: text.slice(0, step.at) + step.inserted + text.slice(step.at + step.removed.length),
      selection: step.after,
    };
  }
}
