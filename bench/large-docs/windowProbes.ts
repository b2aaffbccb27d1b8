// Scripts the window benchmarks run in the page (async function bodies for `evaluate`).

// Scrolls the editor's scrolling box to the middle of the document, then a paragraph of text
// near there into view, and answers the window coordinates of its end (null until it is in view).
export const MIDDLE = (first: boolean) => `
  const pm = document.querySelector(".ProseMirror");
  let box = pm.parentElement;
  while (box && !(box.scrollHeight > box.clientHeight + 10 && getComputedStyle(box).overflowY !== "visible")) box = box.parentElement;
  box = box ?? document.scrollingElement;
  if (${first}) {
    box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;
    return null;
  }
  const view = box.getBoundingClientRect();
  const centre = (view.top + view.bottom) / 2;
  let best = null;
  for (const p of pm.querySelectorAll(":scope > p")) {
    const text = p.lastChild;
    if (!text || text.nodeType !== 3 || p.textContent.length < 20) continue;
    const r = p.getBoundingClientRect();
    if (!best || Math.abs(r.top - centre) < Math.abs(best.getBoundingClientRect().top - centre)) best = p;
  }
  if (!best) return null;
  const r = best.getBoundingClientRect();
  if (r.top < view.top + 80 || r.bottom > view.bottom - 80) {
    box.scrollTop += r.top - centre;
    return null;
  }
  const text = best.lastChild;
  const range = document.createRange();
  range.setStart(text, text.data.length - 1);
  range.setEnd(text, text.data.length);
  const end = range.getBoundingClientRect();
  return { x: Math.round(end.right - 1), y: Math.round(end.top + end.height / 2), text: best.textContent.slice(-20) };`;
