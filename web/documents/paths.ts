// Document paths as plain text: absolute paths on the desktop, file names or folder-relative
// paths in a browser, and the guide sentinel. The desktop host runs on Linux, so "/" is the only
// separator and every other character, "\" and ":" among them, belongs to a name. Nothing here
// touches the disk.

export const GUIDE_PATH = "ondel:guide";

export const OPENABLE_NAME_PATTERN = /\.(?:md|markdown|txt|mdx)$/i;
export const LISTABLE_NAME_PATTERN = /\.(?:md|markdown|mdx)$/i;

export function isAbsolutePath(path: string): boolean {
  return path.startsWith("/");
}

export function isOpenableName(name: string): boolean {
  return OPENABLE_NAME_PATTERN.test(name);
}

export function isListableName(name: string): boolean {
  return LISTABLE_NAME_PATTERN.test(name);
}

export function baseName(path: string): string {
  const tail = path.slice(path.lastIndexOf("/") + 1);
  return tail === "" ? path : tail;
}

export function dirName(path: string): string {
  const at = path.lastIndexOf("/");
  return at <= 0 ? "" : path.slice(0, at);
}

export function stripOpenableExtension(name: string): string {
  return name.replace(OPENABLE_NAME_PATTERN, "");
}

/**
 * A file name or path as shown to the user. A name may hold a line break or another control
 * character, which a page would show as a blank or a box: a line break (LF or CR LF) shows as
 * "⏎", any other control character as its control picture ("␍", "␉", ...), so such a name is
 * told apart from one with a blank. Only for showing: the name itself stays as it is.
 */
export function visibleName(name: string): string {
  return name
    .replace(/\r?\n/g, "\u23ce")
    .replace(/[\u0000-\u001f\u007f]/g, (c) => String.fromCharCode(c === "\u007f" ? 0x2421 : 0x2400 + c.charCodeAt(0)));
}

export function pathLabel(path: string | null): string {
  if (path === null || path === "") return "Not saved";
  if (path === GUIDE_PATH) return "Sample note";
  return visibleName(path);
}

/** An image source resolved against the folder of its document. */
export function resolveRelativePath(documentPath: string, target: string): string {
  if (isAbsolutePath(target)) return target;
  const folder = dirName(documentPath);
  const stack = folder.split("/").filter((p) => p !== "");
  for (const piece of target.split("/")) {
    if (piece === "" || piece === ".") continue;
    if (piece === "..") stack.pop();
    else stack.push(piece);
  }
  return (folder.startsWith("/") ? "/" : "") + stack.join("/");
}

/**
 * A folder-relative path in its one accepted form ("a/b.md"), or null. Taken exactly as
 * listed: blanks at either end belong to the names, so " a.md" never stands for "a.md".
 */
export function normalizeRelativePath(input: string): string | null {
  if (input === "" || input.includes("\0") || input.startsWith("/")) return null;
  const segments = input.split("/");
  if (segments.some((s) => s === "" || s === "." || s === "..")) return null;
  return input;
}

/** Why `newFileName` refused a typed name, in the user's words. */
export function refusedFileNameMessage(input: string): string {
  // Legal in a Linux name, yet such a file could not be told apart in a list or a shell.
  if (/[\t\n\r]/.test(input.trim())) return "A file name cannot contain a line break or a tab.";
  return "Name the file, or end it with .md.";
}

/** The file name for a new file named by the user, completed with ".md", or null. */
export function newFileName(input: string): string | null {
  const name = input.trim();
  if (name === "" || name === "." || name === "..") return null;
  if (/[/\0\t\n\r]/.test(name)) return null;
  if (isListableName(name)) return name;
  if (/\.[^.]+$/.test(name)) return null;
  return name + ".md";
}

export function joinRoot(root: string, relative: string): string {
  const rel = normalizeRelativePath(relative);
  if (rel === null) throw new Error("That file is outside the open folder.");
  return root.replace(/\/+$/, "") + "/" + rel;
}

/** The path below the root, "" for the root itself, or null outside it. Letter case counts. */
export function relativeToRoot(root: string, path: string): string | null {
  const base = root.replace(/\/+$/, "");
  if (path === base) return "";
  if (!path.startsWith(base + "/")) return null;
  return normalizeRelativePath(path.slice(base.length + 1));
}
