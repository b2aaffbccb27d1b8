import { describe, expect, it } from "vitest";
import { StepCost } from "./stepCost";

const TARGET = 100;
const MAX = 128 * 1024;
const BYTES_PER_BLOCK = 80;

interface Truth {
  msPerByte: number;
  msPerHeld: number;
}

// Puts a document of `total` bytes in, batch after batch as the model sizes them, each step
// costing what `truth` says (times `noise(step)`); returns the steps.
function arrive(truth: Truth, total: number, noise: (step: number) => number = () => 1, firstGuess = 12 / 1024) {
  const model = new StepCost(TARGET, MAX, firstGuess);
  const steps: { held: number; bytes: number; ms: number }[] = [];
  let held = 500;
  for (let left = total; left > 0; ) {
    const bytes = Math.min(left, model.batchBytes(held));
    const ms = (truth.msPerHeld * held + truth.msPerByte * bytes) * noise(steps.length);
    model.record(held, bytes, ms);
    steps.push({ held, bytes, ms });
    held += Math.max(1, Math.round(bytes / BYTES_PER_BLOCK));
    left -= bytes;
  }
  return { model, steps };
}

describe("StepCost", () => {
  // Costs as measured in the window: a megabyte where the new blocks cost nearly everything, eight
  // where the pass over those already in reaches a fifth of a second, and one where it alone
  // passes the target early on.
  const cases: { name: string; truth: Truth; total: number }[] = [
    { name: "new blocks dominate", truth: { msPerByte: 2 / 1024, msPerHeld: 0.0005 }, total: 1_000_000 },
    { name: "pass grows past half the target", truth: { msPerByte: 1.5 / 1024, msPerHeld: 0.002 }, total: 8_000_000 },
    { name: "pass alone over the target", truth: { msPerByte: 1 / 1024, msPerHeld: 0.02 }, total: 2_000_000 },
  ];

  it.each(cases)("keeps every step near its bound once measured: $name", ({ truth, total }) => {
    const { steps, model } = arrive(truth, total);
    // A step takes the target, or twice the pass over the blocks already in when that pass alone
    // takes half the target or more; the first ones go by the first guess, which is high.
    for (const step of steps) {
      const pass = truth.msPerHeld * step.held;
      expect(step.bytes).toBeLessThanOrEqual(MAX);
      expect(step.ms).toBeLessThanOrEqual(Math.max(TARGET, 2 * pass) * 1.05);
    }
    expect(model.msPerHeld).toBeCloseTo(truth.msPerHeld, 6);
    expect(model.msPerByte).toBeCloseTo(truth.msPerByte, 6);
    // Not needlessly short either: batches fill their bound unless the text ran out or the
    // largest batch was reached.
    for (const step of steps.slice(8, -1)) {
      const pass = truth.msPerHeld * step.held;
      if (step.bytes < MAX) expect(step.ms).toBeGreaterThanOrEqual(Math.max(TARGET, 2 * pass) * 0.9);
    }
  });

  it("shrinks batches as the blocks already in cost more, and takes the fewest passes once they dominate", () => {
    const truth = { msPerByte: 1.5 / 1024, msPerHeld: 0.002 };
    const { steps } = arrive(truth, 8_000_000);
    const measured = steps.slice(8, -1);
    const early = measured.filter((s) => truth.msPerHeld * s.held < TARGET / 4);
    const middle = measured.filter((s) => Math.abs(truth.msPerHeld * s.held - TARGET / 2) < TARGET / 8);
    const late = measured.filter((s) => truth.msPerHeld * s.held > TARGET);
    expect(early.length && middle.length && late.length).toBeTruthy();
    const mean = (list: typeof measured) => list.reduce((sum, s) => sum + s.bytes, 0) / list.length;
    expect(mean(middle)).toBeLessThan(mean(early) * 0.75);
    // Past that the new bytes take as long as the pass: batches grow again with the document.
    expect(mean(late)).toBeGreaterThan(mean(middle));
    for (const step of late) expect(step.bytes * truth.msPerByte).toBeCloseTo(truth.msPerHeld * step.held, -1);
  });

  it("follows a step that took longer than measured at once, and recovers after it", () => {
    const truth = { msPerByte: 2 / 1024, msPerHeld: 0.0005 };
    // The engine's memory collection falls into step 12 and triples it.
    const { steps } = arrive(truth, 2_000_000, (step) => (step === 12 ? 3 : 1));
    expect(steps[12]!.ms).toBeGreaterThan(2.5 * TARGET);
    expect(steps[13]!.bytes).toBeLessThan(steps[12]!.bytes / 2);
    for (const step of steps.slice(13)) expect(step.ms).toBeLessThanOrEqual(TARGET * 1.05);
    // Batches are back to their bound within a few steps.
    const after = steps.slice(20, -1);
    expect(after.length).toBeGreaterThan(0);
    for (const step of after) expect(step.ms).toBeGreaterThanOrEqual(TARGET * 0.9);
  });

  it("keeps batches finite and positive on steps that tell the parts nothing apart", () => {
    const model = new StepCost(TARGET, MAX, 12 / 1024);
    // Steps in proportion, then steps whose noise puts everything on the blocks already in.
    for (let i = 1; i <= 4; i++) model.record(1000 * i, 10_000 * i, 20 * i);
    expect(model.batchBytes(5000)).toBeGreaterThan(0);
    expect(model.batchBytes(5000)).toBeLessThanOrEqual(MAX);
    for (let i = 0; i < 6; i++) model.record(6000 + i * 10, 20_000 + (i % 2) * 5000, 30 - (i % 2) * 10);
    const bytes = model.batchBytes(7000);
    expect(Number.isFinite(bytes)).toBe(true);
    expect(bytes).toBeGreaterThan(0);
    expect(bytes).toBeLessThanOrEqual(MAX);
    expect(model.msPerHeld).toBeGreaterThanOrEqual(0);
  });
});
