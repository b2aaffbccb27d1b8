import { createRoot } from "react-dom/client";
import { App } from "./App";

export function mountApp(): void {
  const element = document.getElementById("root");
  if (!element) throw new Error("The page has no element with the id root.");
  createRoot(element).render(<App />);
}
