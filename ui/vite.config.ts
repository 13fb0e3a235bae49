/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import solid from "vite-plugin-solid";

export default defineConfig({
  plugins: [solid()],
  build: {
    outDir: "dist",
    assetsDir: "assets",
    target: "es2022",
  },
  test: {
    // A test file that needs a DOM says so in its first lines: // @vitest-environment jsdom
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
