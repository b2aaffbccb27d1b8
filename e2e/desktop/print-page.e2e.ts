// Printing from the page of the real executable, to the test suite's private CUPS server.
// Needs CUPS_SERVER and LUMORA_CUPS_OUT from e2e/support/services/cups.sh (scripts/test.sh).
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { MM, pageText, readPdf, type PdfFacts } from "../browser/printSupport";
import { FIELD_HELPER, HOLD_PRINT_CALL, RELEASE_PRINT_CALL, haveCups, jobs, nextJob, openDialog, showDocument } from "../support/printDesktop";

const OUT = process.env.LUMORA_CUPS_OUT ?? "";

let app: DesktopApp;

beforeAll(async () => {
  if (!haveCups) return;
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor("return !!document.querySelector('.ProseMirror')", 30_000);
});

afterAll(async () => {
  await app?.dispose();
});

function stamps(facts: PdfFacts, marginPt: number) {
  return Array.from({ length: facts.pages }, (_, i) => {
    const height = facts.sizes[i].height;
    const words = facts.words.filter((w) => w.page === i + 1 && w.yMin > height - marginPt);
    return { text: words.map((w) => w.text).join(" "), xMax: Math.max(...words.map((w) => w.xMax)) };
  });
}

const THREE_PAGES = "# Desk print\n\nFirst sheet text.\n\n\\pagebreak\n\nSecond sheet text.\n\n\\pagebreak\n\nThird sheet text.\n";

describe.skipIf(!haveCups)("printing from the desktop page", () => {
  it("lists the real queues with the default first, prints the chosen layout, and brings a source tab back once the job is with the server", async () => {
    await showDocument(app, THREE_PAGES, { mode: "source" });
    await openDialog(app);
    // The source tab shows formatted text behind the dialog.
    expect(await app.evaluate("return !!document.querySelector('.ProseMirror') && !document.querySelector('.source-editor')")).toBe(true);
    const options = await app.evaluate<string[]>(
      "return Array.from(document.querySelectorAll('[data-testid=print-printer] option')).map(o => o.textContent)",
    );
    const queues = execFileSync("lpstat", ["-e"], { encoding: "utf8" }).trim().split("\n").sort();
    expect(options[0]).toBe("Lumora_PDF (default)");
    expect(options.map((o) => o.replace(/ \(default\)$/, "")).sort()).toEqual(queues);
    expect(await app.evaluate("return document.querySelector('[data-testid=print-printer]').value")).toBe("Lumora_PDF");
    expect(await app.evaluate("return document.activeElement.getAttribute('data-testid')")).toBe("print-printer");

    // The slow queue holds the job for a few seconds, so the tab must stay formatted meanwhile.
    const before = jobs();
    await app.evaluate(`${FIELD_HELPER}
      setValue("print-printer", "Lumora_Slow");
      setValue("print-paper", "a4");
      field("print-orientation-landscape").querySelector("input").click();
      setValue("print-margin", 20);
      return true;`);
    // Hold the call in the page for a moment to see the dialog while the host has not answered.
    await app.evaluate(`${HOLD_PRINT_CALL}
      document.querySelector('[data-testid=print-confirm]').click();
      return true;`);
    await app.waitFor("return window.__held !== null");
    expect(await app.evaluate("return document.querySelector('[data-testid=print-confirm]').textContent")).toBe("Printing…");
    expect(
      await app.evaluate("return Array.from(document.querySelectorAll('.print-dialog input, .print-dialog select, .print-dialog button')).every((c) => c.disabled)"),
    ).toBe(true);
    await app.key("Escape");
    await app.evaluate("document.querySelector('.print-backdrop').dispatchEvent(new MouseEvent('mousedown', { bubbles: true })); return true;");
    expect(await app.evaluate("return !!document.querySelector('[data-testid=print-dialog]')")).toBe(true);
    await app.evaluate(RELEASE_PRINT_CALL);
    // The dialog closes, and the tab goes back to source, once the job is with the server,
    // while the slow queue is still printing it.
    await app.waitFor("return !document.querySelector('[data-testid=print-dialog]')", 60_000);
    await app.waitFor("return !!document.querySelector('.source-editor')", 10_000);
    expect(await app.evaluate("return [window.__afterprint, window.__finished.length]")).toEqual([1, 0]);

    await app.waitFor("return window.__finished.length === 1", 60_000);
    expect(await app.evaluate("return window.__finished[0]")).toEqual({ ok: true });
    expect(await app.evaluate("return window.__afterprint")).toBe(1);

    const file = await nextJob(before);
    const facts = readPdf(file);
    const margin = 20 * MM;
    expect(facts.pages).toBe(3);
    for (const size of facts.sizes) {
      expect(size.width).toBeCloseTo(297 * MM, 0);
      expect(size.height).toBeCloseTo(210 * MM, 0);
    }
    stamps(facts, margin).forEach((stamp, i) => {
      expect(stamp.text).toBe(`${i + 1} / 3`);
      expect(stamp.xMax).toBeGreaterThan(facts.sizes[i].width - margin - 4);
      expect(stamp.xMax).toBeLessThanOrEqual(facts.sizes[i].width - margin + 1);
    });
    expect(pageText(facts, 1)).toMatch(/^Desk print First sheet text\./);
    expect(pageText(facts, 2)).toMatch(/^Second sheet text\./);
    expect(pageText(facts, 3)).toMatch(/^Third sheet text\./);
    const first = facts.words.filter((w) => w.page === 1);
    const left = Math.min(...first.map((w) => w.xMin));
    expect(left).toBeGreaterThan(margin - 1);
    expect(left).toBeLessThan(margin + 1.5);
  });

  it.each([
    ["a stopped queue", "Lumora_Stopped", () => {}],
    ["a queue removed after the list was read", "Lumora_Gone", () => execFileSync("lpadmin", ["-x", "Lumora_Gone"])],
  ])("%s gives the host's text in the dialog, which stays open", async (_name, queue, beforePrint) => {
    if (queue === "Lumora_Gone") {
      execFileSync("lpadmin", ["-p", "Lumora_Gone", "-E", "-v", `lumora-file:${OUT}`]);
    }
    await showDocument(app, "# Nowhere\n\nThis does not print.\n");
    await openDialog(app);
    await app.evaluate(`${FIELD_HELPER} setValue("print-printer", ${JSON.stringify(queue)}); return true;`);
    beforePrint();
    await app.evaluate("document.querySelector('[data-testid=print-confirm]').click(); return true;");
    await app.waitFor("return window.__finished.length === 1", 30_000);
    expect(await app.evaluate("return window.__finished[0]")).toEqual({ ok: false, message: "That printer is not available." });
    await app.waitFor("return !!document.querySelector('[data-testid=print-error]')", 10_000);
    expect(await app.evaluate("return document.querySelector('[data-testid=print-error]').textContent")).toBe("That printer is not available.");
    expect(await app.evaluate("return document.querySelector('.statusbar .toast')?.textContent || ''")).toBe("");
    await app.evaluate("document.querySelector('[data-testid=print-cancel]').click(); return true;");
  });

  it("takes the web engine's own print when the permission table refuses the command", async () => {
    await showDocument(app, "# Fallback\n\nPrinted by the engine.\n", { mode: "source" });
    // The call leaves the page under a name outside the permission table, so the real
    // table answers it with its refusal.
    await app.evaluate(`
      window.addEventListener("lumora:call", (e) => {
        const detail = String(e.detail);
        if (!detail.includes('"cmd":"print_document"')) return;
        e.stopImmediatePropagation();
        document.dispatchEvent(new CustomEvent("lumora:call", { detail: detail.replace('"cmd":"print_document"', '"cmd":"print_document_refused"') }));
      }, true);
      window.__enginePrint = 0;
      const enginePrint = window.print.bind(window);
      window.print = () => { window.__enginePrint += 1; window.__layout = document.getElementById("print-layout").textContent; enginePrint(); };
      return true;`);
    const refusal = await app.invoke("print_document_refused", {});
    expect(refusal).toEqual({ ok: false, error: "Command print_document_refused not allowed by ACL" });

    await openDialog(app);
    await app.evaluate(`${FIELD_HELPER} setValue("print-paper", "legal"); return true;`);
    await app.evaluate("setTimeout(() => document.querySelector('[data-testid=print-confirm]').click(), 0); return true;");
    // The engine's own print is the toolkit's modal print dialog; the page waits until it closes.
    await app.dialogKey("Escape");
    await app.waitFor("return window.__enginePrint === 1 && !document.querySelector('.print-dialog')", 20_000);
    expect(await app.evaluate("return window.__layout")).toContain("size: legal portrait;");
    expect(await app.evaluate("return window.__finished.length")).toBe(0);
  });
});
