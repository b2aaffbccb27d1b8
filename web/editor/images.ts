// Images in the formatted editor: uploads become data URLs (the picture travels inside the
// Markdown), and local sources are shown through the host's image command.
import { isDesktop } from "../shell";
import { isAbsolutePath, resolveRelativePath } from "../documents/paths";
import { cachedImageDataUrl } from "../documents/imageCache";

const PASS_THROUGH = /^(?:https?:|data:|blob:)/i;

export function readImageFile(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("Could not read that image."));
    reader.readAsDataURL(file);
  });
}

export async function proxyImageUrl(source: string, documentPath: string | null): Promise<string> {
  if (PASS_THROUGH.test(source) || !isDesktop()) return source;
  const target =
    isAbsolutePath(source) || !documentPath || !isAbsolutePath(documentPath)
      ? source
      : resolveRelativePath(documentPath, source);
  if (!isAbsolutePath(target)) return source;
  try {
    return await cachedImageDataUrl(target);
  } catch {
    return source;
  }
}
