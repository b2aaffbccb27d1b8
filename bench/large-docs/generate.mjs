// Generated Markdown documents of about a given size: headings, paragraphs with marks, links and
// inline math, bullet and numbered lists (nested, and two lists side by side), tables, fenced
// code, math blocks, images and quotes. The same size gives the same text.
const IMAGE =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAICAIAAAB/FOjAAAAA0UlEQVR4nAXBkQJAIQxA0T4njuM4juPHl8fj8Xg8HvdZ75zWeYM3eYu3eYd3eR8PnvCUZzznBS95xWudGtSkFrWpQ13qo6CEUsoop4JKqqjWyUFOcpGbPOQlPxJSSCWNdDLIJItsnRjEJBaxiUNc4iMghFDCCCeCSKKI1vGBT3zhGz/4xT8cXHDFDXc88MQLbx0b2MQWtrGDXezDwARTzDDHAkussNbRgU50oRs96EU/FFRQRQ11NNBEC20dGchEFrKRg1zkQ0AEUcQQRwJJpJAf2SzIAU//QzQAAAAASUVORK5CYII=";

export function generateDocument(targetBytes) {
  const parts = [];
  let size = 0;
  let n = 0;
  const push = (s) => {
    parts.push(s);
    size += s.length + 2;
  };
  while (size < targetBytes) {
    n += 1;
    push(`## Section ${n}: tidal observations`);
    push(
      `Readings at station ${9400 + n} were taken every *six minutes* for **${(n % 28) + 1} days**; ` +
        `the fit uses $A_${n} \\cos(\\omega t + \\phi)$ per constituent, see [the notes](notes/${n}.md) ` +
        `and \`predict_${n}\`.`,
    );
    const items = [];
    for (let i = 1; i <= 8; i++) {
      items.push(`- Constituent ${i} of section ${n} with amplitude ${(i * 0.37).toFixed(2)} m`);
      if (i % 4 === 0) items.push(`  - nested remark ${i}: phase ${(i * 13) % 360} degrees`);
    }
    push(items.join("\n"));
    push(`1. First step ${n}\n2. Second step ${n}\n3. Third step ${n}`);
    push(
      "| Name | Amplitude | Phase |\n|:-----|----------:|:-----:|\n" +
        [1, 2, 3, 4].map((r) => `| M${r} | ${(r * 0.41).toFixed(2)} | ${(r * 37) % 360} |`).join("\n"),
    );
    push("```python\n" + `def predict_${n}(t):\n    return sum(a * cos(w * t + p) for a, w, p in table)\n` + "```");
    push(`$$\nh_{${n}}(t) = h_0 + \\sum_i A_i \\cos(\\omega_i t + \\phi_i)\n$$`);
    if (n % 3 === 0) push(`![1.00](${IMAGE})`);
    if (n % 4 === 0) push(`> Quoted remark ${n}: the *residual* stays below ~~two~~ three centimetres.`);
    if (n % 5 === 0) push(`Closing paragraph of section ${n}.`);
  }
  return parts.join("\n\n") + "\n";
}
