// The program's kit built in jsdom, empty, for tests that read and write with its own parser,
// schema and serializer.
import type { Crepe } from "@milkdown/crepe";
import { vi } from "vitest";
import { createKit } from "../../kit";

export async function createTestKit(): Promise<Crepe> {
  // jsdom has no IntersectionObserver; the kit's code blocks only use it to render lazily.
  vi.stubGlobal(
    "IntersectionObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  const root = document.createElement("div");
  document.body.append(root);
  const crepe = createKit({ root, defaultValue: "", documentPath: () => null });
  await crepe.create();
  return crepe;
}
