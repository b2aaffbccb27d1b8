// Sums every layer's results into the closing line and sets the exit code.
import { readFileSync, existsSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0, failed = 0, skipped = 0;
const layers = [];

const ctest = join(dir, "ctest.xml");
if (existsSync(ctest)) {
  const xml = readFileSync(ctest, "utf8");
  let p = 0, f = 0, s = 0;
  for (const m of xml.matchAll(/<testcase\b[^>]*\bstatus="(\w+)"/g)) {
    if (m[1] === "run") p++;
    else if (m[1] === "notrun" || m[1] === "disabled") s++;
    else f++;
  }
  layers.push(["host units", p, f, s]);
} else {
  layers.push(["host units", 0, 1, 0]);
}

// The type check counts as one test: the whole front end and its tests compile or they don't.
const typecheck = join(dir, "typecheck.txt");
const typed = existsSync(typecheck) && readFileSync(typecheck, "utf8").trim() === "pass";
layers.push(["type check", typed ? 1 : 0, typed ? 0 : 1, 0]);

for (const name of ["unit", "browser", "desktop"]) {
  const file = join(dir, `${name}.json`);
  if (!existsSync(file)) {
    layers.push([name, 0, 1, 0]);
    continue;
  }
  const r = JSON.parse(readFileSync(file, "utf8"));
  // A file that failed to load counts as one failure even when it ran no test.
  const suiteErrors = (r.testResults ?? []).filter(
    (t) => t.status === "failed" && (t.assertionResults ?? []).length === 0,
  ).length;
  layers.push([name, r.numPassedTests, r.numFailedTests + suiteErrors, r.numPendingTests + r.numTodoTests]);
}

for (const [name, p, f, s] of layers) {
  console.log(`  ${name}: ${p} passed, ${f} failed, ${s} skipped`);
  passed += p; failed += f; skipped += s;
}
console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
