// How a print ends, as the user sees it in the real window: failures known while the dialog
// is open are told in the dialog, which stays open; a source tab comes back as soon as the
// job is with the print server; the printer list holds only names that are text.
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { DesktopApp } from "../support/desktop";
import { HOLD_PRINT_CALL, RELEASE_PRINT_CALL, chooseAndPrint, haveCups, jobs, mixedDocument, nextJob, openDialog, openWindow } from "../support/printDesktop";

const dialogState = `return {
  open: !!document.querySelector('[data-testid=print-dialog]'),
  error: document.querySelector('[data-testid=print-error]')?.textContent ?? null,
  button: document.querySelector('[data-testid=print-confirm]')?.textContent ?? null,
  toast: document.querySelector('.statusbar .toast')?.textContent || null,
}`;

describe.skipIf(!haveCups)("the end of a print", () => {
  let app: DesktopApp;

  beforeAll(async () => {
    app = await openWindow(mixedDocument(), { mode: "source" });
  });

  afterAll(async () => {
    await app?.dispose();
  });

  it("tells a failure known before the job leaves in the dialog, which stays open with the user's choices", async () => {
    const cases: Array<[string, Record<string, string | number>, string]> = [
      ["a paused queue", { "print-printer": "Lumora_Stopped" }, "That printer is not available."],
      ["a range past the end", { "print-printer": "Lumora_Office", pages: "50-60" }, "This document has 6 pages."],
    ];
    for (const [name, fields, message] of cases) {
      const before = jobs();
      await openDialog(app);
      await chooseAndPrint(app, fields);
      await app.waitFor("return !!document.querySelector('[data-testid=print-error]')", 60_000);
      expect(await app.evaluate(dialogState), name).toEqual({ open: true, error: message, button: "Print", toast: null });
      // The tab stays formatted behind the open dialog; Cancel brings the source back.
      expect(await app.evaluate("return !!document.querySelector('.ProseMirror')"), name).toBe(true);
      await app.evaluate("document.querySelector('[data-testid=print-cancel]').click(); return true;");
      await app.waitFor("return !!document.querySelector('.source-editor')", 10_000);
      expect(jobs(), name).toEqual(before);
    }
  });

  it("brings a source tab back once the job is with the print server, before the printer has finished", async () => {
    const before = jobs();
    const reports = await app.evaluate<number>("return window.__finished.length");
    await openDialog(app);
    // The slow queue keeps each job printing for three seconds.
    await chooseAndPrint(app, { "print-printer": "Lumora_Slow" });
    await app.waitFor("return !!document.querySelector('.source-editor')", 60_000);
    expect(await app.evaluate(`return window.__finished.length`)).toBe(reports);
    expect(await app.evaluate(dialogState)).toMatchObject({ open: false, toast: null });
    await app.waitFor(`return window.__finished.length > ${reports}`, 60_000);
    expect(await app.evaluate(`return window.__finished[${reports}]`)).toEqual({ ok: true });
    await nextJob(before);
  });

  it("tells a failure after the job has left as a toast", async () => {
    const reports = await app.evaluate<number>("return window.__finished.length");
    await openDialog(app);
    await chooseAndPrint(app, { "print-printer": "Lumora_Failing" });
    await app.waitFor(`return window.__finished.length > ${reports}`, 60_000);
    await app.waitFor("return !!document.querySelector('.statusbar .toast')?.textContent", 5_000);
    expect(await app.evaluate(dialogState)).toMatchObject({ open: false, toast: "Printing did not finish." });
  });

  it("tells an earlier print's late failure as a toast, not in the dialog of the print that follows it", async () => {
    // Each job on this queue prints for four seconds and then fails.
    execFileSync("lpadmin", ["-p", "Lumora_LateFail", "-E", "-v", `lumora-file:${process.env.LUMORA_CUPS_OUT}?hold=4&fail`, "-o", "printer-error-policy=abort-job"]);
    try {
      const reports = await app.evaluate<number>("return window.__finished.length");
      await openDialog(app);
      await chooseAndPrint(app, { "print-printer": "Lumora_LateFail" });
      await app.waitFor("return !document.querySelector('[data-testid=print-dialog]')", 60_000);
      // The second print's call is held in the page until the first print has failed.
      await openDialog(app);
      await app.evaluate(`${HOLD_PRINT_CALL} return true;`);
      const before = jobs();
      await chooseAndPrint(app, { "print-printer": "Lumora_Office" });
      await app.waitFor(`return window.__held !== null && window.__finished.length > ${reports}`, 60_000);
      expect(await app.evaluate(`return window.__finished[${reports}]`)).toEqual({ ok: false, message: "Printing did not finish." });
      // The toast is shown on the report's own turn; a moment is enough for the page to draw it.
      await new Promise((r) => setTimeout(r, 500));
      expect(await app.evaluate(dialogState)).toEqual({ open: true, error: null, button: "Printing…", toast: "Printing did not finish." });
      await app.evaluate(RELEASE_PRINT_CALL);
      await app.waitFor("return !document.querySelector('[data-testid=print-dialog]')", 60_000);
      await app.waitFor(`return window.__finished.length > ${reports + 1}`, 60_000);
      expect(await app.evaluate(`return window.__finished[${reports + 1}]`)).toEqual({ ok: true });
      await nextJob(before);
    } finally {
      execFileSync("lpadmin", ["-x", "Lumora_LateFail"]);
    }
  });

  it("never withdraws a job the print server holds: a queue paused while the job waits there prints it once it goes on", async () => {
    // Each job on this queue prints for four seconds; the user's job waits behind another.
    const queue = "Lumora_Paused";
    execFileSync("lpadmin", ["-p", queue, "-E", "-v", `lumora-file:${process.env.LUMORA_CUPS_OUT}?hold=4`, "-o", "printer-error-policy=abort-job"]);
    try {
      const ahead = execFileSync("bash", ["-c", `lp -d ${queue} /etc/hostname`], { encoding: "utf8" });
      expect(ahead).toMatch(/request id/);
      const reports = await app.evaluate<number>("return window.__finished.length");
      const before = jobs();
      await openDialog(app);
      await chooseAndPrint(app, { "print-printer": queue });
      // With the print server: the dialog closes and the source tab comes back.
      await app.waitFor("return !!document.querySelector('.source-editor')", 120_000);
      execFileSync("cupsdisable", [queue]);
      // Lumora watches the job several times a second: ample time for it to have withdrawn it.
      await new Promise((r) => setTimeout(r, 3_000));
      // The user's job is the queue's latest, and it is still there, not cancelled.
      const ids = (which: string) =>
        [...execFileSync("lpstat", ["-W", which, "-o", queue], { encoding: "utf8" }).matchAll(/-(\d+)\s/g)].map((m) => Number(m[1]));
      expect(ids("not-completed")).toContain(Math.max(...ids("all")));
      expect(await app.evaluate(`return window.__finished.length`)).toBe(reports);
      expect(await app.evaluate(dialogState)).toMatchObject({ open: false, toast: null });
      execFileSync("cupsenable", [queue]);
      await app.waitFor(`return window.__finished.length > ${reports}`, 120_000);
      expect(await app.evaluate(`return window.__finished[${reports}]`)).toEqual({ ok: true });
      await nextJob(before);
    } finally {
      execFileSync("cupsenable", [queue]);
      execFileSync("lpadmin", ["-x", queue]);
    }
  });

  it("lists only printers whose names are text", async () => {
    // A queue named in Latin-1, bytes that are not UTF-8 (arguments from here would be UTF-8).
    const queue = (action: string) =>
      execFileSync("bash", ["-c", `lpadmin ${action} "$(printf 'Lumora_\\351t\\351')"`]);
    queue(`-v lumora-file:${process.env.LUMORA_CUPS_OUT} -E -p`);
    try {
      await openDialog(app);
      const names = await app.evaluate<string[]>(
        "return Array.from(document.querySelectorAll('[data-testid=print-printer] option')).map(o => o.value)",
      );
      const queues = execFileSync("lpstat", ["-e"], { encoding: "utf8" }).trim().split("\n");
      expect(names.sort()).toEqual(queues.filter((q) => !q.includes("\ufffd")).sort());
      await app.evaluate("document.querySelector('[data-testid=print-cancel]').click(); return true;");
    } finally {
      queue("-x");
    }
  });
});

describe.skipIf(!haveCups)("without a print server", () => {
  let app: DesktopApp;

  beforeAll(async () => {
    app = await openWindow("# Nowhere\n\nThis does not print.\n", {
      env: { CUPS_SERVER: `${process.env.LUMORA_CUPS_ROOT}/no-such-server.sock` },
    });
  });

  afterAll(async () => {
    await app?.dispose();
  });

  it("says so in the dialog, in the list and when printing", async () => {
    await openDialog(app);
    expect(await app.evaluate("return document.querySelector('.print-dialog').textContent")).toContain(
      "No print server is reachable.",
    );
    await chooseAndPrint(app, {});
    await app.waitFor("return !!document.querySelector('[data-testid=print-error]')", 30_000);
    expect(await app.evaluate(dialogState)).toEqual({
      open: true,
      error: "No print server is reachable.",
      button: "Print",
      toast: null,
    });
    // Said once, not by the list and the failed print both.
    const text = await app.evaluate<string>("return document.querySelector('.print-dialog').textContent");
    expect(text.split("No print server is reachable.")).toHaveLength(2);
  });
});
