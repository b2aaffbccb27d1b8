import { defineConfig } from "vitest/config";

// The real executable under Xvfb. One file at a time: each test owns windows and a data folder.
export default defineConfig({
  test: {
    include: ["e2e/desktop/**/*.e2e.ts"],
    environment: "node",
    passWithNoTests: true,
    testTimeout: 90_000,
    hookTimeout: 90_000,
    fileParallelism: false,
  },
});
