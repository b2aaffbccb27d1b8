// The page's local storage, for the few settings and the session kept between runs.

export type PageStorage = Pick<Storage, "getItem" | "setItem">;

export function pageStorage(): PageStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    // Some engines throw on the mere access when storage is disabled.
    return null;
  }
}
