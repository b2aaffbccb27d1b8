import { defineConfig } from "vitest/config";

// Printing through the real executable and the private CUPS server; prints figures only.
export default defineConfig({
  test: {
    include: ["bench/print/**/*.bench.ts"],
    environment: "node",
    testTimeout: 300_000,
    hookTimeout: 120_000,
  },
});
