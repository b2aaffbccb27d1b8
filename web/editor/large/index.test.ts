import { describe, expect, it } from "vitest";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { $prose } from "@milkdown/kit/utils";
import { createKit } from "../kit";
import { useLargeDocuments } from "./index";

describe("creating the editor", () => {
  it("lets a task queued while the document is read run before the view is built", async () => {
    const root = document.createElement("div");
    document.body.append(root);
    const order: string[] = [];
    const crepe = createKit({ root, defaultValue: "# Title\n\nSome text.\n", documentPath: () => null });
    // An engine of no known kind: the window, which needs a page engine, stays out.
    useLargeDocuments(crepe.editor, { userAgent: "test" });
    // A plugin's state is made as the document is read; its view when the view is built.
    crepe.editor.use(
      $prose(
        () =>
          new Plugin({
            key: new PluginKey("probe-order"),
            state: {
              init: () => {
                setTimeout(() => order.push("task"), 0);
                return null;
              },
              apply: (_tr, value) => value,
            },
            view: () => {
              order.push("view");
              return {};
            },
          }),
      ),
    );
    await crepe.create();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(order).toEqual(["task", "view"]);
    await crepe.destroy();
    root.remove();
  });

  it.each([
    {
      start: "long",
      shortStart: false,
      order: ["task queued before the creation", "start text", "task after the start text", "reading", "task after the reading", "view"],
    },
    // A short one goes into the first frame: nothing else runs until its view is built.
    { start: "short", shortStart: true, order: ["start text", "reading", "view"] },
  ])("makes a $start start text, reads it and builds the view", async ({ shortStart, order: expected }) => {
    const root = document.createElement("div");
    document.body.append(root);
    const order: string[] = [];
    const later = (name: string) => setTimeout(() => order.push(name), 0);
    const crepe = createKit({ root, defaultValue: "", documentPath: () => null });
    useLargeDocuments(crepe.editor, {
      userAgent: "test",
      shortStart,
      startText: () => {
        order.push("start text");
        later("task after the start text");
        return "# Title\n\nSome text.\n";
      },
    });
    crepe.editor.use(
      $prose(
        () =>
          new Plugin({
            key: new PluginKey("probe-start"),
            state: {
              init: () => {
                order.push("reading");
                later("task after the reading");
                return null;
              },
              apply: (_tr, value) => value,
            },
            view: () => {
              order.push("view");
              return {};
            },
          }),
      ),
    );
    later("task queued before the creation");
    await crepe.create();
    expect(order).toEqual(expected);
    expect(crepe.getMarkdown()).toBe("# Title\n\nSome text.\n");
    expect(root.querySelectorAll(".milkdown .ProseMirror")).toHaveLength(1);
    await crepe.destroy();
    expect(root.querySelector(".ProseMirror")).toBeNull();
    root.remove();
  });
});
