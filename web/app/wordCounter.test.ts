import { expect, it, vi } from "vitest";
import { workerCounter, type CountWorker } from "./wordCounter";

/** A worker whose answers the test gives, in order. */
function fakeWorker() {
  const posted: string[] = [];
  const worker: CountWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (text) => void posted.push(text),
    terminate: vi.fn(),
  };
  return {
    worker,
    posted,
    answer: (words: number) => worker.onmessage!({ data: words } as MessageEvent<number>),
    fail: () => worker.onerror!(new Event("error")),
  };
}

it("counts one text at a time, and only the newest of those asked for meanwhile", async () => {
  const fake = fakeWorker();
  const count = workerCounter(() => fake.worker);
  const first = count("one");
  const second = count("one two");
  const third = count("one two three");
  // Only the first went to the worker; the second was replaced before its turn.
  expect(fake.posted).toEqual(["one"]);
  expect(await second).toBeNull();
  fake.answer(1);
  expect(await first).toBe(1);
  expect(fake.posted).toEqual(["one", "one two three"]);
  fake.answer(3);
  expect(await third).toBe(3);
});

it.each([
  ["no worker can start", () => null],
  ["the worker cannot be made", () => {
    throw new Error("forbidden by the page's policy");
  }],
])("counts on the page when %s", async (_name, start) => {
  const count = workerCounter(start, (text) => text.length);
  expect(await count("four")).toBe(4);
  expect(await count("seven..")).toBe(7);
});

it("counts on the page what a failed worker was counting, and what comes after", async () => {
  const fake = fakeWorker();
  const count = workerCounter(() => fake.worker, (text) => text.length);
  const first = count("abc");
  const second = count("abcde");
  fake.fail();
  expect(await first).toBe(3);
  expect(await second).toBe(5);
  expect(fake.worker.terminate).toHaveBeenCalled();
  expect(await count("ab")).toBe(2);
  expect(fake.posted).toEqual(["abc"]);
});
