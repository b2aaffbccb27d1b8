import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Front-end unit tests: pure modules and components in jsdom.
export default defineConfig({
  plugins: [react()],
  test: {
    include: ["web/**/*.test.{ts,tsx}", "vite-plugins/**/*.test.ts"],
    environment: "jsdom",
    restoreMocks: true,
    passWithNoTests: true,
    // The random-edit runs over long documents take a few seconds alone and several times that on
    // a busy two-core machine; a timeout is for a hung test, not a slow one.
    testTimeout: 60_000,
  },
});
