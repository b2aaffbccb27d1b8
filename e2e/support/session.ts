// A stored session for the desktop window to restore: written by a first run, read by the next.
import { launchDesktop, seedStoredRecord } from "./desktop";

export const SESSION_KEY = "ondel.session.v1";

/** One tab as the session record stores it. */
export interface StoredTab {
  id: string;
  path: string | null;
  markdown: string;
  savedMarkdown: string;
  mode: "rich" | "source";
}

/**
 * Leaves `tabs` (the first one active) as the stored session under `dataHome`: a run of the app
 * stores the record and closes. The caller's next launch with that `dataHome` restores it.
 */
export async function seedSession(dataHome: string, tabs: StoredTab[], theme: "light" | "dark" = "light"): Promise<void> {
  const first = await launchDesktop({ dataHome });
  try {
    await first.waitForShown();
    await seedStoredRecord(first, SESSION_KEY, { version: 1, theme, activeIndex: 0, tabs });
    const status = await first.close();
    if (status !== 0) throw new Error(`the run that stored the session ended with ${status}`);
  } finally {
    await first.dispose();
  }
}
