// The interface's soak at a small size: three cycles of opening and closing notes and a long
// note (read through, and edited), the graph view, palette queries and vault switches (one of
// them away from a vault still indexing). Counts must return to the first cycle's exactly (DOM
// nodes, listeners, bus listeners, workers, WebGL contexts), nothing the long note drew may
// stay alive once its tab is closed, caps hold, localStorage keeps only the documented keys,
// and nothing of an earlier vault shows. The heap rule gets a fixed slack on top of its 20%:
// three cycles say little about a heap of a few megabytes, and the full benchmark
// (bench/ui/soak.mjs) judges it without one.
import { judgeSoak, runSoak } from "../../bench/ui/soak.mjs";
import { createReporter, testArguments } from "./harness.mjs";

const SUITE_SIZES = {
  cycles: 3,
  notesPerCycle: 6,
  graphTogglesPerCycle: 1,
  queriesPerCycle: 8,
  vaultNotes: 40,
  largeVaultNotes: 1500,
  longNoteLines: 3000,
};

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();
const result = await runSoak({
  bridgePath,
  distDir,
  uiDir,
  sizes: SUITE_SIZES,
});
console.log(`done ${JSON.stringify(result.done)} in ${result.seconds} s`);
for (const { name, ok, detail } of judgeSoak(result, { heapSlackMb: 2 })) {
  if (!ok) console.log(`  ${detail}`);
  report.check(name, ok, true);
}
report.summary();
