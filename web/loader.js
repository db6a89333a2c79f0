// The page's side of the game: the loading bar, the data folder on IndexedDB, sound on the first tap and
// what the smoke test reads (window.brickmoor).
'use strict';
(function () {
  const loading = document.getElementById('loading');
  const statusText = document.getElementById('status');
  const bar = document.querySelector('#bar > div');
  const state = window.brickmoor = { started: performance.now(), firstFrameMs: null, errors: [], flushes: 0,
                                     log: [] };

  // Browsers start audio suspended until the player touches the page: every audio context the game makes
  // is resumed on the first tap, click or key.
  const contexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    const Tracked = function (...args) {
      const ctx = new NativeAudioContext(...args);
      contexts.push(ctx);
      return ctx;
    };
    Tracked.prototype = NativeAudioContext.prototype;
    window.AudioContext = window.webkitAudioContext = Tracked;
  }
  const resumeAudio = () => contexts.forEach((c) => { if (c.state === 'suspended') c.resume(); });
  for (const type of ['pointerdown', 'touchstart', 'keydown'])
    window.addEventListener(type, resumeAudio, { capture: true });
  state.audioContexts = contexts;
  state.audioState = () => contexts.map((c) => c.state);

  function fail(text) {
    state.errors.push(text);
    statusText.textContent = text;
    loading.classList.add('failed');
    loading.style.display = 'flex';
  }

  // The data folder is IndexedDB's copy, loaded before the game's main starts.
  function mountData() {
    const FS = Module.FS;
    FS.mkdir('/data');
    FS.mount(FS.filesystems.IDBFS, {}, '/data');
    Module.addRunDependency('data-folder');
    FS.syncfs(true, (err) => {
      if (err) console.error('brickmoor: loading the data folder from IndexedDB failed: ' + err);
      Module.removeRunDependency('data-folder');
    });
  }

  // The page's address names the workshop to use (index.html?workshop=https://workshop.example.org); the
  // game checks the address itself.
  const args = [];
  const query = new URLSearchParams(location.search);
  const workshop = query.get('workshop');
  if (workshop) args.push('--workshop', workshop);
  // A scripted run (index.html?script=smoke) plays one of the game's own scripts in a data folder of
  // its own; the game checks the name. The smoke test reads its pictures, figures and end here.
  const script = query.get('script');
  if (script) args.push('--script', script);
  state.script = { picture: null, measured: {}, done: null };

  window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: args,
    preRun: [mountData],
    print: (text) => { state.log.push(text); console.log(text); },
    printErr: (text) => { state.log.push(text); console.warn(text); },
    setStatus: (text) => {
      const m = text.match(/\((\d+(?:\.\d+)?)\/(\d+)\)/);
      if (m) bar.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
      if (text) statusText.textContent = text.replace(/\s*\(.*\)$/, '') || statusText.textContent;
    },
    onFirstFrame: () => {
      state.firstFrameMs = performance.now() - state.started;
      loading.style.display = 'none';
      document.getElementById('canvas').focus();
    },
    onStartFailed: (text) => fail('The game cannot start: ' + text),
    onDataFlushed: (ok) => { if (ok) state.flushes++; },
    onScriptPicture: (name) => { state.script.picture = name; },
    onScriptMeasured: (name, fps) => { state.script.measured[name] = fps; },
    onScriptDone: (ok, error) => { state.script.done = { ok: !!ok, error }; },
    onAbort: (what) => fail('The game stopped: ' + what),
  };
  window.addEventListener('error', (e) => state.errors.push(String(e.message || e)));
})();
