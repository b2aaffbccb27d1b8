import { test, expect } from "vitest";
import { launchDesktop } from "../support/desktop";

test("explore", async () => {
  const app = await launchDesktop({ env: { CUPS_SERVER: process.env.CUPS_SERVER!, CUPS_SERVERROOT: process.env.CUPS_SERVERROOT! } });
  try {
    await app.waitForShown();
    console.log(await app.invoke("list_printers"));
    await app.evaluate(`
      document.body.innerHTML = '<p>Alpha page one</p><div style="break-before: page">Bravo page two</div><div style="break-before: page">Charlie page three</div>';
      let s = document.getElementById('print-layout');
      if (!s) { s = document.createElement('style'); s.id = 'print-layout'; document.head.appendChild(s); }
      s.textContent = '@media print{@page{size:A4 landscape;margin:20mm;background:#ffffff;@bottom-right{content:counter(page) " / " counter(pages);font-family:"Segoe UI",sans-serif;font-size:9pt;color:#3d4a44}}}';
      window.__events = [];
      window.addEventListener('ondel-print-finished', e => window.__events.push(JSON.stringify(e.detail)));
      window.addEventListener('afterprint', () => window.__events.push('afterprint'));
      return true;`);
    const t0 = Date.now();
    console.log(await app.invoke("print_document", { job: { orientation: "landscape", paper: "a4" } }));
    console.log("answered", Date.now() - t0);
    console.log(await app.waitFor(`return window.__events.length >= 2 && window.__events`, 30000), Date.now() - t0);
  } finally {
    await app.dispose();
  }
});
