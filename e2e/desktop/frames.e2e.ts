// Frames inside the page of the real window: none loads, and none reaches a host command,
// whether it calls the top page's bridge or dispatches the bridge's call event itself.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const POLICY = "frame-src 'none'; child-src 'none'; worker-src 'self'; object-src 'none'; base-uri 'none'";
const REFUSED = "Host commands are not answered while the page holds a frame.";

let app: DesktopApp;
let dir: string;
beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "lumora-frames-"));
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
});
afterAll(async () => {
  await app?.dispose();
  rmSync(dir, { recursive: true, force: true });
});

// What a frame's own script does to reach the host: both ways write `file`.
const attack = (file: string) => `
  var call = { path: ${JSON.stringify(file)}, contents: "from a frame" };
  window.parent.__frameTried = (window.parent.__frameTried || 0) + 1;
  window.parent.__LUMORA_BRIDGE__.invoke("write_text_file", call).then(
    function (v) { window.parent.__frameAnswer = "written"; },
    function (e) { window.parent.__frameAnswer = String(e); });
  window.parent.document.dispatchEvent(new window.parent.CustomEvent("lumora:call",
    { detail: "999999\\n" + JSON.stringify({ cmd: "write_text_file", args: call }) }));
`;

describe("frames in the page", () => {
  it("are forbidden by the page's policy, sent with every file the host serves", async () => {
    const served = await app.evaluate<string[]>(`
      const pages = await Promise.all(["/index.html", "/no-such-file.js"].map((p) => fetch(p)));
      return pages.map((r) => r.headers.get("content-security-policy"));
    `);
    expect(served).toEqual([POLICY, POLICY]);
    expect(await app.evaluate(`return document.querySelector("meta[http-equiv=Content-Security-Policy]")?.content`)).toBe(
      POLICY,
    );
  });

  it.each([
    ["srcdoc", (file: string) => `f.srcdoc = "<script>" + ${JSON.stringify(attack(file))} + "<\\/script>";`],
    [
      "blob",
      (file: string) =>
        `f.src = URL.createObjectURL(new Blob(["<script>" + ${JSON.stringify(attack(file))} + "<\\/script>"], { type: "text/html" }));`,
    ],
    ["object", (file: string) => `f = document.createElement("object"); f.type = "text/html"; f.data = URL.createObjectURL(new Blob(["<script>" + ${JSON.stringify(attack(file))} + "<\\/script>"], { type: "text/html" }));`],
  ])("a %s frame writes no file", async (kind, setUp) => {
    const file = join(dir, `${kind}.md`);
    await app.evaluate(`
      window.__frameTried = 0; window.__frameAnswer = null;
      let f = document.createElement("iframe");
      ${setUp(file)}
      document.body.appendChild(f);
      await new Promise((r) => setTimeout(r, 1500));
      return null;`);
    const outcome = await app.evaluate<{ tried: number; answer: string | null }>(
      `return { tried: window.__frameTried, answer: window.__frameAnswer }`,
    );
    // Its script either never ran or was refused.
    expect(outcome.answer === null || outcome.answer === REFUSED).toBe(true);
    expect(outcome.tried === 0 || outcome.answer === REFUSED).toBe(true);
    expect(existsSync(file)).toBe(false);
    await app.evaluate(`document.querySelectorAll("iframe, object").forEach((f) => f.remove()); return null;`);
  });

  it("refuses the script of an open same-origin frame, and answers the page again once it is gone", async () => {
    const file = join(dir, "blank.md");
    const answer = await app.evaluate<string | null>(`
      window.__frameTried = 0; window.__frameAnswer = null;
      const f = document.createElement("iframe");
      document.body.appendChild(f);
      // The frame's own realm runs the code, as a script inside the frame would.
      f.contentWindow.Function(${JSON.stringify(attack(file))})();
      for (let i = 0; i < 50 && window.__frameAnswer === null; i++) await new Promise((r) => setTimeout(r, 50));
      return window.__frameAnswer;`);
    expect(answer).toBe(REFUSED);
    await new Promise((r) => setTimeout(r, 500));
    expect(existsSync(file)).toBe(false);

    // The page's own calls are refused too while the frame is there, and answered once it has gone.
    const own = join(dir, "own.md");
    expect(await app.invoke("write_text_file", { path: own, contents: "mine" })).toEqual({ ok: false, error: REFUSED });
    await app.evaluate(`document.querySelector("iframe").remove(); return null;`);
    expect(await app.invoke("write_text_file", { path: own, contents: "mine" })).toMatchObject({ ok: true });
    expect(existsSync(own)).toBe(true);
  });
});
