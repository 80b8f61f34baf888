// The page in a real browser (Debian's Chromium, headless): a scenario's trace and picture as the
// native viewer gives them, the on-screen controls of a touch screen, and the stored settings kept
// across a reload. Run by ctest (label "web") through run.mjs, which skips it when there is no
// browser build; the pictures are left in build/web-test/ to be looked at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { ended, launch, open, readOut, serve, sourceDir } from './harness.mjs';

const outDir = join(sourceDir, 'build', 'web-test');
const nativeViewer = process.env.MK_NATIVE_VIEWER || '';
let server, browser;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function desktop() {
  return browser.newContext({ viewport: { width: 1280, height: 720 } });
}

// A scenario played by the page, with its trace and screenshots as files.
async function playInPage(query) {
  const context = await desktop();
  try {
    const page = await open(context, server.url, query);
    const s = await ended(page, { timeout: 240000 });
    assert.equal(s.errors.length, 0, `the page showed errors: ${s.errors.join('; ')}`);
    return { session: s, page, context };
  } catch (e) {
    await context.close();
    throw e;
  }
}

// The same scenario in the native viewer under a virtual display (xvfb-run), or null without one.
function playNative(script, args) {
  if (!nativeViewer || !existsSync(nativeViewer)) return null;
  execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x720x24', nativeViewer, 'games/demo/game.json', '--script', script, ...args],
               { cwd: sourceDir, stdio: ['ignore', 'ignore', 'pipe'], timeout: 240000 });
  return true;
}

// Two traces alike: the same events in the same frames, each number equal or, where the two maths
// libraries may differ in a last digit, within 1e-4. Gives the first difference, or null.
function traceDifference(a, b) {
  const la = a.trim().split('\n'), lb = b.trim().split('\n');
  const close = (x, y, path) => {
    if (typeof x === 'number' && typeof y === 'number')
      return Math.abs(x - y) <= 1e-4 * Math.max(1, Math.abs(x)) ? null : `${path}: ${x} and ${y}`;
    if (typeof x !== typeof y || Array.isArray(x) !== Array.isArray(y) || (x === null) !== (y === null)) return `${path}: ${JSON.stringify(x)} and ${JSON.stringify(y)}`;
    if (x && typeof x === 'object') {
      const kx = Object.keys(x), ky = Object.keys(y);
      if (kx.join() !== ky.join()) return `${path}: keys ${kx} and ${ky}`;
      for (const k of kx) {
        const d = close(x[k], y[k], `${path}.${k}`);
        if (d) return d;
      }
      return null;
    }
    return x === y ? null : `${path}: ${JSON.stringify(x)} and ${JSON.stringify(y)}`;
  };
  for (let i = 0; i < Math.max(la.length, lb.length); ++i) {
    if (i >= la.length || i >= lb.length) return `line ${i + 1}: one trace ends (${la.length} and ${lb.length} lines)`;
    const d = close(JSON.parse(la[i]), JSON.parse(lb[i]), `line ${i + 1}`);
    if (d) return `${d}\n  page:   ${la[i]}\n  native: ${lb[i]}`;
  }
  return null;
}

for (const name of ['viewer_picture', 'defend']) {
  test(`${name}: the page's trace is the native viewer's`, async (t) => {
    const { session, page, context } = await playInPage(`script=${name}&trace=1&unpaced`);
    const trace = (await readOut(page, '/out/trace.jsonl')).toString();
    await context.close();
    assert.equal(session.status, 0, `the scenario failed in the page: ${session.err.slice(-5).join(' | ')}`);
    const nativeFile = join(outDir, `${name}.native.jsonl`);
    if (!playNative(`scenarios/${name}.json`, ['--trace', nativeFile])) return t.skip('no native viewer (MK_NATIVE_VIEWER)');
    writeFileSync(join(outDir, `${name}.page.jsonl`), trace);
    assert.equal(traceDifference(trace, readFileSync(nativeFile, 'utf8')), null);
  });
}

// The mean difference of two pictures of one size and the share of pixels far apart, in the browser.
async function pictureDifference(a, b) {
  const context = await desktop();
  const page = await context.newPage();
  try {
    return await page.evaluate(async ([pa, pb]) => {
      const load = async (b64) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return g.getImageData(0, 0, c.width, c.height);
      };
      const [x, y] = [await load(pa), await load(pb)];
      if (x.width !== y.width || x.height !== y.height) return { size: `${x.width}x${x.height} and ${y.width}x${y.height}` };
      let sum = 0, far = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        let d = 0;
        for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(x.data[i + k] - y.data[i + k]));
        sum += d;
        if (d > 48) ++far;
      }
      const n = x.data.length / 4;
      return { mean: sum / n, far: far / n };
    }, [a.toString('base64'), b.toString('base64')]);
  } finally {
    await context.close();
  }
}

test('a scripted frame looks as it does in the native viewer', async (t) => {
  const { page, context } = await playInPage('script=viewer_picture&shot=0.5');
  const shot = await readOut(page, '/out/shot-0.png');
  await context.close();
  writeFileSync(join(outDir, 'viewer_picture.page.png'), shot);
  const nativeFile = join(outDir, 'viewer_picture.native.png');
  if (!playNative('scenarios/viewer_picture.json', ['--screenshot', '0.5', nativeFile])) return t.skip('no native viewer (MK_NATIVE_VIEWER)');
  const d = await pictureDifference(shot, readFileSync(nativeFile));
  assert.equal(d.size, undefined, `the pictures differ in size: ${d.size}`);
  // Two rasterisers (SwiftShader, Mesa's llvmpipe) differ along edges, and nowhere else.
  assert.ok(d.mean < 1.5 && d.far < 0.005, `the pictures differ: mean ${d.mean.toFixed(3)}, far ${(100 * d.far).toFixed(3)} %`);
});

// The sounds the page's session played, from its trace.
async function soundsOf(page) {
  const trace = (await readOut(page, '/out/trace.jsonl')).toString().trim().split('\n').map((l) => JSON.parse(l));
  return trace.filter((e) => e.ev === 'sound').map((e) => e.clip);
}

test('on a touch screen the on-screen Use button is the game\'s "Use", as the E key is', async () => {
  // The player starts in front of the interactables level's front door: "Use" opens it.
  const query = 'scene=interactables&store=memory&trace=1&frames=90';
  const phone = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true, isMobile: false });
  const touched = await open(phone, server.url, query);
  assert.equal(await touched.isVisible('#use'), true, 'the touch controls are shown on a touch screen');
  await touched.tap('#use');
  await ended(touched);
  const byTouch = await soundsOf(touched);
  await phone.close();

  const keyboard = await desktop();
  const typed = await open(keyboard, server.url, query);
  assert.equal(await typed.isVisible('#use'), false, 'no touch controls without a touch screen');
  await typed.keyboard.press('e');
  await ended(typed);
  const byKey = await soundsOf(typed);
  await keyboard.close();

  assert.ok(byKey.includes('door_open.wav'), `E opened the door (sounds: ${byKey})`);
  assert.ok(byTouch.includes('door_open.wav'), `the Use button opened the door (sounds: ${byTouch})`);
});

// The stored keys of a store file, as SQLite reads them (python3's sqlite3).
function storedKeys(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'mk-web-store-'));
  try {
    const file = join(dir, 'store.db');
    writeFileSync(file, bytes);
    const py = `import sqlite3, sys, json
db = sqlite3.connect(sys.argv[1])
rows = {}
for (t,) in db.execute("select name from sqlite_master where type='table'"):
    cols = [c[1] for c in db.execute(f'pragma table_info("{t}")')]
    if len(cols) >= 2:
        rows.update({str(r[0]): r[1] for r in db.execute(f'select "{cols[0]}", "{cols[1]}" from "{t}"')})
print(json.dumps(rows))`;
    return JSON.parse(execFileSync('python3', ['-c', py, file]).toString());
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('the progress a level stored is there after a reload', async () => {
  const context = await desktop();
  try {
    // A scenario that finishes levels, on the stored settings the page keeps in the browser.
    const played = await open(context, server.url, 'script=levelflow&store=user&unpaced');
    const first = await ended(played, { timeout: 240000 });
    assert.equal(first.status, 0, `the scenario failed: ${first.err.slice(-5).join(' | ')}`);
    await played.waitForFunction(() => window.missionkit.syncs > 0 && window.missionkit.storeKept());
    const before = storedKeys(await readOut(played, '/persist/missionkit/store.db'));
    assert.ok(before.Level >= 2, `the scenario stored its progress: ${JSON.stringify(before)}`);

    // The page again, as a player opens it (the demo from its splash screen): the same keys, read
    // back from IndexedDB.
    await played.goto(server.url);
    await played.waitForFunction(() => window.missionkit && window.missionkit.started, null, { timeout: 60000 });
    const after = storedKeys(await readOut(played, '/persist/missionkit/store.db'));
    assert.deepEqual(after, before);
  } finally {
    await context.close();
  }
});

test("a player's clicks take the demo from its splash screen into its first level", async () => {
  const context = await desktop();
  try {
    const page = await open(context, server.url, 'store=memory&trace=1&frames=1200');
    // Pressed and let go as a hand does (a press and its release in one frame is not a click of
    // Dear ImGui's), each once the screen it is on has come up.
    const click = async (x, y, after) => {
      await page.waitForTimeout(after);
      await page.mouse.move(x, y, { steps: 3 });
      await page.waitForTimeout(60);
      await page.mouse.down();
      await page.waitForTimeout(80);
      await page.mouse.up();
    };
    await click(640, 405, 2000);  // the splash screen's Play
    await page.screenshot({ path: join(outDir, 'play-1-title.png') });
    await click(452, 384, 3500);  // the consent dialog's Accept
    await click(640, 293, 800);   // the title's Play
    await click(676, 284, 1500);  // the menu's Play
    await click(673, 160, 1500);  // the level "defend"
    await click(1090, 640, 1000); // its slides' Next, twice
    await click(1090, 640, 1000);
    await page.waitForTimeout(1500);
    await page.screenshot({ path: join(outDir, 'play-2-level.png') });
    await ended(page);
    const scenes = (await readOut(page, '/out/trace.jsonl')).toString().trim().split('\n').map((l) => JSON.parse(l))
      .filter((e) => e.ev === 'scene').map((e) => e.name);
    assert.deepEqual(scenes.slice(0, 1), ['intro']);
    assert.ok(scenes.includes('level0') && scenes.includes('defend'), `the scenes played: ${scenes}`);
  } finally {
    await context.close();
  }
});
