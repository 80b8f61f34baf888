// What the browser tests share: the page of build/web served on 127.0.0.1, and Debian's Chromium
// started headless through playwright-core (from build/web-tools, which scripts/web_setup.sh fills).
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const sourceDir = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const webDir = join(sourceDir, 'build', 'web');
const toolsDir = join(sourceDir, 'build', 'web-tools');

// What a test needs, or why it cannot run here (null when it can).
export function missing() {
  if (!existsSync(join(webDir, 'index.html')) || !existsSync(join(webDir, 'missionkit-play.wasm')))
    return 'no browser build in build/web (./scripts/web_setup.sh && cmake --preset web && cmake --build --preset web)';
  if (!existsSync(join(toolsDir, 'node_modules', 'playwright-core'))) return 'no playwright-core in build/web-tools (./scripts/web_setup.sh)';
  if (!chromiumPath()) return 'no chromium on PATH (./scripts/web_setup.sh installs Debian\'s)';
  return null;
}

export function chromiumPath() {
  if (process.env.MK_CHROMIUM) return process.env.MK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser']) if (dir && existsSync(join(dir, name))) return join(dir, name);
  return null;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

// The folder's files on 127.0.0.1 at a port the system picks; nothing outside the folder.
export async function serve(dir = webDir) {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = normalize(join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    const file = path.endsWith(sep) ? join(path, 'index.html') : path;
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

// Chromium headless with WebGL 2 on SwiftShader (no GPU here), and none of its calls home.
export async function launch() {
  const require = createRequire(join(toolsDir, 'package.json'));
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--disable-quic',
           '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=user-gesture-required'],
  });
}

// Opens the page with the address's query and waits until its session has begun (or ended).
export async function open(context, base, query = '', { timeout = 60000 } = {}) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  await page.goto(base + (query ? `?${query}` : ''));
  await page.waitForFunction(() => window.missionkit && (window.missionkit.started || window.missionkit.ended), null, { timeout });
  return page;
}

// Waits for the session to end; gives what the page holds of it.
export async function ended(page, { timeout = 120000 } = {}) {
  await page.waitForFunction(() => window.missionkit.ended, null, { timeout, polling: 200 });
  return page.evaluate(() => ({ ...window.missionkit }));
}

// A file the page's program wrote (its trace, a screenshot), as bytes.
export async function readOut(page, file) {
  const bytes = await page.evaluate((f) => Array.from(FS.readFile(f)), file);
  return Buffer.from(bytes);
}
