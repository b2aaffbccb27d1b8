// Generated Markdown documents of a given size with lists, tables, code and math.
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
      `Readings at station ${9400 + n} were taken every *six minutes* for **${n % 28 + 1} days**; ` +
        `the fit uses $A_${n} \\cos(\\omega t + \\phi)$ per constituent, see [the notes](notes/${n}.md).`,
    );
    const items = [];
    for (let i = 1; i <= 12; i++) {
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
  }
  return parts.join("\n\n") + "\n";
}
