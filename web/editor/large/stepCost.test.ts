import { describe, expect, it } from "vitest";
import { StepCost } from "./stepCost";

const TARGET = 100;
const MAX = 128 * 1024;
const NEW_MS = 150;
const BYTES_PER_BLOCK = 80;

interface Truth {
  msPerByte: number;
  msPerHeld: number;
  /** What every step costs besides (a restyle and layout, say). */
  fixedMs?: number;
}

// What a step should take with the true parts: the target, or where the pass over the blocks
// already in takes half of it or more, that pass and new bytes as long, up to NEW_MS of them.
const bound = (truth: Truth, held: number) => {
  const pass = truth.msPerHeld * held;
  return Math.max(TARGET, pass + Math.min(pass, NEW_MS));
};

// Puts a document of `total` bytes in, batch after batch as the model sizes them, each step
// costing what `truth` says (times `noise(step)`); returns the steps.
function arrive(truth: Truth, total: number, noise: (step: number) => number = () => 1, firstGuess = 12 / 1024, minBytes = 1) {
  const model = new StepCost(TARGET, minBytes, MAX, NEW_MS, firstGuess);
  const steps: { held: number; bytes: number; ms: number }[] = [];
  let held = 500;
  for (let left = total; left > 0; ) {
    const bytes = Math.min(left, model.batchBytes(held));
    const ms = ((truth.fixedMs ?? 0) + truth.msPerHeld * held + truth.msPerByte * bytes) * noise(steps.length);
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
    // The first steps go by the first guess, which is high.
    for (const step of steps) {
      expect(step.bytes).toBeLessThanOrEqual(MAX);
      expect(step.ms).toBeLessThanOrEqual(bound(truth, step.held) * 1.05);
    }
    // The parts are told apart only roughly (a pass is taken as no more than two thirds of a step).
    expect(model.msPerHeld / truth.msPerHeld).toBeGreaterThan(0.7);
    expect(model.msPerHeld / truth.msPerHeld).toBeLessThan(1.05);
    // Not needlessly short either: batches fill their bound unless the text ran out or the
    // largest batch was reached.
    for (const step of steps.slice(8, -1)) {
      if (step.bytes < MAX) expect(step.ms).toBeGreaterThanOrEqual(bound(truth, step.held) * 0.85);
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
    for (const step of late) expect(step.bytes * truth.msPerByte).toBeCloseTo(Math.min(NEW_MS, truth.msPerHeld * step.held), -1);
  });

  it.each([
    { name: "a single long step", noise: (step: number) => (step === 12 ? 3 : 1), lasting: false },
    { name: "two long steps in a row", noise: (step: number) => (step === 12 || step === 13 ? 3 : 1), lasting: false },
    { name: "a lasting rise", noise: (step: number) => (step >= 12 ? 3 : 1), lasting: true },
  ])("keeps steps short past $name", ({ noise, lasting }) => {
    const truth = { msPerByte: 2 / 1024, msPerHeld: 0.0005 };
    const { steps } = arrive(truth, 3_000_000, noise);
    expect(steps[12]!.ms).toBeGreaterThan(2.5 * TARGET);
    if (lasting) {
      // The engine now takes three times as long (another program on the machine, say), which
      // looks much like a pass that grew: steps stay within what a dominating pass allows.
      const after = steps.slice(13, -1);
      for (const step of after) expect(step.ms).toBeLessThanOrEqual(2 * (TARGET + NEW_MS));
      const mean = after.reduce((sum, s) => sum + s.ms, 0) / after.length;
      expect(mean).toBeLessThanOrEqual(1.5 * (TARGET + NEW_MS));
    } else {
      // A collection falling into a step or two: the next batch is cut, and the ones after
      // that are back to their bound.
      const last = noise(13) > 1 ? 13 : 12;
      for (const step of steps.slice(last + 1, -1)) expect(step.ms).toBeLessThanOrEqual(bound(truth, step.held) * 1.05);
      for (const step of steps.slice(last + 2, -1)) expect(step.ms).toBeGreaterThanOrEqual(bound(truth, step.held) * 0.85);
    }
  });

  it("holds batches at the smallest allowed where every step costs the same besides", () => {
    // A fixed cost per step that the parts cannot hold: taken for a cost per byte, it would shrink
    // batches, which leaves it as it is, down to a piece per step.
    const truth = { msPerByte: 0.5 / 1024, msPerHeld: 0, fixedMs: 90 };
    const minBytes = 32 * 1024;
    const { steps } = arrive(truth, 2_000_000, () => 1, 2 / 1024, minBytes);
    for (const step of steps.slice(0, -1)) expect(step.bytes).toBeGreaterThanOrEqual(minBytes);
    expect(steps.length).toBeLessThanOrEqual(2_000_000 / minBytes + 1);
  });

  it("keeps batches finite and positive on steps that tell the parts nothing apart", () => {
    const model = new StepCost(TARGET, 1, MAX, NEW_MS, 12 / 1024);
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
