// Builds the editor kit with the program's configuration and extensions; React-free so that
// benchmarks and test pages can build the very same editor.
import { Crepe, CrepeFeature } from "@milkdown/crepe";
import { commandsCtx, editorViewOptionsCtx, type CmdKey } from "@milkdown/kit/core";
import { clearTextInCurrentBlockCommand } from "@milkdown/kit/preset/commonmark";
import type { Ctx } from "@milkdown/kit/ctx";
import type { EditorState, Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import DOMPurify from "dompurify";
import { insertPageBreakCommand, pageBreakInputRule, pageBreakSchema, remarkPageBreak } from "./pageBreak";
import { insertMermaidCommand, mermaidFencePlugin, mermaidSchema, mermaidView, remarkMermaid } from "./diagram";
import { configureFidelity, fidelityExtensions } from "./fidelity";
import { caretBlink } from "./caretBlink";
import { spellcheckOff } from "./spellcheckOff";
import { codeBlockLoading } from "./codeBlocks";
import { DIAGRAM_ICON, PAGE_BREAK_ICON } from "./icons";
import { proxyImageUrl, readImageFile } from "./images";
import { laterFeatureViews } from "./laterViews";

export const PLACEHOLDER_TEXT = "Write, or type / to insert";

export interface KitOptions {
  root: HTMLElement;
  defaultValue: string;
  /** Read at every image-source lookup. */
  documentPath: () => string | null;
}

function runCommands(ctx: Ctx, key: CmdKey<unknown>): void {
  const commands = ctx.get(commandsCtx);
  commands.call(clearTextInCurrentBlockCommand.key);
  commands.call(key);
}

// A transaction that changes nothing (same document, same selection, no stored marks, no
// metadata) still runs every plugin's appended transactions. The kit's list items dispatch one
// such transaction each while a document loads, which made loading quadratic in list items.
export function changesNothing(tr: Transaction, state: EditorState): boolean {
  if (tr.docChanged || tr.storedMarksSet || tr.scrolledIntoView || !tr.selection.eq(state.selection)) return false;
  const meta = (tr as unknown as { meta?: Record<string, unknown> }).meta;
  return !meta || Object.keys(meta).length === 0;
}

export function guardedDispatch(this: EditorView, tr: Transaction): void {
  if (changesNothing(tr, this.state)) return;
  this.updateState(this.state.apply(tr));
}

// The kit's icon component sanitises its SVG text on every render: once per list item, which
// was a fifth of the time to open a long list. The same text always gives the same result.
let sanitizeShared = false;
function shareSanitizedIcons(): void {
  if (sanitizeShared) return;
  sanitizeShared = true;
  const seen = new Map<string, string>();
  const sanitize = DOMPurify.sanitize.bind(DOMPurify);
  DOMPurify.sanitize = ((dirty: string | Node, config?: unknown) => {
    if (config !== undefined || typeof dirty !== "string" || dirty.length > 8192) {
      return (sanitize as (d: unknown, c?: unknown) => unknown)(dirty, config);
    }
    let clean = seen.get(dirty);
    if (clean === undefined) {
      clean = sanitize(dirty);
      if (seen.size < 256) seen.set(dirty, clean);
    }
    return clean;
  }) as typeof DOMPurify.sanitize;
}

export function createKit(options: KitOptions): Crepe {
  shareSanitizedIcons();
  const crepe = new Crepe({
    root: options.root,
    defaultValue: options.defaultValue,
    features: { [CrepeFeature.TopBar]: false, [CrepeFeature.AI]: false },
    featureConfigs: {
      [CrepeFeature.ImageBlock]: {
        onUpload: readImageFile,
        inlineOnUpload: readImageFile,
        blockOnUpload: readImageFile,
        proxyDomURL: (url: string) => proxyImageUrl(url, options.documentPath()),
      },
      [CrepeFeature.BlockEdit]: {
        buildMenu: (builder) => {
          let group;
          try {
            group = builder.getGroup("text");
          } catch {
            group = builder.addGroup("text", "Text");
          }
          group
            .addItem("page-break", {
              label: "Page break",
              icon: PAGE_BREAK_ICON,
              onRun: (ctx: Ctx) => runCommands(ctx, insertPageBreakCommand.key),
            })
            .addItem("diagram", {
              label: "Diagram",
              icon: DIAGRAM_ICON,
              onRun: (ctx: Ctx) => runCommands(ctx, insertMermaidCommand.key),
            });
        },
      },
      [CrepeFeature.Placeholder]: { text: PLACEHOLDER_TEXT, mode: "doc" },
    },
  });
  crepe.editor.config((ctx) => {
    ctx.update(editorViewOptionsCtx, (prev) => ({ ...prev, dispatchTransaction: guardedDispatch }));
    configureFidelity(ctx);
  });
  crepe.editor
    .use(fidelityExtensions)
    .use(remarkPageBreak)
    .use(pageBreakSchema)
    .use(pageBreakInputRule)
    .use(insertPageBreakCommand)
    .use(remarkMermaid)
    .use(mermaidSchema)
    .use(mermaidView)
    .use(mermaidFencePlugin)
    .use(insertMermaidCommand)
    .use(caretBlink)
    .use(spellcheckOff)
    .use(laterFeatureViews)
    // The kit's code-block feature uses the views of codeBlocks.ts (put in by the build).
    .use(codeBlockLoading);
  return crepe;
}
