import { afterEach, describe, expect, it, vi } from "vitest";
import { Editor, EditorStatus, editorStateTimerCtx, editorViewCtx, rootCtx, defaultValueCtx } from "@milkdown/kit/core";
import { commonmark } from "@milkdown/kit/preset/commonmark";
import { addTimer } from "@milkdown/kit/utils";
import { startWithoutDeadlines } from "./startTimers";

afterEach(() => {
  vi.useRealTimers();
});

// A step of the start that takes longer than the kit's timers used to wait (reading a long
// document on a busy machine): the editor still comes up, with its text, once it is done.
describe("start steps without deadlines", () => {
  it("an editor whose start takes a minute opens with its text", async () => {
    vi.useFakeTimers();
    let finish!: () => void;
    const slow = new Promise<void>((r) => {
      finish = r;
    });
    const slowStep = addTimer(() => slow, editorStateTimerCtx, "slow-step");
    const root = document.createElement("div");
    const editor = Editor.make()
      .config((ctx) => {
        ctx.set(rootCtx, root);
        ctx.set(defaultValueCtx, "# Kept\n\ntext");
      })
      .use(commonmark)
      .use(slowStep)
      .use(startWithoutDeadlines());
    let failure: unknown = null;
    const created = editor.create().catch((error: unknown) => {
      failure = error;
    });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(failure).toBeNull();
    finish();
    await vi.advanceTimersByTimeAsync(10);
    await created;
    expect(failure).toBeNull();
    expect(editor.status).toBe(EditorStatus.Created);
    expect(editor.action((ctx) => ctx.get(editorViewCtx).state.doc.textContent)).toBe("Kepttext");
    await editor.destroy();
  });
});
