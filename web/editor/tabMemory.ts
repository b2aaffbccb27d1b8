// What the editors remember of each open tab while the program runs (undo histories, the place
// the user was at): the editors are built anew for each visit to a tab, the memory outlives them.
// It goes with the tab.

const memories: Array<Map<string, unknown>> = [];

export interface TabMemory<T> {
  get(tabId: string): T | undefined;
  set(tabId: string, value: T): void;
  delete(tabId: string): void;
}

export function tabMemory<T>(): TabMemory<T> {
  const map = new Map<string, T>();
  memories.push(map as Map<string, unknown>);
  return {
    get: (tabId) => map.get(tabId),
    set: (tabId, value) => void map.set(tabId, value),
    delete: (tabId) => void map.delete(tabId),
  };
}

/** Forgets every tab not among `open`: closed tabs take their memory with them. */
export function forgetClosedTabs(open: Iterable<string>): void {
  const kept = new Set(open);
  for (const map of memories) {
    for (const id of map.keys()) if (!kept.has(id)) map.delete(id);
  }
}
