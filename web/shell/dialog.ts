// The shell's file and message dialogs, loaded on first use. Each file dialog answers null when cancelled.
import { requireBridge } from "./bridge";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
}

export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return (await requireBridge().invoke("plugin:dialog|open", { options })) as string | string[] | null;
}

export async function openFolder(
  options: Omit<OpenDialogOptions, "directory" | "multiple" | "filters"> = {},
): Promise<string | null> {
  const result = await open({ ...options, directory: true, multiple: false });
  return Array.isArray(result) ? (result[0] ?? null) : result;
}

export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return (await requireBridge().invoke("plugin:dialog|save", { options })) as string | null;
}

export async function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  await requireBridge().invoke("plugin:dialog|message", { message: text, ...options });
}
