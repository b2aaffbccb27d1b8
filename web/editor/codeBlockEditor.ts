// The code blocks' editor: CodeMirror inside the kit's code-block view, with the program's
// colours and caret. Fetched when the first code block is to be shown (see codeBlocks.ts): it is
// a third of the script the editor needs, and most documents have no code block.
import { CodeMirrorBlock, type CodeBlockConfig } from "@milkdown/kit/component/code-block";
import type { NodeViewConstructor } from "@milkdown/kit/prose/view";
import { defaultKeymap, indentWithTab } from "@codemirror/commands";
import type { LanguageDescription, LanguageSupport } from "@codemirror/language";
import { languages as knownLanguages } from "@codemirror/language-data";
import { keymap, ViewPlugin, type EditorView as CodeView, type ViewUpdate } from "@codemirror/view";
import { basicSetup } from "codemirror";
import { CARET_BLINK_EVENT } from "../shell";
import { CaretBlinker, caretBlinkSettings } from "./caretBlink";
import { codeHighlighting } from "./codeTheme";

/** The code blocks' editors: their drawn caret blinks by the same rules as the text's. */
export const codeCaretBlink = ViewPlugin.fromClass(
  class {
    private readonly blinker: CaretBlinker;
    private readonly restart = () => this.blinker.restart();
    private readonly refresh = () => window.setTimeout(this.restart, 0);

    constructor(private readonly view: CodeView) {
      const doc = view.dom.ownerDocument;
      this.blinker = new CaretBlinker(
        () => view.dom.querySelector(".cm-cursorLayer"),
        caretBlinkSettings,
        () => view.hasFocus && doc.hasFocus(),
      );
      view.contentDOM.addEventListener("focus", this.restart);
      view.contentDOM.addEventListener("blur", this.refresh);
      window.addEventListener("focus", this.restart);
      window.addEventListener("blur", this.refresh);
      window.addEventListener(CARET_BLINK_EVENT, this.restart);
      this.blinker.restart();
    }

    update(update: ViewUpdate) {
      if (update.docChanged || update.selectionSet || update.focusChanged) this.blinker.restart();
    }

    destroy() {
      this.blinker.stop();
      this.view.contentDOM.removeEventListener("focus", this.restart);
      this.view.contentDOM.removeEventListener("blur", this.refresh);
      window.removeEventListener("focus", this.restart);
      window.removeEventListener("blur", this.refresh);
      window.removeEventListener(CARET_BLINK_EVENT, this.restart);
    }
  },
);

/** The language list and loader the kit's view asks for a block's language. */
class Languages {
  private readonly byAlias = new Map<string, LanguageDescription>();

  constructor(private readonly languages: readonly LanguageDescription[]) {
    for (const language of languages) for (const alias of language.alias) this.byAlias.set(alias, language);
  }

  getAll(): { name: string; alias: readonly string[] }[] {
    return this.languages.map(({ name, alias }) => ({ name, alias }));
  }

  load(name: string): Promise<LanguageSupport | undefined> {
    const language = this.byAlias.get(name.toLowerCase());
    if (!language) return Promise.resolve(undefined);
    return language.support ? Promise.resolve(language.support) : language.load();
  }
}

/** The code-block views of an editor whose code-block configuration is `config`: the kit's
 *  key bindings and set-up, then the program's colours and caret, then the configuration's own. */
export function codeBlockViews(config: CodeBlockConfig): NodeViewConstructor {
  const full: CodeBlockConfig = {
    ...config,
    extensions: [keymap.of(defaultKeymap.concat(indentWithTab)), basicSetup, codeHighlighting, codeCaretBlink, ...config.extensions],
    languages: config.languages.length > 0 ? config.languages : knownLanguages,
  };
  const languages = new Languages(full.languages) as unknown as ConstructorParameters<typeof CodeMirrorBlock>[3];
  return (node, view, getPos) => new CodeMirrorBlock(node, view, getPos, languages, full);
}
