// The 20-page document both sides print: a heading and a few paragraphs per page.
export function benchBody(pages = 20) {
  const para =
    "Printing lays the document out on paper, one page after another, with the margin, " +
    "the page number and the chosen paper size. This paragraph is here to give the page some weight.";
  let html = "";
  for (let i = 1; i <= pages; i++) {
    const brk = i > 1 ? ' style="break-before: page"' : "";
    html += `<section${brk}><h2>Section ${i}</h2>` + `<p>${para}</p>`.repeat(8) + "</section>";
  }
  return html;
}
