// Moving documents between the disk and the editor store. On the desktop: the host's commands and
// the shell's dialogs, documents known by absolute path. In a browser: the file pickers and handles
// where offered, else a hidden file input and a download; documents known by name and handle token.
import { invoke, isDesktop, loadDialog } from "../shell";
import { errorMessage } from "./errors";
import { repairLoneSurrogates, repairedMessage } from "./loneSurrogates";
import { baseName, isAbsolutePath, isOpenableName, joinRoot } from "./paths";

export const MAX_TEXT_LENGTH = 8_388_608;

export interface IncomingDocument {
  path: string | null;
  token: string | null;
  markdown: string;
}

export interface OpenResult {
  docs: IncomingDocument[];
  warning: string | null;
}

export interface SaveRequest {
  forceNew: boolean;
  token: string | null;
  path: string | null;
  markdown: string;
  suggestedName: string;
  /** The folder a save dialog opens in: the document's own, else the open folder; null for the dialog's default. */
  folder?: string | null;
}

export interface SaveResult {
  path: string | null;
  token: string | null;
  /** What the user must hear of a text written otherwise than it stood (lone surrogates). */
  notice?: string;
}

export interface SaveStrategy {
  kind: "handle" | "path" | "save-as";
}

export const MARKDOWN_DIALOG_FILTERS = [{ name: "Markdown", extensions: ["md", "markdown", "txt", "mdx"] }];

const OPEN_PICKER_TYPES = [
  {
    description: "Markdown",
    accept: { "text/markdown": [".md", ".markdown", ".mdx"], "text/plain": [".txt"] },
  },
];

const SAVE_PICKER_TYPES = [
  {
    description: "Markdown",
    accept: { "text/markdown": [".md", ".markdown"], "text/plain": [".txt"] },
  },
];

export const FILE_INPUT_ACCEPT = ".md,.markdown,.txt,.mdx,text/markdown,text/plain";
export const PICKER_CANCEL_DELAY_MS = 400;

// ---- the browser's file handles (typed here: the DOM library lacks the picker functions) ----

export interface WritableLike {
  write(data: string): Promise<void>;
  close(): Promise<void>;
}

export interface FileHandleLike {
  kind?: string;
  name: string;
  getFile(): Promise<File>;
  createWritable?: () => Promise<WritableLike>;
}

interface PickerWindow {
  showOpenFilePicker?: (options: unknown) => Promise<FileHandleLike[]>;
  showSaveFilePicker?: (options: unknown) => Promise<FileHandleLike>;
}

function pickerWindow(): PickerWindow {
  return (typeof window === "undefined" ? {} : window) as unknown as PickerWindow;
}

/** Handles by token, for the page's life; never stored. */
export const fileHandles = new Map<string, FileHandleLike>();

export function registerFileHandle(handle: FileHandleLike): string {
  const token = crypto.randomUUID();
  fileHandles.set(token, handle);
  return token;
}

export const tokenForHandle = registerFileHandle;

// ---- shared checks ----

export function checkText(text: string): void {
  if (text.includes("\0")) throw new Error("That file does not look like text.");
  if (text.length > MAX_TEXT_LENGTH) throw new Error("That file is larger than 8 MB.");
}

export function skippedFilesWarning(names: string[]): string | null {
  if (names.length === 0) return null;
  const one = names.length === 1;
  return `Skipped ${names.length} ${one ? "file" : "files"} that ${one ? "is" : "are"} not markdown.`;
}

export function dialogResultPath(result: unknown): string | null {
  if (typeof result === "string") return result !== "" ? result : null;
  if (result !== null && typeof result === "object") {
    const path = (result as { path?: unknown }).path;
    if (typeof path === "string" && path !== "") return path;
  }
  return null;
}

export function hasFilePickers(): boolean {
  const w = pickerWindow();
  return typeof w.showOpenFilePicker === "function" && typeof w.showSaveFilePicker === "function";
}

// ---- host commands (desktop) ----

export async function readTextFile(path: string): Promise<string> {
  const text = await invoke<string>("read_text_file", { path });
  checkText(text);
  return text;
}

export async function writeTextFile(path: string, contents: string): Promise<void> {
  await invoke("write_text_file", { path, contents });
}

export function readImageDataUrl(path: string): Promise<string> {
  return invoke<string>("read_image_data_url", { path });
}

// ---- opening ----

export async function readDocumentsAtPaths(paths: string[]): Promise<OpenResult> {
  const docs: IncomingDocument[] = [];
  const skipped: string[] = [];
  const failures: string[] = [];
  for (const path of paths) {
    if (!isOpenableName(path)) {
      skipped.push(baseName(path));
      continue;
    }
    try {
      docs.push({ path, token: null, markdown: await readTextFile(path) });
    } catch (error) {
      failures.push(`${baseName(path)}: ${errorMessage(error)}`);
    }
  }
  if (docs.length === 0 && failures.length > 0) throw new Error(failures[0]);
  return { docs, warning: failures[0] ?? skippedFilesWarning(skipped) };
}

export function readDroppedPaths(paths: string[]): Promise<OpenResult> {
  return readDocumentsAtPaths(paths);
}

async function readCheckedFile(file: Blob): Promise<string> {
  const text = await file.text();
  checkText(text);
  return text;
}

export async function readPickedFiles(files: ArrayLike<File>): Promise<OpenResult> {
  const docs: IncomingDocument[] = [];
  const skipped: string[] = [];
  for (const file of Array.from(files)) {
    if (!isOpenableName(file.name)) {
      skipped.push(file.name);
      continue;
    }
    docs.push({ path: file.name, token: null, markdown: await readCheckedFile(file) });
  }
  return { docs, warning: skippedFilesWarning(skipped) };
}

/** Resolves once with the chosen files: at `change`, or 400 ms after focus returns (a cancel). */
export function pickFilesWithInput(): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = true;
    input.accept = FILE_INPUT_ACCEPT;
    let settled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const finish = () => {
      if (settled) return;
      settled = true;
      if (timer !== undefined) clearTimeout(timer);
      window.removeEventListener("focus", onFocus);
      resolve(Array.from(input.files ?? []));
    };
    const onFocus = () => {
      timer = setTimeout(finish, PICKER_CANCEL_DELAY_MS);
    };
    input.addEventListener("change", finish);
    window.addEventListener("focus", onFocus, { once: true });
    input.click();
  });
}

export async function pickDocuments(): Promise<OpenResult> {
  if (isDesktop()) {
    const dialog = await loadDialog();
    const result = await dialog.open({ title: OPEN_DIALOG_TITLE, multiple: true, filters: MARKDOWN_DIALOG_FILTERS });
    if (result === null || result === undefined) return { docs: [], warning: null };
    const list: unknown[] = Array.isArray(result) ? result : [result];
    const paths = list.map(dialogResultPath).filter((p): p is string => p !== null);
    return readDocumentsAtPaths(paths);
  }
  if (hasFilePickers()) {
    const handles = await pickerWindow().showOpenFilePicker!({ multiple: true, types: OPEN_PICKER_TYPES });
    const docs: IncomingDocument[] = [];
    for (const handle of handles) {
      const text = await readCheckedFile(await handle.getFile());
      docs.push({ path: handle.name, token: registerFileHandle(handle), markdown: text });
    }
    return { docs, warning: null };
  }
  return readPickedFiles(await pickFilesWithInput());
}

interface DroppedItem {
  kind: string;
  getAsFile(): File | null;
  getAsFileSystemHandle?: () => Promise<FileHandleLike | { kind: "directory"; name: string } | null>;
}

export async function readDroppedItems(dataTransfer: { items: ArrayLike<DroppedItem> }): Promise<OpenResult> {
  const docs: IncomingDocument[] = [];
  const skipped: string[] = [];
  // Collect first: a DataTransfer's items are gone once the first await yields the event.
  const items = Array.from(dataTransfer.items).filter((item) => item.kind === "file");
  const entries = items.map((item) => ({
    handle: typeof item.getAsFileSystemHandle === "function" ? item.getAsFileSystemHandle() : null,
    file: item.getAsFile(),
  }));
  for (const entry of entries) {
    const handle = entry.handle ? await entry.handle : null;
    if (handle && handle.kind !== "directory") {
      const fileHandle = handle as FileHandleLike;
      if (!isOpenableName(fileHandle.name)) {
        skipped.push(fileHandle.name);
        continue;
      }
      const text = await readCheckedFile(await fileHandle.getFile());
      const token = typeof fileHandle.createWritable === "function" ? registerFileHandle(fileHandle) : null;
      docs.push({ path: fileHandle.name, token, markdown: text });
      continue;
    }
    const file = entry.file;
    if (!file) continue;
    if (!isOpenableName(file.name)) {
      skipped.push(file.name);
      continue;
    }
    docs.push({ path: file.name, token: null, markdown: await readCheckedFile(file) });
  }
  return { docs, warning: skippedFilesWarning(skipped) };
}

// ---- saving ----

export function chooseSaveStrategy(
  forceNew: boolean,
  token: string | null,
  path: string | null,
  hasHandle: boolean,
  desktop: boolean,
): SaveStrategy {
  if (!forceNew && token && hasHandle) return { kind: "handle" };
  if (!forceNew && desktop && path && isAbsolutePath(path)) return { kind: "path" };
  return { kind: "save-as" };
}

export async function writeToHandle(token: string, text: string): Promise<void> {
  const handle = fileHandles.get(token);
  if (!handle || typeof handle.createWritable !== "function") {
    throw new Error("That file is no longer open for writing. Use Save as.");
  }
  const writable = await handle.createWritable();
  await writable.write(text);
  await writable.close();
}

export function downloadText(name: string, text: string): void {
  const blob = new Blob([text], { type: "text/markdown;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
}

export const SAVE_DIALOG_TITLE = "Save as";
export const OPEN_DIALOG_TITLE = "Open";

function proposedPath(folder: string | null, name: string): string {
  if (!folder) return name;
  try {
    return joinRoot(folder, name);
  } catch {
    return name;
  }
}

export async function saveDocument(request: SaveRequest): Promise<SaveResult | null> {
  const repaired = repairLoneSurrogates(request.markdown);
  const saved = await writeDocument(repaired ? { ...request, markdown: repaired.text } : request);
  return saved && repaired ? { ...saved, notice: repairedMessage(repaired) } : saved;
}

async function writeDocument(request: SaveRequest): Promise<SaveResult | null> {
  const { forceNew, token, path, markdown, suggestedName, folder = null } = request;
  const desktop = isDesktop();
  const strategy = chooseSaveStrategy(forceNew, token, path, token !== null && fileHandles.has(token), desktop);
  switch (strategy.kind) {
    case "handle":
      await writeToHandle(token!, markdown);
      return { path, token };
    case "path":
      await writeTextFile(path!, markdown);
      return { path, token: null };
    case "save-as":
      break;
  }
  if (desktop) {
    const dialog = await loadDialog();
    const chosen = dialogResultPath(
      await dialog.save({ title: SAVE_DIALOG_TITLE, defaultPath: proposedPath(folder, suggestedName), filters: MARKDOWN_DIALOG_FILTERS }),
    );
    if (chosen === null) return null;
    await writeTextFile(chosen, markdown);
    return { path: chosen, token: null };
  }
  if (hasFilePickers()) {
    const handle = await pickerWindow().showSaveFilePicker!({ suggestedName, types: SAVE_PICKER_TYPES });
    const newToken = registerFileHandle(handle);
    await writeToHandle(newToken, markdown);
    return { path: handle.name, token: newToken };
  }
  downloadText(suggestedName, markdown);
  return { path: suggestedName, token: null };
}
