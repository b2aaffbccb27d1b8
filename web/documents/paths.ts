// Document paths as plain text: absolute paths on the desktop, file names or folder-relative
// paths in a browser, and the guide sentinel. "/" and "\" are both separators. Nothing here
// touches the disk.

export const GUIDE_PATH = "ondel:guide";

export const OPENABLE_NAME_PATTERN = /\.(?:md|markdown|txt|mdx)$/i;
export const LISTABLE_NAME_PATTERN = /\.(?:md|markdown|mdx)$/i;

const DRIVE_START = /^[A-Za-z]:/;

function separatorOf(path: string): "\\" | "/" {
  return path.includes("\\") || DRIVE_START.test(path) ? "\\" : "/";
}

export function isAbsolutePath(path: string): boolean {
  return /^[A-Za-z]:[\\/]/.test(path) || path.startsWith("\\\\") || path.startsWith("/");
}

export function isOpenableName(name: string): boolean {
  return OPENABLE_NAME_PATTERN.test(name);
}

export function isListableName(name: string): boolean {
  return LISTABLE_NAME_PATTERN.test(name);
}

function lastSeparator(path: string): number {
  return Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
}

export function baseName(path: string): string {
  const tail = path.slice(lastSeparator(path) + 1);
  return tail === "" ? path : tail;
}

export function dirName(path: string): string {
  const at = lastSeparator(path);
  return at <= 0 ? "" : path.slice(0, at);
}

export function stripOpenableExtension(name: string): string {
  return name.replace(OPENABLE_NAME_PATTERN, "");
}

export function pathLabel(path: string | null): string {
  if (path === null || path === "") return "Not saved";
  if (path === GUIDE_PATH) return "Sample note";
  return path;
}

/** An image source resolved against the folder of its document. */
export function resolveRelativePath(documentPath: string, target: string): string {
  if (isAbsolutePath(target)) return target;
  const folder = dirName(documentPath);
  const sep = separatorOf(folder);
  const pieces = folder.split(/[\\/]/);
  const drive = pieces.length > 0 && pieces[0].endsWith(":") ? pieces[0] : null;
  const stack = pieces.filter((p) => p !== "" && !p.endsWith(":"));
  for (const piece of target.split(/[\\/]/)) {
    if (piece === "" || piece === ".") continue;
    if (piece === "..") stack.pop();
    else stack.push(piece);
  }
  if (drive !== null) return [drive, ...stack].join(sep);
  if (folder.startsWith("/")) return "/" + stack.join("/");
  return stack.join(sep);
}

/** A folder-relative path in its one accepted form ("a/b.md"), or null. */
export function normalizeRelativePath(input: string): string | null {
  const text = input.trim().replace(/\\/g, "/");
  if (text === "" || text.includes("\0") || text.startsWith("/") || DRIVE_START.test(text)) return null;
  const segments = text.split("/");
  if (segments.some((s) => s === "" || s === "." || s === "..")) return null;
  return segments.join("/");
}

/** The file name for a new file named by the user, completed with ".md", or null. */
export function newFileName(input: string): string | null {
  const name = input.trim();
  if (name === "" || name === "." || name === "..") return null;
  if (/[\\/\0]/.test(name)) return null;
  if (isListableName(name)) return name;
  if (/\.[^.]+$/.test(name)) return null;
  return name + ".md";
}

export function joinRoot(root: string, relative: string): string {
  const rel = normalizeRelativePath(relative);
  if (rel === null) throw new Error("That file is outside the open folder.");
  const sep = separatorOf(root);
  return root.replace(/[\\/]+$/, "") + sep + rel.split("/").join(sep);
}

/** The path below the root, "" for the root itself, or null outside it (case-insensitive). */
export function relativeToRoot(root: string, path: string): string | null {
  const base = root.replace(/\\/g, "/").replace(/\/+$/, "");
  const p = path.replace(/\\/g, "/");
  const lowerP = p.toLowerCase();
  const lowerBase = base.toLowerCase();
  if (lowerP === lowerBase) return "";
  const prefix = lowerBase + "/";
  if (lowerP.startsWith(prefix)) {
    // Full Unicode lower-casing may change a string's length; locate the rest in p by the
    // prefix's length only when the lengths agree, else by case-folding p's own prefix.
    const cut = p.length === lowerP.length ? prefix.length : prefixLengthIn(p, prefix);
    return cut < 0 ? null : normalizeRelativePath(p.slice(cut));
  }
  return null;
}

function prefixLengthIn(p: string, lowerPrefix: string): number {
  for (let i = 0; i <= p.length; i++) {
    if (p.slice(0, i).toLowerCase() === lowerPrefix) return i;
  }
  return -1;
}
