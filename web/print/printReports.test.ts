import { describe, expect, it } from "vitest";
import { listenToPrintReports } from "./printReports";

const failed = { ok: false, message: "Printing did not finish." };
const finished = (detail: object) => window.dispatchEvent(new CustomEvent("ondel-print-finished", { detail }));
const afterprint = () => window.dispatchEvent(new Event("afterprint"));

describe("the host's print reports", () => {
  it.each([
    ["a failure before the job leaves (one script)", () => (finished(failed), afterprint()), [["finished", failed, true], ["afterprint", failed]]],
    ["a hand-over", afterprint, [["afterprint", null]]],
    ["a late failure of a print already handed over", () => finished(failed), [["finished", failed, false]]],
    ["a late success", () => finished({ ok: true }), [["finished", { ok: true }, false]]],
  ] as const)("%s", async (_name, send, expected) => {
    const heard: unknown[][] = [];
    const stop = listenToPrintReports(window, {
      afterprint: (outcome) => heard.push(["afterprint", outcome]),
      finished: (outcome, early) => heard.push(["finished", outcome, early]),
    });
    send();
    await Promise.resolve();
    stop();
    expect(heard).toEqual(expected);
  });

  it("does not pair a late failure with a hand-over that follows in a later turn", async () => {
    const heard: unknown[][] = [];
    const stop = listenToPrintReports(window, {
      afterprint: (outcome) => heard.push(["afterprint", outcome]),
      finished: (outcome, early) => heard.push(["finished", outcome, early]),
    });
    finished(failed);
    await Promise.resolve();
    afterprint();
    stop();
    expect(heard).toEqual([["finished", failed, false], ["afterprint", null]]);
  });
});
