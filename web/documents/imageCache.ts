// Data URLs of local images, one host read per path for the page's life. A failed read leaves the
// cache so that the next display asks again.
import { readImageDataUrl } from "./documentIO";

export const imageUrlCache = new Map<string, Promise<string>>();

export function cachedImageDataUrl(path: string): Promise<string> {
  const cached = imageUrlCache.get(path);
  if (cached) return cached;
  const request = readImageDataUrl(path).catch((error: unknown) => {
    if (imageUrlCache.get(path) === request) imageUrlCache.delete(path);
    throw error;
  });
  imageUrlCache.set(path, request);
  return request;
}
