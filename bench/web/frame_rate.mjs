// Frames a second of the page in headless Chromium (SwiftShader's WebGL 2, no GPU) at 1280x720,
// for each of the demo's levels: at the game's pace, and as fast as they draw (?unpaced). Needs the
// browser build (scripts/web.sh builds it). Usage: node bench/web/frame_rate.mjs [FRAMES]
import { ended, launch, missing, open, serve } from '../../tests/web/harness.mjs';

const why = missing();
if (why) {
  console.error(`frame_rate: ${why}`);
  process.exit(2);
}
const frames = Number(process.argv[2] || 600);
const levels = ['defend', 'kill', 'missions', 'interactables', 'story'];
const server = await serve();
const browser = await launch();
try {
  for (const paced of [true, false]) {
    for (const scene of levels) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const page = await open(context, server.url, `scene=${scene}&store=memory&frames=${frames}${paced ? '' : '&unpaced'}`);
      const s = await ended(page, { timeout: 600000 });
      const line = s.out.find((l) => l.startsWith('play: frames')) || s.err.join(' | ');
      console.log(`${paced ? 'paced  ' : 'unpaced'} ${scene.padEnd(14)} ${line.replace(/^play: /, '')}`);
      await context.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}
