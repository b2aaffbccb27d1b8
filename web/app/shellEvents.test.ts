import { describe, expect, it, vi } from "vitest";
import type { EditorApi } from "./store/EditorProvider";
import type { CloseRequestedHandler, DragDropEvent } from "../shell";

// The desktop shell faked at its module boundary: listeners are captured, reads answered here.
const host = vi.hoisted(() => ({
  close: null as CloseRequestedHandler | null,
  drop: null as ((event: DragDropEvent) => void) | null,
  unlistened: [] as string[],
  subscribe: null as Promise<void> | null,
  files: {} as Record<string, string>,
}));
vi.mock("../shell", () => {
  const subscribe = async (name: string) => {
    await host.subscribe;
    return () => void host.unlistened.push(name);
  };
  return {
    isDesktop: () => true,
    invoke: async (name: string, args: { path: string }) => {
      if (name !== "read_text_file") throw new Error(`unexpected ${name}`);
      if (!(args.path in host.files)) throw "The system cannot find the file specified. (os error 2)";
      return host.files[args.path];
    },
    loadWindow: async () => ({
      onCloseRequested: async (handler: CloseRequestedHandler) => {
        host.close = handler;
        return subscribe("close");
      },
    }),
    loadWebview: async () => ({
      onDragDropEvent: async (handler: (event: DragDropEvent) => void) => {
        host.drop = handler;
        return subscribe("drop");
      },
    }),
  };
});

const { installWindowHandling } = await import("./shellEvents");

function fakeEditor(over: Partial<EditorApi> = {}) {
  return {
    state: { tabs: [] },
    saveSessionNow: vi.fn(),
    quitAllowed: vi.fn(() => false),
    requestQuit: vi.fn(() => false),
    setDropping: vi.fn(),
    openIncoming: vi.fn(),
    notify: vi.fn(),
    ...over,
  } as unknown as EditorApi;
}
const settle = () => new Promise((r) => setTimeout(r, 0));
const dropEvent = (type: DragDropEvent["type"], paths: string[] = []): DragDropEvent => ({
  type,
  paths,
  position: { x: 10, y: 10 },
});

async function closeRequest(): Promise<boolean> {
  let prevented = false;
  await host.close!({
    preventDefault: () => {
      prevented = true;
    },
    defaultPrevented: false,
  });
  return prevented;
}

describe("desktop close request", () => {
  const yes = (): boolean => true;
  const no = (): boolean => false;
  it.each<[string, Partial<EditorApi>, boolean]>([
    ["nothing unsaved: closes", { requestQuit: no }, false],
    ["unsaved tabs: holds the window while the question shows", { requestQuit: yes }, true],
    ["a quit already accepted: closes without asking", { quitAllowed: yes, requestQuit: yes }, false],
  ])("%s", async (_name, over, held) => {
    const editor = fakeEditor(over);
    const remove = installWindowHandling(() => editor);
    await settle();
    expect(await closeRequest()).toBe(held);
    expect(editor.saveSessionNow).toHaveBeenCalledTimes(1);
    remove();
  });
});

describe("desktop file drops", () => {
  it("shows the veil while dragging and opens what is dropped", async () => {
    host.files = { "/notes/a.md": "# A\n" };
    const editor = fakeEditor();
    const remove = installWindowHandling(() => editor);
    await settle();
    host.drop!(dropEvent("enter", ["/notes/a.md"]));
    host.drop!(dropEvent("over", ["/notes/a.md"]));
    host.drop!(dropEvent("leave"));
    host.drop!(dropEvent("drop", ["/notes/a.md", "/notes/b.png"]));
    await settle();
    expect(vi.mocked(editor.setDropping).mock.calls).toEqual([[true], [true], [false], [false]]);
    expect(editor.openIncoming).toHaveBeenCalledWith({
      docs: [{ path: "/notes/a.md", token: null, markdown: "# A\n" }],
      warning: "Skipped 1 file that is not markdown.",
    });
    remove();
  });

  it("shows a failed read as a toast", async () => {
    host.files = {};
    const editor = fakeEditor();
    const remove = installWindowHandling(() => editor);
    await settle();
    host.drop!(dropEvent("drop", ["/notes/gone.md"]));
    await settle();
    expect(editor.openIncoming).not.toHaveBeenCalled();
    expect(editor.notify).toHaveBeenCalledWith("gone.md: The system cannot find the file specified. (os error 2)");
    remove();
  });
});

it("removes subscriptions that complete only after the shell has gone", async () => {
  let answer!: () => void;
  host.subscribe = new Promise<void>((r) => (answer = r));
  host.unlistened = [];
  const remove = installWindowHandling(() => fakeEditor());
  await settle();
  remove();
  expect(host.unlistened).toEqual([]);
  answer();
  await settle();
  expect(host.unlistened.sort()).toEqual(["close", "drop"]);
  host.subscribe = null;
});
