import { defineConfig } from "vitest/config";

// Kills the real executable in the middle of saves; prints counts and asserts nothing.
export default defineConfig({
  test: {
    include: ["bench/kill-save/**/*.bench.ts"],
    environment: "node",
    testTimeout: 1_800_000,
    hookTimeout: 120_000,
  },
});
