import { defineConfig } from "vitest/config";

// Round trips through the real executable; prints figures and asserts nothing.
export default defineConfig({
  test: {
    include: ["bench/host-files/**/*.bench.ts"],
    environment: "node",
    testTimeout: 300_000,
    hookTimeout: 120_000,
  },
});
