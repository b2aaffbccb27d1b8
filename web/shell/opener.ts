// Opens a web address in the system browser, loaded on first use.
import { requireBridge } from "./bridge";

export async function openUrl(url: string): Promise<void> {
  await requireBridge().invoke("plugin:opener|open_url", { url });
}
