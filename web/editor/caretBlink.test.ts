import { describe, expect, it } from "vitest";
import { CARET_OFF_ATTRIBUTE, CaretBlinker, type BlinkClock, type CaretBlinkSettings } from "./caretBlink";

/** A clock whose time moves only when told, running what falls due on the way. */
function fakeClock() {
  let now = 0;
  let next = 1;
  const due = new Map<number, { at: number; run: () => void }>();
  const clock: BlinkClock = {
    now: () => now,
    setTimeout: (run, ms) => {
      due.set(next, { at: now + ms, run });
      return next++;
    },
    clearTimeout: (handle) => void due.delete(handle as number),
  };
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const [id, first] = [...due.entries()].sort((a, b) => a[1].at - b[1].at)[0] ?? [];
      if (!first || first.at > end) break;
      due.delete(id!);
      now = first.at;
      first.run();
    }
    now = end;
  };
  return { clock, advance, pending: () => due.size };
}

function setUp(settings: CaretBlinkSettings, active = true) {
  const caret = document.createElement("div");
  const time = fakeClock();
  const state = { settings, active };
  const blinker = new CaretBlinker(() => caret, () => state.settings, () => state.active, time.clock);
  /** The caret's look every `step` ms over `ms`: "+" lit, "-" dark. */
  const watch = (ms: number, step = 100) => {
    let seen = "";
    for (let t = 0; t < ms; t += step) {
      seen += caret.hasAttribute(CARET_OFF_ATTRIBUTE) ? "-" : "+";
      time.advance(step);
    }
    return seen;
  };
  return { caret, time, state, blinker, watch };
}

const GTK_DEFAULT: CaretBlinkSettings = { blink: true, cycleMs: 1200, timeoutMs: 10_000 };

describe("the caret's blinking", () => {
  it.each([
    ["GTK's defaults: lit 800 ms, dark 400 ms", GTK_DEFAULT, "++++++++----++++++++----"],
    ["a faster desktop rate", { blink: true, cycleMs: 600, timeoutMs: 10_000 }, "++++--++++--++++--++++--"],
    ["blinking turned off on the desktop", { blink: false, cycleMs: 600, timeoutMs: 10_000 }, "++++++++++++++++++++++++"],
  ])("%s", (_name, settings, look) => {
    const { blinker, watch } = setUp(settings);
    blinker.restart();
    expect(watch(2400)).toBe(look);
  });

  it("stops lit once the desktop's timeout has passed since the last move, with no timer left", () => {
    const { blinker, watch, time } = setUp({ blink: true, cycleMs: 600, timeoutMs: 2000 });
    blinker.restart();
    expect(watch(3000)).toBe("++++--++++--++++--++++++++++++");
    expect(time.pending()).toBe(0);
    expect(blinker.blinking).toBe(false);
    // A move starts it again.
    blinker.restart();
    expect(watch(1200)).toBe("++++--++++--");
  });

  it("blinks for ever when the desktop sets no timeout", () => {
    const { blinker, watch } = setUp({ blink: true, cycleMs: 600, timeoutMs: null });
    blinker.restart();
    watch(60_000);
    expect(watch(1200)).toBe("++++--++++--");
  });

  it("does not blink in an unfocused editor or window, and stops lit when the focus goes mid-blink", () => {
    const { blinker, watch, time, state } = setUp(GTK_DEFAULT, false);
    blinker.restart();
    expect(watch(2400)).toBe("++++++++++++++++++++++++");
    expect(time.pending()).toBe(0);

    state.active = true;
    blinker.restart();
    expect(watch(1000)).toBe("++++++++--");
    state.active = false;
    blinker.restart();
    expect(watch(1200)).toBe("++++++++++++");
    expect(time.pending()).toBe(0);
  });

  it("follows settings turned off while it blinks, lit from the end of the dark stretch", () => {
    const { blinker, watch, state } = setUp(GTK_DEFAULT);
    blinker.restart();
    expect(watch(1000)).toBe("++++++++--");
    state.settings = { ...GTK_DEFAULT, blink: false };
    expect(watch(1200)).toBe("--++++++++++");
    expect(blinker.blinking).toBe(false);
  });
});
