// The page around the viewer (missionkit-play.js): the command line from the address, the loading
// bar, the stored settings kept in the browser's IndexedDB, the canvas fitted to the window, the
// errors shown on the page, sound after the first input, and the on-screen controls of a touch screen.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const statusLine = document.getElementById('status');
  const progress = document.getElementById('progress');
  const errors = document.getElementById('errors');
  // Where the game's stored settings live: $XDG_DATA_HOME/missionkit/store.db, as on a desktop,
  // with $XDG_DATA_HOME an IndexedDB database of the page's own.
  const persist = '/persist';
  const storeFolder = persist + '/missionkit';

  // What the page tells its tests (and a curious player's console) about the session.
  const session = { looping: false, started: false, ended: false, status: null, frames: 0, out: [], err: [], errors: [], syncs: 0 };
  window.missionkit = session;

  function showError(text) {
    session.errors.push(text);
    errors.hidden = false;
    errors.textContent += (errors.textContent ? '\n' : '') + text;
  }

  // The viewer's command line, as `missionkit play` takes it: the demo, a scene or a scenario's steps
  // from the address, the stored settings kept unless a script plays (it starts from its own, as
  // --script does) or the address says otherwise.
  function commandLine() {
    const args = ['games/demo/game.json'];
    const script = params.get('script');
    if (script !== null) {
      const name = script.replace(/^scenarios\//, '').replace(/\.json$/, '');
      if (!/^[A-Za-z0-9_-]+$/.test(name))
        throw new Error(`?script=${script}: name a scenario of scenarios/ (letters, digits, _ and -)`);
      args.push('--script', `scenarios/${name}.json`);
    }
    const scene = params.get('scene');
    if (scene !== null) args.push('--scene', scene);
    const store = params.get('store') || (script === null ? 'user' : 'memory');
    if (store === 'user') args.push('--user-store');
    else if (store !== 'memory') throw new Error(`?store=${store}: "user" (kept in the browser) or "memory"`);
    if (params.has('trace')) args.push('--trace', '/out/trace.jsonl');
    params.getAll('shot').forEach((at, i) => args.push('--screenshot', at, `/out/shot-${i}.png`));
    if (params.has('frames')) args.push('--frames', params.get('frames'));
    if (params.has('unpaced')) args.push('--unpaced');
    if (params.has('overlay')) args.push('--overlay');
    return args;
  }

  // IndexedDB writes one sync as one transaction: a tab closed in the middle of it leaves the last
  // sync's files whole. A sync begins after every animation frame that changed a file of the store's
  // folder (SQLite has committed the frame's writes by then), one at a time. IDBFS copies only the
  // files whose times differ from those it holds, and two writes can fall in one millisecond: the
  // page tells changes by the files' bytes, and gives each changed file a time of its own first.
  let syncing = false, again = false, seen = new Map(), lastStamp = 0;
  function storeFiles() {
    const files = new Map();
    try {
      for (const n of FS.readdir(storeFolder)) {
        const path = `${storeFolder}/${n}`;
        if (n === '.' || n === '..' || !FS.isFile(FS.stat(path).mode)) continue;
        const bytes = FS.readFile(path);
        let h = 0x811c9dc5;  // FNV-1a
        for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 0x01000193);
        files.set(path, `${bytes.length}:${h >>> 0}`);
      }
    } catch (e) {
      // no folder yet: nothing stored
    }
    return files;
  }
  function changedFiles(now) {
    const changed = [];
    for (const [path, sig] of now) if (seen.get(path) !== sig) changed.push(path);
    for (const path of seen.keys()) if (!now.has(path)) changed.push(path);
    return changed;
  }
  session.storeKept = () => !syncing && !again && changedFiles(storeFiles()).length === 0;
  function syncStore() {
    if (syncing) { again = true; return; }
    const now = storeFiles();
    const changed = changedFiles(now);
    if (changed.length === 0) return;
    for (const path of changed) {
      if (!now.has(path)) continue;
      lastStamp = Math.max(Date.now(), lastStamp + 1);
      FS.utime(path, lastStamp, lastStamp);
    }
    seen = now;
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) showError(`The stored settings could not be kept in the browser: ${err}`);
      else session.syncs++;
      if (again) { again = false; syncStore(); }
    });
  }

  // The canvas keeps the shape SDL gave it (the game's screen) and fills the window along one side.
  function fit() {
    if (!canvas.width || !canvas.height) return;
    const aspect = canvas.width / canvas.height;
    const w = window.innerWidth, h = window.innerHeight;
    const width = Math.min(w, h * aspect);
    canvas.style.width = `${Math.floor(width)}px`;
    canvas.style.height = `${Math.floor(width / aspect)}px`;
  }
  window.addEventListener('resize', fit);

  // Browsers start sound only after the player's first touch or key.
  function resumeSound() {
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  for (const kind of ['keydown', 'pointerdown', 'touchstart'])
    window.addEventListener(kind, resumeSound, { capture: true, passive: true });

  const Module = {
    canvas,
    arguments: [],
    preRun: [() => {
      FS.mkdirTree('/app');
      FS.mkdirTree('/out');
      FS.mkdirTree(persist);
      FS.mount(IDBFS, {}, persist);
      FS.chdir('/app');
      ENV.XDG_DATA_HOME = persist;
      // Touches are the page's controls (below): SDL makes no mouse clicks of them.
      ENV.SDL_TOUCH_MOUSE_EVENTS = '0';
      addRunDependency('stored settings');
      FS.syncfs(true, (err) => {
        if (err) showError(`The stored settings could not be read from the browser: ${err}`);
        seen = storeFiles();
        removeRunDependency('stored settings');
      });
    }],
    print(text) {
      session.out.push(text);
      console.log(text);
    },
    printErr(text) {
      session.err.push(text);
      console.error(text);
      // The command line's errors, and a script's failed expectations.
      if (/^(error: |FAIL)/.test(text)) showError(text);
    },
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) progress.value = Number(m[1]) / Number(m[2]);
      if (text) statusLine.textContent = text.replace(/\s*\(.*\)$/, '');
    },
    monitorRunDependencies(left) {
      if (left === 0) statusLine.textContent = 'Starting...';
    },
    onAbort(what) {
      showError(`The game stopped: ${what}`);
    },
    postRun: [() => {
      // main has returned: the frame loop plays on, unless the session could not begin (the
      // error is on the page).
      if (!session.looping) {
        session.ended = true;
        statusLine.textContent = 'The game could not start.';
        progress.hidden = true;
      }
    }],
    sessionBegan() {
      session.looping = true;
    },
    // After each animation frame's game frames (apps/web/browser_loop.cpp).
    framesPlayed() {
      if (!session.started) {
        session.started = true;
        loading.hidden = true;
        fit();
        canvas.focus();
      }
      session.frames++;
      syncStore();
    },
    sessionEnded(status, message) {
      session.ended = true;
      session.status = status;
      syncStore();
      // The window is closed with the session: the page says so where the game was.
      statusLine.textContent = status === 0 ? 'The game has ended.' : 'The game has stopped.';
      progress.hidden = true;
      loading.hidden = false;
      if (status !== 0 && message) showError(`error: ${message}`);
    },
  };
  window.Module = Module;
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && session.started) syncStore();
  });

  try {
    Module.arguments = commandLine();
  } catch (e) {
    showError(e.message);
    Module.noInitialRun = true;
    session.ended = true;
    session.status = 2;
  }
  window.addEventListener('error', (e) => showError(e.message || String(e)));

  // The on-screen controls of a touch screen: a stick that walks, a drag over the game that looks
  // (a short touch taps the button under it), and the game's virtual buttons "Use" and "Fire".
  const touch = document.getElementById('touch');
  const stick = document.getElementById('stick');
  const knob = document.getElementById('knob');
  function call(name, ...args) {
    if (session.started && !session.ended && Module[name]) Module[name](...args);
  }
  function showTouch() { touch.hidden = false; }
  if (params.get('touch') === '1' || (window.matchMedia && matchMedia('(pointer: coarse)').matches)) showTouch();
  window.addEventListener('touchstart', showTouch, { capture: true, passive: true });

  function walk(e) {
    const r = stick.getBoundingClientRect();
    let x = (e.clientX - (r.left + r.width / 2)) / (r.width / 2);
    let y = (e.clientY - (r.top + r.height / 2)) / (r.height / 2);
    const l = Math.hypot(x, y);
    if (l > 1) { x /= l; y /= l; }
    knob.style.transform = `translate(${x * 100}%, ${y * 100}%)`;
    call('_mk_touch_walk', -y, x);
  }
  stick.addEventListener('pointerdown', (e) => { stick.setPointerCapture(e.pointerId); walk(e); e.preventDefault(); });
  stick.addEventListener('pointermove', (e) => { if (stick.hasPointerCapture(e.pointerId)) walk(e); });
  for (const kind of ['pointerup', 'pointercancel'])
    stick.addEventListener(kind, () => { knob.style.transform = ''; call('_mk_touch_walk', 0, 0); });

  [['use', 0], ['fire', 1]].forEach(([id, which]) => {
    const b = document.getElementById(id);
    b.addEventListener('pointerdown', (e) => {
      b.setPointerCapture(e.pointerId);
      b.classList.add('held');
      call('_mk_touch_button', which, 1);
      e.preventDefault();
    });
    for (const kind of ['pointerup', 'pointercancel'])
      b.addEventListener(kind, () => {
        if (!b.classList.contains('held')) return;
        b.classList.remove('held');
        call('_mk_touch_button', which, 0);
      });
  });

  // A finger on the game: a drag looks (as the mouse would, a pixel a pixel), a short still touch taps.
  const fingers = new Map();
  const kLookPerPixel = 1.5, kTapSlop = 8;
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') return;
    fingers.set(e.pointerId, { x: e.clientX, y: e.clientY, moved: 0 });
  });
  canvas.addEventListener('pointermove', (e) => {
    const f = fingers.get(e.pointerId);
    if (!f) return;
    const dx = e.clientX - f.x, dy = e.clientY - f.y;
    f.moved += Math.abs(dx) + Math.abs(dy);
    f.x = e.clientX;
    f.y = e.clientY;
    if (f.moved > kTapSlop) call('_mk_touch_look', dx * kLookPerPixel, dy * kLookPerPixel);
  });
  for (const kind of ['pointerup', 'pointercancel'])
    canvas.addEventListener(kind, (e) => {
      const f = fingers.get(e.pointerId);
      fingers.delete(e.pointerId);
      if (!f || f.moved > kTapSlop || kind === 'pointercancel') return;
      const r = canvas.getBoundingClientRect();
      call('_mk_touch_tap', (e.clientX - r.left) / r.width, (e.clientY - r.top) / r.height);
    });
})();
