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
  },
});
