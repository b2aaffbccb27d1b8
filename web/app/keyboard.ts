// The page-wide shortcut table. The listener runs in the capture phase so it sees each key
// before the editors do; it never stops propagation and prevents only what it acts on.
import { IS_MAC, primaryModifierPressed, tabModifierPressed } from "./platform";

export type ShortcutCommand =
  | { type: "dismiss-confirm" }
  | { type: "new-tab" }
  | { type: "open" }
  | { type: "save" }
  | { type: "save-as" }
  | { type: "close-tab" }
  | { type: "cycle-tab"; direction: 1 | -1 }
  | { type: "toggle-mode" }
  | { type: "cycle-theme" };

type KeyEventLike = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey"> &
  Partial<Pick<KeyboardEvent, "code">>;

/** The key's name in lower case. WebKitGTK names Shift+Tab (ISO_Left_Tab) "Unidentified". */
function keyName(event: KeyEventLike): string {
  if (event.key === "Unidentified" && event.code === "Tab") return "tab";
  return event.key.toLowerCase();
}

export function shortcutCommand(event: KeyEventLike, confirmPending: boolean, mac = IS_MAC): ShortcutCommand | null {
  if (confirmPending) return event.key === "Escape" ? { type: "dismiss-confirm" } : null;
  // Engines send key-less keydown events (autofill, some input methods).
  if (typeof event.key !== "string") return null;
  const key = keyName(event);
  const held = key === "tab" ? tabModifierPressed(event, mac) : primaryModifierPressed(event, mac);
  if (!held) return null;
  switch (key) {
    case "n":
      return { type: "new-tab" };
    case "o":
      return { type: "open" };
    case "s":
      return { type: event.shiftKey ? "save-as" : "save" };
    case "w":
      return { type: "close-tab" };
    case "tab":
      return { type: "cycle-tab", direction: event.shiftKey ? -1 : 1 };
    case "/":
      return { type: "toggle-mode" };
    case "d":
      return event.shiftKey ? { type: "cycle-theme" } : null;
    default:
      return null;
  }
}

export interface ShortcutTarget {
  hasConfirm: () => boolean;
  activeId: () => string | null;
  dismissConfirm: () => void;
  newTab: () => void;
  open: () => unknown;
  save: () => unknown;
  saveAs: () => unknown;
  closeTab: (id: string) => void;
  cycleTab: (direction: 1 | -1) => void;
  toggleMode: () => void;
  cycleTheme: () => void;
}

export function runShortcut(command: ShortcutCommand, target: ShortcutTarget): void {
  switch (command.type) {
    case "dismiss-confirm":
      return target.dismissConfirm();
    case "new-tab":
      return target.newTab();
    case "open":
      return void target.open();
    case "save":
      return void target.save();
    case "save-as":
      return void target.saveAs();
    case "close-tab": {
      const id = target.activeId();
      if (id !== null) target.closeTab(id);
      return;
    }
    case "cycle-tab":
      return target.cycleTab(command.direction);
    case "toggle-mode":
      return target.toggleMode();
    case "cycle-theme":
      return target.cycleTheme();
  }
}

// Installs the listener on the window and returns its removal.
export function installShortcuts(target: ShortcutTarget, win: Window = window, mac = IS_MAC): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const command = shortcutCommand(event, target.hasConfirm(), mac);
    if (!command) return;
    event.preventDefault();
    runShortcut(command, target);
  };
  win.addEventListener("keydown", onKeyDown, true);
  return () => win.removeEventListener("keydown", onKeyDown, true);
}
