// The browser build served from a folder and driven in Debian's headless Chromium: real pointer events
// on the canvas, at places the game names through its probe (src/platform/web/web_probe.cpp).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.data': 'application/octet-stream' };

export function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(dir + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' }).end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export async function launch(width, height) {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                `--window-size=${width},${height}`, '--autoplay-policy=user-gesture-required'];
  // Chromium's sandbox cannot start as root; only then is it turned off.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

export class GamePage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    this.log = [];
    page.on('pageerror', (e) => this.errors.push(e.message));
    page.on('console', (m) => {
      this.log.push(m.text());
      if (m.type() === 'error' && !/favicon|Failed to load resource/.test(m.text())) this.errors.push(m.text());
    });
  }

  async open(url, timeout = 90000) {
    await this.page.goto(url);
    await this.page.waitForFunction(() => window.brickmoor && window.brickmoor.firstFrameMs !== null, { timeout });
    return this.page.evaluate(() => window.brickmoor.firstFrameMs);
  }

  async frames(n) {
    await this.page.evaluate((n) => new Promise((done) => {
      const step = () => (n-- <= 0 ? done() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    }), n);
  }

  async shown(path) {
    return (await this.page.evaluate((p) => Module.ccall('brickmoor_shown', 'number', ['string'], [p]), path)) === 1;
  }

  // A game screen point (y upward, canvas pixels) as a page point.
  async toPage(answer) {
    if (!answer) return null;
    const [x, y] = answer.split(' ').map(Number);
    return this.page.evaluate((x, y) => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { x: r.left + x * r.width / c.width, y: r.top + (c.height - y) * r.height / c.height };
    }, x, y);
  }

  async text(path) {
    return this.page.evaluate((p) => Module.ccall('brickmoor_text', 'string', ['string'], [p]), path);
  }

  async uiPoint(path) {
    return this.toPage(await this.page.evaluate((p) => Module.ccall('brickmoor_ui_centre', 'string', ['string'], [p]), path));
  }

  async worldPoint([x, y, z]) {
    return this.toPage(await this.page.evaluate((x, y, z) =>
      Module.ccall('brickmoor_world_to_screen', 'string', ['number', 'number', 'number'], [x, y, z]), x, y, z));
  }

  async position(path) {
    const a = await this.page.evaluate((p) => Module.ccall('brickmoor_position', 'string', ['string'], [p]), path);
    return a ? a.split(' ').map(Number) : null;
  }

  async click(point) {
    await this.page.mouse.move(point.x, point.y);
    await this.frames(2);
    await this.page.mouse.down();
    await this.frames(2);
    await this.page.mouse.up();
    await this.frames(4);
  }

  // A finger's tap, as a phone's browser sends it.
  async tap(point) {
    await this.page.touchscreen.touchStart(point.x, point.y);
    await this.frames(3);
    await this.page.touchscreen.touchEnd();
    await this.frames(4);
  }

  // Clicks the element at `path`; throws when it is not shown.
  async press(path) {
    const p = await this.uiPoint(path);
    if (!p) throw new Error(`${path} is not on the screen`);
    await this.click(p);
  }

  async until(what, test, frames = 300) {
    for (let i = 0; i < frames; i += 5) {
      if (await test()) return;
      await this.frames(5);
    }
    throw new Error(`waited in vain for ${what}`);
  }
}
