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
    useLargeDocuments(crepe.editor, "test");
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
});
