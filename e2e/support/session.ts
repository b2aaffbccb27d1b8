// A stored session for the desktop window to restore: written by a first run, read by the next.
import type { SessionTab } from "../../web/app/store/session";
import type { ThemePreference } from "../../web/app/store/theme";
import { launchDesktop, seedStoredRecord, type DesktopApp, type LaunchOptions } from "./desktop";

// Written out rather than taken from the page's code, so a changed key fails the restore tests.
export const SESSION_KEY = "ondel.session.v1";

/**
 * Leaves `tabs` as the stored session under `dataHome`: a run of the app stores the record and
 * closes. The caller's next launch with that `dataHome` restores it.
 */
export async function seedSession(
  dataHome: string,
  tabs: SessionTab[],
  { theme = "light", activeIndex = 0 }: { theme?: ThemePreference; activeIndex?: number } = {},
): Promise<void> {
  const first = await launchDesktop({ dataHome });
  try {
    await first.waitForShown();
    await seedStoredRecord(first, SESSION_KEY, { version: 1, theme, activeIndex, tabs });
    const status = await first.close();
    if (status !== 0) throw new Error(`the run that stored the session ended with ${status}`);
  } finally {
    await first.dispose();
  }
}

/**
 * Starts the app with one clean tab of `path` (holding `markdown`) in the formatted view: a first
 * run under `dataHome` stores that session, and the app returned is the second run reading it
 * (launched with `options`).
 */
export async function launchWithCleanTab(dataHome: string, path: string, markdown: string, options: Omit<LaunchOptions, "dataHome"> = {}): Promise<DesktopApp> {
  await seedSession(dataHome, [{ id: "doc", path, markdown, savedMarkdown: markdown, mode: "rich" }]);
  return launchDesktop({ ...options, dataHome });
}
