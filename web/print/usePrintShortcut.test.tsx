import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { usePrintShortcut, type PrintControls, type PrintTabMode } from "./usePrintShortcut";

// Animation frames and the clock are driven by hand so that the wait is exact.
let frames: FrameRequestCallback[] = [];
let clock = 0;
function runFrame() {
  const due = frames;
  frames = [];
  act(() => due.forEach((callback) => callback(clock)));
}

interface Harness {
  mode: PrintTabMode;
  hasActive: boolean;
  toggleMode: Mock<() => void>;
  controls: PrintControls & { held: boolean; opened: number };
  openPrint: () => void;
}

function mount(mode: PrintTabMode, hasActive = true, mac = false): Harness {
  const harness = {
    mode,
    hasActive,
    toggleMode: vi.fn(),
    openPrint: () => {},
  } as unknown as Harness;
  const controls = {
    held: false,
    opened: 0,
    hold: () => {
      controls.held = true;
    },
    open: () => {
      controls.opened += 1;
    },
    isOpen: () => controls.held,
  };
  harness.controls = controls;
  function Probe() {
    harness.openPrint = usePrintShortcut(harness.mode, harness.hasActive, harness.toggleMode, controls, {
      mac,
      now: () => clock,
    });
    return null;
  }
  render(<Probe />);
  return harness;
}

function press(init: KeyboardEventInit) {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  const later = vi.fn();
  document.body.addEventListener("keydown", later);
  document.body.dispatchEvent(event);
  document.body.removeEventListener("keydown", later);
  return { prevented: event.defaultPrevented, reachedPage: later.mock.calls.length > 0 };
}

function addSurface() {
  const surface = document.createElement("div");
  surface.className = "ProseMirror";
  document.body.appendChild(surface);
}

beforeEach(() => {
  frames = [];
  clock = 0;
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
});

afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
  vi.unstubAllGlobals();
});

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the print shortcut", () => {
  it.each<[string, KeyboardEventInit, boolean, boolean]>([
    ["Ctrl+P", { key: "p", ctrlKey: true }, false, true],
    ["Ctrl+Shift+P is left alone", { key: "P", ctrlKey: true, shiftKey: true }, false, false],
    ["Ctrl+Alt+P is left alone", { key: "p", ctrlKey: true, altKey: true }, false, false],
    ["Meta+P elsewhere than a Mac", { key: "p", metaKey: true }, false, true],
    ["P alone is left alone", { key: "p" }, false, false],
    ["Command+P on a Mac", { key: "p", metaKey: true }, true, true],
    ["Control+P on a Mac is left alone", { key: "p", ctrlKey: true }, true, false],
    ["a key event without a key", { ctrlKey: true }, false, false],
  ])("%s", (_name, init, mac, taken) => {
    addSurface();
    const harness = mount("rich", true, mac);
    const { prevented, reachedPage } = press(init);
    expect(prevented).toBe(taken);
    expect(reachedPage).toBe(!taken);
    runFrame();
    runFrame();
    expect(harness.controls.opened).toBe(taken ? 1 : 0);
  });

  it("is swallowed without an open tab and does nothing", () => {
    const harness = mount(null, false);
    expect(press({ key: "p", ctrlKey: true })).toEqual({ prevented: true, reachedPage: false });
    runFrame();
    runFrame();
    expect(harness.controls.held).toBe(false);
    expect(harness.controls.opened).toBe(0);
    expect(frames).toEqual([]);
  });
});

describe("openPrint", () => {
  it("opens the dialog two frames after a trigger when the surface is there, once for two quick triggers", () => {
    addSurface();
    const harness = mount("rich");
    press({ key: "p", ctrlKey: true });
    expect(harness.controls.held).toBe(true);
    press({ key: "p", ctrlKey: true });
    act(() => harness.openPrint());
    runFrame();
    expect(harness.controls.opened).toBe(0);
    runFrame();
    expect(harness.controls.opened).toBe(1);
    // While held a trigger does nothing.
    press({ key: "p", ctrlKey: true });
    runFrame();
    runFrame();
    expect(harness.controls.opened).toBe(1);
    expect(harness.toggleMode).not.toHaveBeenCalled();
  });

  it("waits frame by frame for the editing surface, then opens", () => {
    const harness = mount("rich");
    act(() => harness.openPrint());
    for (let i = 0; i < 5; i += 1) {
      clock += 16;
      runFrame();
    }
    expect(harness.controls.opened).toBe(0);
    addSurface();
    runFrame();
    expect(harness.controls.opened).toBe(0);
    runFrame();
    expect(harness.controls.opened).toBe(1);
  });

  it("opens after 4,000 ms without the surface", () => {
    const harness = mount("rich");
    act(() => harness.openPrint());
    clock = 3999;
    runFrame();
    runFrame();
    expect(harness.controls.opened).toBe(0);
    clock = 4000;
    runFrame();
    runFrame();
    expect(harness.controls.opened).toBe(1);
  });

  it("switches a source tab to formatted text and back at the first afterprint that finds the dialog closed", async () => {
    addSurface();
    const harness = mount("source");
    act(() => harness.openPrint());
    expect(harness.toggleMode).toHaveBeenCalledTimes(1);
    runFrame();
    runFrame();
    expect(harness.controls.opened).toBe(1);

    // A failure shown in the open dialog: the formatted view stays for the next try.
    window.dispatchEvent(new Event("afterprint"));
    await tick();
    expect(harness.toggleMode).toHaveBeenCalledTimes(1);
    // The dialog closes a little after the same afterprint, once its own wait has settled.
    window.addEventListener("afterprint", () => void Promise.resolve().then(() => (harness.controls.held = false)), {
      once: true,
    });
    window.dispatchEvent(new Event("afterprint"));
    await tick();
    expect(harness.toggleMode).toHaveBeenCalledTimes(2);
    window.dispatchEvent(new Event("afterprint"));
    await tick();
    expect(harness.toggleMode).toHaveBeenCalledTimes(2);
  });

  it("leaves a formatted tab alone at afterprint", async () => {
    addSurface();
    const harness = mount("rich");
    act(() => harness.openPrint());
    runFrame();
    runFrame();
    harness.controls.held = false;
    window.dispatchEvent(new Event("afterprint"));
    await tick();
    expect(harness.toggleMode).not.toHaveBeenCalled();
  });

  it("can trigger again once the dialog is no longer held", () => {
    addSurface();
    const harness = mount("rich");
    act(() => harness.openPrint());
    runFrame();
    runFrame();
    harness.controls.held = false;
    act(() => harness.openPrint());
    runFrame();
    runFrame();
    expect(harness.controls.opened).toBe(2);
  });
});
