import { defineConfig } from "vitest/config";

// The built page in real Chromium, driven by playwright-core.
export default defineConfig({
  test: {
    include: ["e2e/browser/**/*.e2e.ts"],
    environment: "node",
    passWithNoTests: true,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: true,
    maxWorkers: 2,
  },
});
