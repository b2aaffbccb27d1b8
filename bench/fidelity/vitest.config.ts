import { defineConfig } from "vitest/config";

// Round-trip fidelity of the formatted view; prints figures, asserts nothing.
export default defineConfig({
  test: {
    include: ["bench/fidelity/**/*.bench.ts"],
    environment: "node",
    testTimeout: 3600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
