import { defineConfig } from "vitest/config";

// Large-document figures in Chromium and the desktop window; prints figures, asserts nothing.
export default defineConfig({
  test: {
    include: ["bench/large-docs/**/*.bench.ts"],
    environment: "node",
    testTimeout: 24 * 3600_000,
    hookTimeout: 300_000,
    fileParallelism: false,
  },
});
