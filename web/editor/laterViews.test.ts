import { describe, expect, it } from "vitest";
import { editorViewCtx } from "@milkdown/kit/core";
import type { PluginView } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { createKit } from "./kit";
import { LATER_VIEW_KEYS, laterKey, laterView, type AfterFirstFrame } from "./laterViews";

type Step = "frame" | "update" | "destroy";

function run(steps: Step[]) {
  const log: string[] = [];
  const frame: { build?: () => void } = {};
  let cancelled = false;
  const schedule: AfterFirstFrame = (build) => {
    frame.build = build;
    return () => {
      cancelled = true;
    };
  };
  const create = (): PluginView => {
    log.push("create");
    return { update: () => log.push("update"), destroy: () => log.push("destroy") };
  };
  const view = laterView(create, schedule)({} as EditorView);
  for (const step of steps) {
    if (step === "frame") frame.build?.();
    else if (step === "update") view.update?.({} as EditorView, {} as never);
    else view.destroy?.();
  }
  return { log, cancelled };
}

describe("a feature view built later", () => {
  it.each<[string, Step[], string[]]>([
    ["nothing happened yet", [], []],
    ["after the first frame", ["frame"], ["create"]],
    ["at the first update, which it then sees", ["update"], ["create", "update"]],
    ["once only, whichever comes first", ["update", "frame", "update"], ["create", "update", "update"]],
    ["never, when the editor went before the frame", ["destroy", "frame"], []],
    ["and destroyed with the editor", ["frame", "destroy"], ["create", "destroy"]],
  ])("is built %s", (_name, steps, expected) => {
    expect(run(steps).log).toEqual(expected);
  });

  it("drops the frame it waits for when the editor goes", () => {
    expect(run(["destroy"]).cancelled).toBe(true);
  });
});

describe("the kit's feature views", () => {
  // A renamed key in a new version of the kit would build that view with the editor again.
  it("are all found by their keys in a real editor, and nothing else waits", async () => {
    const root = document.createElement("div");
    document.body.append(root);
    const crepe = createKit({ root, defaultValue: "Text", documentPath: () => null });
    try {
      await crepe.create();
      const plugins = crepe.editor.action((ctx) => ctx.get(editorViewCtx).state.plugins);
      const waiting = plugins.filter(laterKey).map((p) => (p as unknown as { key: string }).key.replace(/\$\d*$/, ""));
      expect(new Set(waiting)).toEqual(LATER_VIEW_KEYS);
      expect(plugins.filter(laterKey).every((p) => p.spec.view !== undefined)).toBe(true);
    } finally {
      await crepe.destroy();
      root.remove();
    }
  });
});
