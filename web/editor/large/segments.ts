// The document text of a serialisation made of block texts, converted piece by piece: the
// blank-line pass changes only runs of empty and "<br />" lines, and such a run never crosses
// the empty line between two blocks whose touching lines are both text (outside any fence). The
// blocks between two such places form a segment; a keystroke converts only its own segment.
import { BREAK_LINE_PATTERN, fenceOpening, fromEditorMarkdown, isFenceClose } from "../blankLines";
import { dropTrailingEmptyLines } from "../writeBack";

/** A block's text as the kit wrote it, with what the conversion needs to know about it. */
export interface BlockText {
  text: string;
  /** Cached: the first and last lines are text, no fence stays open at the end, no CR. */
  solid?: { start: boolean; end: boolean; fencesClosed: boolean; plain: boolean };
}

const TEXT_LINE = (line: string) => !(line.trim() === "" || BREAK_LINE_PATTERN.test(line));

function solidity(block: BlockText): NonNullable<BlockText["solid"]> {
  if (block.solid) return block.solid;
  const { text } = block;
  const firstEnd = text.indexOf("\n");
  const first = firstEnd === -1 ? text : text.slice(0, firstEnd);
  const last = text.slice(text.lastIndexOf("\n") + 1);
  let fence: string | null = null;
  if (text.includes("```") || text.includes("~~~")) {
    for (const line of text.split("\n")) {
      if (fence !== null) {
        if (isFenceClose(line, fence)) fence = null;
      } else {
        fence = fenceOpening(line);
      }
    }
  }
  block.solid = { start: TEXT_LINE(first), end: TEXT_LINE(last), fencesClosed: fence === null, plain: !text.includes("\r") };
  return block.solid;
}

interface Segment {
  blocks: BlockText[];
  converted: string;
}

export class SegmentCache {
  private cache = new Map<BlockText, Segment>();

  /**
   * The document text (LF line ends) for the kit text `blocks.join("\n\n")` plus its final line
   * end, or null when a block leaves a fence open or holds a CR (the caller then converts the
   * whole text).
   */
  documentText(blocks: readonly BlockText[]): string | null {
    if (blocks.length === 0) return null;
    const groups: BlockText[][] = [];
    let group: BlockText[] = [];
    for (let i = 0; i < blocks.length; i++) {
      const block = blocks[i]!;
      const solid = solidity(block);
      // A CR in a block would change how the whole text's lines are joined.
      if (!solid.fencesClosed || !solid.plain) return null;
      if (group.length > 0 && !(solidity(group[group.length - 1]!).end && solid.start)) {
        group.push(block);
        continue;
      }
      if (group.length > 0) groups.push(group);
      group = [block];
    }
    groups.push(group);
    const next = new Map<BlockText, Segment>();
    const parts: string[] = [];
    groups.forEach((members, index) => {
      const last = index === groups.length - 1;
      const old = this.cache.get(members[0]!);
      let segment: Segment;
      if (!last && old && sameBlocks(old.blocks, members)) {
        segment = old;
      } else {
        let text = members.map((b) => b.text).join("\n\n");
        if (last) {
          const end = text.charCodeAt(text.length - 1);
          if (end !== 10 && end !== 13) text += "\n";
          text = dropTrailingEmptyLines(text);
        }
        segment = { blocks: members, converted: fromEditorMarkdown(text) };
      }
      if (!last) next.set(members[0]!, segment);
      parts.push(segment.converted);
    });
    this.cache = next;
    return parts.join("\n\n");
  }
}

function sameBlocks(a: readonly BlockText[], b: readonly BlockText[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
