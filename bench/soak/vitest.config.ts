import { defineConfig } from "vitest/config";

// Drives the real window through a long loop of user steps; prints counts and asserts nothing.
export default defineConfig({
  test: {
    include: ["bench/soak/**/*.bench.ts"],
    environment: "node",
    testTimeout: 3_600_000,
    hookTimeout: 120_000,
  },
});
