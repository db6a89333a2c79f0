// Smoke test of the browser build in headless Chromium, as a player would go: the page loads with WebGL2,
// the consent is accepted, the game scene opens, a block is placed on the first creation, play starts;
// no page error, pictures that are not flat, sound started by the first click, the consent kept across a
// reload. The same visit is then played by the game's own script (assets/scripts/smoke.txt) at a fixed
// frame time. With the native game at hand (BRICKMOOR_NATIVE), the start screen, the game scene's first
// screen and the scripted visit's editor and play pictures are compared with its pictures; with the
// native workshop server (BRICKMOOR_WORKSHOP), the workshop screen lists what was published there,
// fetched across origins.
// Prints the figures: wasm size gzipped, time to the first frame, frames per second in the editor (the
// native game's beside them).
//
//   node tests/web/smoke.mjs [build-web folder]
import { execFileSync, spawn } from 'node:child_process';
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { GamePage, launch, serve } from './page.mjs';

const kWidth = 640, kHeight = 360;
const dir = path.resolve(process.argv[2] || path.join(import.meta.dirname, '../../build-web'));
const shots = process.env.BRICKMOOR_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'brickmoor-web-'));
let passed = 0, failed = 0;

function check(what, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  return ok;
}

// Statistics of a picture, worked out in the page from its pixels.
async function pictureStats(page, file, region = null) {
  const url = 'data:image/' + (file.endsWith('.png') ? 'png' : 'jpeg') + ';base64,' +
              fs.readFileSync(file).toString('base64');
  return page.evaluate(async (url, region) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const r = region || { x: 0, y: 0, w: img.width, h: img.height };
    const d = ctx.getImageData(r.x, r.y, r.w, r.h).data;
    const colours = new Set();
    let sum = 0, sq = 0;
    for (let i = 0; i < d.length; i += 4) {
      const l = 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
      sum += l;
      sq += l * l;
      colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
    }
    const n = d.length / 4, mean = sum / n;
    return { mean, deviation: Math.sqrt(Math.max(0, sq / n - mean * mean)), colours: colours.size };
  }, url, region);
}

// How two pictures of one size differ: the mean difference per channel and the share of pixels off by
// more than 24 in some channel.
async function pictureDifference(page, a, b) {
  const load = (f) => 'data:image/' + (f.endsWith('.png') ? 'png' : 'jpeg') + ';base64,' +
                      fs.readFileSync(f).toString('base64');
  return page.evaluate(async (ua, ub) => {
    const pixels = async (u) => {
      const img = new Image();
      img.src = u;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      c.getContext('2d').drawImage(img, 0, 0);
      return { w: img.width, h: img.height, d: c.getContext('2d').getImageData(0, 0, img.width, img.height).data };
    };
    const [pa, pb] = [await pixels(ua), await pixels(ub)];
    if (pa.w !== pb.w || pa.h !== pb.h) return { sizes: `${pa.w}x${pa.h} vs ${pb.w}x${pb.h}` };
    let sum = 0, off = 0;
    for (let i = 0; i < pa.d.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) {
        const e = Math.abs(pa.d[i + k] - pb.d[i + k]);
        sum += e;
        worst = Math.max(worst, e);
      }
      if (worst > 24) off++;
    }
    const n = pa.d.length / 4;
    return { mean: sum / (3 * n), off: off / n };
  }, load(a), load(b));
}

// Same pictures up to the two renderers' rounding (SwiftShader's WebGL2 and the native GL): measured
// at a mean of 0.9–1.8 and 0.04 % of pixels off (the scripted editor and play pictures: 1.4–1.5 and
// 0.02–0.04 %); a missing text or block is far more (the editor without its block: 2 % off).
function matches(d) { return d.mean !== undefined && d.mean < 3 && d.off < 0.005; }

function notFlat(stats) { return stats.deviation > 8 && stats.colours > 20; }

async function shot(page, name) {
  const file = path.join(shots, name + '.png');
  await page.screenshot({ path: file });
  return file;
}

// The editor's frame rate: animation frames the game drew in `ms`.
async function framesPerSecond(page, ms) {
  return page.evaluate((ms) => new Promise((done) => {
    let frames = 0;
    const t0 = performance.now();
    const step = () => {
      frames++;
      if (performance.now() - t0 < ms) requestAnimationFrame(step);
      else done(frames * 1000 / (performance.now() - t0));
    };
    requestAnimationFrame(step);
  }), ms);
}

function nativePicture(scene) {
  const exe = process.env.BRICKMOOR_NATIVE;
  if (!exe || !fs.existsSync(exe)) return null;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brickmoor-native-'));
  const file = path.join(shots, `native-${scene}.jpg`);
  const t0 = process.hrtime.bigint();
  execFileSync(exe, ['--headless', '--scene', scene, '--size', `${kWidth}x${kHeight}`, '--data-dir', data,
                     '--screenshot', file],
               { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', ALSOFT_DRIVERS: 'null' },
                 stdio: 'ignore' });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  fs.rmSync(data, { recursive: true, force: true });
  return { file, ms };
}

// The scripted visit in the native game, headless at the same size: its pictures and the editor's frames
// per second (each frame drawn off-screen).
function nativeScripted(script) {
  const exe = process.env.BRICKMOOR_NATIVE;
  if (!exe || !fs.existsSync(exe)) return null;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brickmoor-native-'));
  const pictures = path.join(shots, 'native-' + script);
  const out = execFileSync(exe, ['--headless', '--script', script, '--size', `${kWidth}x${kHeight}`, '--data-dir', data,
                                 '--pictures', pictures],
                           { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', ALSOFT_DRIVERS: 'null' },
                             stdio: ['ignore', 'pipe', 'ignore'], encoding: 'utf8' });
  fs.rmSync(data, { recursive: true, force: true });
  const fps = out.match(/measure editor: ([\d.]+) frames per second/);
  return { picture: (name) => path.join(pictures, name + '.jpg'), editorFps: fps ? Number(fps[1]) : undefined };
}

// The native workshop server on a free port and a fresh SQLite file, allowing the page's origin.
async function startWorkshop(pageOrigin) {
  const exe = process.env.BRICKMOOR_WORKSHOP;
  if (!exe || !fs.existsSync(exe)) return null;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'brickmoor-workshop-'));
  const child = spawn(exe, ['--port', '0', '--database', path.join(data, 'workshop.sqlite'), '--rate', '0',
                            '--allow-origin', pageOrigin], { stdio: ['ignore', 'ignore', 'pipe'] });
  const stop = () => { child.kill(); fs.rmSync(data, { recursive: true, force: true }); };
  const url = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error('the workshop server did not start: ' + seen)), 15000);
    child.stderr.on('data', (chunk) => {
      seen += chunk;
      const m = seen.match(/"listening":"([^"]+)"/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the workshop server stopped (${code}): ${seen}`)); });
  }).catch((e) => { stop(); throw e; });
  return { url, stop };
}

function put(url, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method: 'PUT', headers }, (res) => { res.resume(); resolve(res.statusCode); });
    req.on('error', reject);
    req.end(body);
  });
}

// A construction another player published an hour ago: its record and its picture (the list shows no
// more). Its date is packed as the game packs it: 100 ns ticks from year 1, local kind.
async function seedWorkshop(workshop, name, picture) {
  const id = Array.from({ length: 20 }, () => 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'[Math.floor(Math.random() * 52)]).join('');
  const ticks = BigInt(Date.now() - 3600e3) * 10000n + 621355968000000000n;
  const packed = BigInt.asIntN(64, (ticks & ((1n << 62n) - 1n)) | (1n << 63n));
  const key = { 'X-Publish-Key': 'smoke-test-publisher-key' };
  const record = `{"name":${JSON.stringify(name)},"date_creation":${packed},"creator_name":"Smoke","rating":1,"creation_id":""}`;
  const base = `${workshop.url}/v1/files/datas/${id}/${id}`;
  const status = [await put(`${workshop.url}/v1/db/constructions_users/${id}`, { ...key, 'Content-Type': 'application/json' }, record)];
  if (picture) status.push(await put(base + '.jpg', { ...key, 'Content-Type': 'image/jpeg' }, fs.readFileSync(picture)));
  return status;
}

async function main() {
  for (const f of ['index.html', 'brickmoor.js', 'brickmoor.wasm', 'brickmoor.data'])
    if (!fs.existsSync(path.join(dir, f))) throw new Error(`${dir} has no ${f}: run scripts/build-web first`);
  const wasm = fs.readFileSync(path.join(dir, 'brickmoor.wasm'));
  const figures = {
    wasm_mb: wasm.length / 1e6, wasm_gzip_mb: zlib.gzipSync(wasm, { level: 9 }).length / 1e6,
    data_mb: fs.statSync(path.join(dir, 'brickmoor.data')).size / 1e6,
  };

  const server = await serve(dir);
  let url = `http://127.0.0.1:${server.address().port}/`;
  const workshop = await startWorkshop(`http://127.0.0.1:${server.address().port}`);
  if (workshop) url += '?workshop=' + encodeURIComponent(workshop.url);
  const browser = await launch(kWidth, kHeight);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: kWidth, height: kHeight, hasTouch: true });
    const g = new GamePage(page);

    // Start screen.
    await page.goto('about:blank');
    check('the browser has WebGL2',
          await page.evaluate(() => !!document.createElement('canvas').getContext('webgl2')));
    figures.first_frame_ms = await g.open(url);
    check('the loading bar is gone once the game draws',
          await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display === 'none'));
    await g.frames(20);
    check('the consent is asked on the first visit', await g.shown('lobby/Policy'));
    const start = await shot(page, 'start');
    const startStats = await pictureStats(page, start);
    check('the start screen is a picture, not a flat colour', notFlat(startStats), JSON.stringify(startStats));
    const canvasSize = await page.evaluate(() => [document.getElementById('canvas').width,
                                                  document.getElementById('canvas').height]);
    check('the canvas fills the window', canvasSize[0] === kWidth && canvasSize[1] === kHeight, canvasSize.join('x'));

    const native = nativePicture('start');
    if (native) {
      figures.native_start_screenshot_ms = native.ms;
      const d = await pictureDifference(page, start, native.file);
      check('the start screen matches the native build\'s', matches(d),
            JSON.stringify(d));
    } else {
      console.log('skip the comparison with the native build (BRICKMOOR_NATIVE names no executable)');
    }

    // Consent, then the game scene; the click also starts the sound, which the page held until then.
    // Headless Chromium lets sound run at once; the game's audio is held here as a phone's browser holds
    // it until the player touches the page.
    const audioBefore = await page.evaluate(async () => {
      await Promise.all(window.brickmoor.audioContexts.map((c) => c.suspend()));
      return window.brickmoor.audioState();
    });
    check('the game made its audio context', audioBefore.length > 0 && !audioBefore.includes('running'),
          JSON.stringify(audioBefore));
    await g.press('lobby/Policy/frame/accept');
    await g.until('the main menu', () => g.shown('lobby/main/play'));
    check('sound runs after the first click',
          (await page.evaluate(() => window.brickmoor.audioState())).includes('running'),
          JSON.stringify(await page.evaluate(() => window.brickmoor.audioState())));
    await g.press('lobby/main/play');
    await g.until('the game scene', () => g.shown('constructor/creations'));
    await g.frames(10);
    const nativeGame = nativePicture('game');
    if (nativeGame) {
      const d = await pictureDifference(page, await shot(page, 'game'), nativeGame.file);
      check('the game scene matches the native build\'s', matches(d),
            JSON.stringify(d));
    }

    // A block on top of the first creation's root block, placed as a player does.
    await g.press('constructor/creations/creation_button_template');
    await g.until('the building mode', () => g.shown('constructor/constructor/building'));
    await g.frames(120);  // the camera glides to the creation
    const root = await g.position('creation/root_cube');
    const top = await g.position('creation/root_cube/anhor_py');
    check('the first creation has its root block', root && top);
    const face = root.map((v, i) => v + (top[i] - v) * 0.52);
    const above = [root[0], root[1] + 1, root[2]];
    const spot = await g.worldPoint(above);
    const before = await shot(page, 'editor-before');
    await g.click(await g.worldPoint(face));
    await g.until('the preview', () => g.shown('constructor/constructor/preview_modifier'));
    await g.press('constructor/constructor/preview_modifier/tools/create');
    await g.frames(10);
    const placed = await g.position('creation/cube');
    check('the block stands on top of the root block',
          placed && placed.every((v, i) => Math.abs(v - above[i]) < 1e-3), JSON.stringify(placed));
    const editor = await shot(page, 'editor');
    const region = { x: Math.round(spot.x) - 12, y: Math.round(spot.y) - 12, w: 24, h: 24 };
    const [was, now] = [await pictureStats(page, before, region), await pictureStats(page, editor, region)];
    check('the new block shows where it was placed', Math.abs(was.mean - now.mean) > 4 || now.colours !== was.colours,
          `${was.mean.toFixed(1)} -> ${now.mean.toFixed(1)}`);
    check('the editor is a picture, not a flat colour', notFlat(await pictureStats(page, editor)));
    figures.editor_fps = await framesPerSecond(page, 3000);

    // The workshop, on a server of another origin that allows this page: its list shows what another
    // player published there.
    if (workshop) {
      const seeded = await seedWorkshop(workshop, 'Smoke Tank', native && native.file);
      check('a construction is published on the local workshop', seeded.every((s) => s === 201), JSON.stringify(seeded));
      await g.press('constructor/constructor/building/workshop');
      await g.until('the workshop list', async () => !(await g.shown('database/wait_shade')) &&
                                                     (await g.shown('database/list')) ||
                                                     (await g.shown('database/connection_error')));
      await g.frames(10);
      const row = 'database/list/window_frame/scroll/list/workshop_creation_load_button';
      check('the workshop screen lists the construction published there',
            await g.shown('database/list') && (await g.text(row + '/name')) === 'Smoke Tank',
            JSON.stringify({ error: await g.shown('database/connection_error'), name: await g.text(row + '/name') }));
      await shot(page, 'workshop');
      await g.press('database/list/window_frame/close');
      await g.until('the building mode again', () => g.shown('constructor/constructor/building'));
    } else {
      console.log('skip the workshop (BRICKMOOR_WORKSHOP names no workshop server)');
    }

    // Play.
    await g.press('constructor/constructor/building/play');
    await g.until('the play panel', () => g.shown('constructor/controls/leave'));
    await g.frames(60);
    const play = await shot(page, 'play');
    check('play mode is a picture, not a flat colour', notFlat(await pictureStats(page, play)));

    // The canvas follows the window's size, and the game lays out for it.
    await page.setViewport({ width: 800, height: 450, hasTouch: true });
    await g.frames(20);
    const resized = await page.evaluate(() => [document.getElementById('canvas').width,
                                               document.getElementById('canvas').height]);
    const leave = await g.uiPoint('constructor/controls/leave');
    check('the canvas follows the window to 800x450', resized[0] === 800 && resized[1] === 450, resized.join('x'));
    check('the interface lays out for the new size', leave && leave.x > 640 && leave.x < 800, JSON.stringify(leave));
    await page.setViewport({ width: kWidth, height: kHeight, hasTouch: true });
    await g.frames(10);

    // The consent was saved in the data folder on IndexedDB: a reload goes straight to the menu.
    await page.waitForFunction(() => window.brickmoor.flushes > 0, { timeout: 20000 });
    await page.reload();
    await page.waitForFunction(() => window.brickmoor && window.brickmoor.firstFrameMs !== null, { timeout: 90000 });
    await g.frames(20);
    const saves = await page.evaluate(() => {
      const FS = Module.FS, found = [];
      const walk = (d) => {
        for (const n of FS.readdir(d)) {
          if (n === '.' || n === '..') continue;
          const p = d + '/' + n;
          if (FS.isDir(FS.stat(p).mode)) walk(p);
          else found.push({ path: p, head: Array.from(FS.readFile(p).subarray(0, 2)) });
        }
      };
      if (FS.analyzePath('/data/saves').exists) walk('/data/saves');
      return found;
    });
    // The play action saved the construction (autosave is on at first): its record and its picture are
    // back after the reload, the record starting as the stream format does.
    const record = saves.find((f) => f.path.endsWith('.qm2'));
    check('the construction saved before the reload is still there',
          record && record.head[0] === 0 && record.head[1] === 1 && saves.some((f) => f.path.endsWith('.jpg')),
          JSON.stringify(saves.map((f) => f.path)));
    check('after a reload the consent is not asked again', !(await g.shown('lobby/Policy')) &&
          (await g.shown('lobby/main/play')));

    // A finger works the page too: a tap on the menu's play opens the game scene.
    await g.tap(await g.uiPoint('lobby/main/play'));
    check('a tap opens the game scene',
          await g.until('the game scene after a tap', () => g.shown('constructor/creations')).then(() => true, () => false));

    // A broken settings file in the next visit: the game still starts, asks the consent again, and keeps
    // the broken file aside rather than losing it.
    await page.evaluate(() => new Promise((done, fail) => {
      Module.FS.writeFile('/data/settings.json', '{"Policy": {"i": 1}, broken');
      Module.FS.syncfs(false, (err) => (err ? fail(err) : done()));
    }));
    await page.reload();
    await page.waitForFunction(() => window.brickmoor && window.brickmoor.firstFrameMs !== null, { timeout: 90000 });
    await g.frames(20);
    const kept = await page.evaluate(() => Module.FS.readdir('/data').filter((n) => n.startsWith('settings.json.broken')));
    check('a broken settings file: the game starts and asks the consent again', await g.shown('lobby/Policy'));
    check('the broken settings file is kept aside', kept.length === 1, JSON.stringify(kept));

    // The scripted visit: the game plays it by itself at a fixed frame time, holding at each picture until
    // it is taken, so the browser and the native game draw the same frames.
    const nativeVisit = nativeScripted('smoke');
    const scripted = new URL(url);
    scripted.searchParams.set('script', 'smoke');
    await g.open(scripted.href);
    for (const name of ['editor', 'play']) {
      await page.waitForFunction((n) => window.brickmoor.script.picture === n || window.brickmoor.script.done,
                                 { timeout: 180000 }, name);
      const at = await page.evaluate(() => window.brickmoor.script);
      if (!check(`the scripted visit reaches its ${name} picture`, at.picture === name,
                 at.done ? JSON.stringify(at.done) : '')) break;
      const file = await shot(page, 'scripted-' + name);
      if (name === 'editor') {
        const placed = await g.position('creation/cube');
        check('the scripted block stands on top of the root block', placed &&
              placed.every((v, i) => Math.abs(v - above[i]) < 1e-3), JSON.stringify(placed));
      }
      check(`the scripted ${name} picture is not a flat colour`, notFlat(await pictureStats(page, file)));
      if (nativeVisit) {
        const d = await pictureDifference(page, file, nativeVisit.picture(name));
        check(`the ${name} picture matches the native build's`, matches(d), JSON.stringify(d));
      }
      await page.evaluate(() => {
        window.brickmoor.script.picture = null;
        Module.ccall('brickmoor_script_resume', null, [], []);
      });
    }
    await page.waitForFunction(() => window.brickmoor.script.done, { timeout: 60000 });
    const ended = await page.evaluate(() => window.brickmoor.script);
    check('the scripted visit ends well', ended.done.ok, JSON.stringify(ended.done));
    if (ended.measured.editor) figures.scripted_editor_fps = ended.measured.editor;
    if (nativeVisit && nativeVisit.editorFps !== undefined) figures.native_editor_fps = nativeVisit.editorFps;
    // It played in a data folder of its own: the player's consent is still unanswered.
    await g.open(url);
    await g.frames(20);
    check('the scripted visit left the player\'s data alone', await g.shown('lobby/Policy'));

    check('no page error', g.errors.length === 0, g.errors.join(' | '));
  } finally {
    await browser.close();
    server.close();
    if (workshop) workshop.stop();
  }
  console.log('figures: ' + Object.entries(figures).map(([k, v]) => `${k}=${v.toFixed(2)}`).join(' '));
  console.log(`pictures in ${shots}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((e) => {
  console.log(`FAIL ${e.stack || e}`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exitCode = 1;
});
