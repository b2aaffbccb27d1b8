// Builds a test page with its own Vite config into `outDir` and returns that folder.
import { build } from "vite";

export async function buildTestPage(configFile: string, outDir: string): Promise<string> {
  // Test runners set NODE_ENV=test, which would give React's development build (and its
  // doubled effects) instead of the page users get.
  const before = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ configFile, mode: "production", build: { outDir } });
  } finally {
    process.env.NODE_ENV = before;
  }
  return outDir;
}
