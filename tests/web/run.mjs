// ctest's entry to the browser tests: exits 77 (ctest's skip) when the browser build or its tools
// are not there, else runs the test files given with node's test runner.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { missing, sourceDir } from './harness.mjs';

const why = missing();
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}
const files = process.argv.slice(2).map((f) => join(sourceDir, 'tests', 'web', f));
const r = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...files], { stdio: 'inherit', cwd: sourceDir });
process.exit(r.status ?? 1);
