// The page in headless Chromium, played with touches as on a phone: it loads and shows the
// menu, PLAY taken by a tap starts the game, the store survives a reload, and standing the
// phone up shows the hint to turn it. Screenshots are checked by their pixels.
//   node page.mjs BUILD_DIR OUT_DIR      (puppeteer-core from npm, Debian's chromium)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [buildDir, outDir] = process.argv.slice(2);
const require = createRequire(path.resolve(process.env.PUPPETEER_HOME || buildDir, 'npm', 'x.js'));
const puppeteer = require('puppeteer-core');
fs.mkdirSync(outDir, { recursive: true });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(buildDir, path.normalize(name === '/' ? '/index.html' : name));
  if (!file.startsWith(path.resolve(buildDir)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

let failures = 0, passes = 0;

function check(what, ok, detail = '') {
  if (ok) passes++; else failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
         '--autoplay-policy=user-gesture-required'],
});
const lines = [];
const page = await browser.newPage();
page.on('console', (m) => lines.push(m.text()));
page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));

const phone = (w, h) => ({ width: w, height: h, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: w > h });
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
async function until(what, test, seconds) {
  for (let t = 0; t < seconds * 10; ++t) {
    if (await test()) return true;
    await sleep(100);
  }
  check(what, false, 'not within ' + seconds + ' s; last lines: ' + lines.slice(-5).join(' | '));
  return false;
}
const scene = () => page.evaluate(() => (window.Module && Module.ccall && Module.calledRun) ? Module.ccall('dw_scene', 'string', [], []) : '');
const locate = (name) => page.evaluate((n) => [0, 1].map((a) => Module.ccall('dw_locate', 'number', ['string', 'number'], [n, a])), name);
const prefInt = (key) => page.evaluate((k) => Module.ccall('dw_pref_int', 'number', ['string'], [k]), key);

// A screenshot's pixels: how many distinct colours, and how much of it is not near black.
// WebGL keeps no copy of a shown frame, so the screenshot itself is read back.
async function shot(name) {
  const file = path.join(outDir, name + '.png');
  const png = await page.screenshot({ encoding: 'base64' });
  fs.writeFileSync(file, Buffer.from(png, 'base64'));
  const stats = await page.evaluate(async (data) => {
    const c = document.getElementById('canvas');
    const turn = getComputedStyle(document.getElementById('turn')).display !== 'none';
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const g = document.createElement('canvas');
    g.width = 160; g.height = 90;
    const x = g.getContext('2d');
    x.drawImage(img, 0, 0, g.width, g.height);
    const d = x.getImageData(0, 0, g.width, g.height).data;
    const colours = new Set(), cells = [];
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) {
      cells.push((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
      colours.add(cells[cells.length - 1]);
      if (d[i] + d[i + 1] + d[i + 2] > 60) lit++;
    }
    return { colours: colours.size, lit: lit / (d.length / 4), turn, width: c.width, height: c.height, cells };
  }, png);
  console.log(`     ${file}: ${stats.width}x${stats.height}, ${stats.colours} colours, ${(stats.lit * 100).toFixed(0)}% lit`);
  return stats;
}

// The share of a screenshot's cells whose colour differs from another's.
const changed = (a, b) => a.cells.filter((c, i) => c !== b.cells[i]).length / a.cells.length;

// A finger down and up again a few frames later, as a person taps.
async function tap(x, y) {
  await page.touchscreen.touchStart(x, y);
  await sleep(150);
  await page.touchscreen.touchEnd();
}

try {
  await page.emulate({ viewport: phone(2400, 1080), userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  await page.goto(url);
  if (!await until('the menu shows', async () => (await scene()) === 'MainMenu', 60)) throw new Error('no menu');
  await sleep(1500);
  let s = await shot('menu-2400x1080');
  check('the canvas is the page in device pixels', s.width === 2400 && s.height === 1080, `${s.width}x${s.height}`);
  check('the menu is drawn', s.colours > 20 && s.lit > 0.2, `${s.colours} colours, ${(s.lit * 100).toFixed(0)}% lit`);
  check('no hint lying down', !s.turn);

  const [x, y] = await locate('Menu Canvas/Start');
  check('PLAY is on the screen', x > 0 && y > 0, `${x},${y}`);
  await tap(x, y);
  await until('PLAY opens the missions', async () => (await scene()) === 'LevelSelectionScroll', 30);
  await sleep(1000);
  const missions = s = await shot('missions-2400x1080');
  check('the missions are drawn', s.colours > 20 && s.lit > 0.5, `${s.colours} colours`);
  const [mx, my] = await locate('Selection Canvas/Levels/Level Button 1');
  check('mission 1 is on the screen', mx > 0 && my > 0, `${mx},${my}`);
  await tap(mx, my);
  await until('Level1 opens', async () => (await scene()) === 'Level1', 60);
  await sleep(3000);  // its first frames: the scene is built, then drawn
  s = await shot('level1-2400x1080');
  check('Level1 is drawn', s.colours > 20 && changed(s, missions) > 0.5,
        `${s.colours} colours, ${(changed(s, missions) * 100).toFixed(0)}% changed from the missions`);

  // Whatever the game has written by now is in IndexedDB after a reload.
  const before = await page.evaluate(() => Module.dwStoreSaved);
  check('the store was written to IndexedDB', before > 0, `${before} copies`);
  const tutorialBefore = await prefInt('Levels Unlocked');
  await page.reload();
  await until('the menu shows after a reload', async () => (await scene()) === 'MainMenu', 60);
  const kept = await page.evaluate(() => FS.readdir('/dogwatch').filter((n) => n.startsWith('prefs')));
  check('the store is still there after a reload', kept.includes('prefs.sqlite'), kept.join(' '));
  check('"Levels Unlocked" kept', (await prefInt('Levels Unlocked')) === tutorialBefore, String(tutorialBefore));

  await page.emulate({ viewport: phone(1080, 2400), userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  await sleep(1500);
  s = await shot('menu-1080x2400');
  check('standing up, the page asks to turn the phone', s.turn);
} catch (e) {
  check('the run', false, String(e && e.stack || e));
} finally {
  fs.writeFileSync(path.join(outDir, 'console.log'), lines.join('\n') + '\n');
  await browser.close();
  server.close();
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
