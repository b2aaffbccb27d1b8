import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { App } from "./App";

export function mountApp(): void {
  const element = document.getElementById("root");
  if (!element) throw new Error("The page has no element with the id root.");
  const root = createRoot(element);
  // The first render in one go, its effects included: the editor is created before the first
  // frame is drawn instead of after it, and no other task runs between the render's parts.
  flushSync(() => root.render(<App />));
}
