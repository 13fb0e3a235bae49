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
    // A time limit guards against a hung test; it is no speed check. The suite runs beside the
    // browser tests, often on a small or busy machine, where the default 5 s is not enough.
    testTimeout: 30_000,
    hookTimeout: 30_000,
    // Half the cores: the browser tests run beside this run, each with its own browser.
    maxWorkers: "50%",
  },
});
