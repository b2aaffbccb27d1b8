// Platform facts for the page: whether the system is a Mac, and the shortcut modifier and labels
// that follow from it. Functions take `mac` so tests can vary it.

export function detectMac(): boolean {
  if (typeof navigator === "undefined") return false;
  const pattern = /mac|iphone|ipad/i;
  const platform = navigator.platform ?? "";
  return pattern.test(platform !== "" ? platform : (navigator.userAgent ?? ""));
}

export const IS_MAC = detectMac();

type ModifierState = Pick<KeyboardEvent, "ctrlKey" | "metaKey">;

/** Command on a Mac; Ctrl or Meta elsewhere. */
export function primaryModifierPressed(event: ModifierState, mac = IS_MAC): boolean {
  return mac ? event.metaKey : event.ctrlKey || event.metaKey;
}

/** The modifier of Tab cycling: Control on a Mac (Command+Tab belongs to the system). */
export function tabModifierPressed(event: ModifierState, mac = IS_MAC): boolean {
  return mac ? event.ctrlKey : event.ctrlKey || event.metaKey;
}

export const MAC_KEY_SYMBOLS: Record<string, string> = {
  Ctrl: "\u2303",
  Alt: "\u2325",
  Shift: "\u21e7",
  Mod: "\u2318",
};

export const MAC_MODIFIER_ORDER = ["Ctrl", "Alt", "Shift", "Mod"] as const;

/** "Mod+Shift+S" as the system writes it: "Ctrl+Shift+S", or "⇧⌘S" on a Mac. */
export function shortcutLabel(spec: string, mac = IS_MAC): string {
  const parts = spec.split("+");
  const key = parts[parts.length - 1];
  const modifiers = parts.slice(0, -1);
  if (mac) {
    const symbols = MAC_MODIFIER_ORDER.filter((m) => modifiers.includes(m)).map((m) => MAC_KEY_SYMBOLS[m]);
    return symbols.join("") + key;
  }
  return [...modifiers.map((m) => (m === "Mod" ? "Ctrl" : m)), key].join("+");
}

/** On a Mac, the guide's "Ctrl+" shortcuts read "Cmd+", except Ctrl+Tab, which stays. */
export function localizeGuideShortcuts(text: string, mac = IS_MAC): string {
  return mac ? text.replace(/Ctrl\+(?!Tab)/g, "Cmd+") : text;
}
