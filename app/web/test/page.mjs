// The page in headless Chromium, played with touches as on a phone: the menu, PLAY and
// mission 1 tapped, Level1 played to "Level Complete" with a thumb on the stick and a second
// finger on the buttons, the page reloaded in the very frame the progress was written, and
// the progress found again (in the store and on the mission screen). A hidden tab pauses the
// game; the sound starts with the first touch; standing the phone up shows the hint to turn
// it. Screenshots are checked by their pixels.
//   node page.mjs BUILD_DIR OUT_DIR      (puppeteer-core from npm, Debian's chromium)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [buildDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(path.resolve(process.env.PUPPETEER_HOME || buildDir, 'npm', 'x.js'));
const puppeteer = require('puppeteer-core');
fs.mkdirSync(outDir, { recursive: true });
const started = Date.now();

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
  return ok;
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
         // As a phone's browser: Web Audio starts only once the page was touched.
         '--autoplay-policy=document-user-activation-required'],
});
const lines = [];
const page = await browser.newPage();
page.on('console', (m) => lines.push(m.text()));
page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
const cdp = await page.target().createCDPSession();

const phone = (w, h, dpr = 1) => ({ width: w, height: h, deviceScaleFactor: dpr, isMobile: true, hasTouch: true, isLandscape: w > h });
const android = 'Mozilla/5.0 (Linux; Android 14) Mobile';
const said = (text) => lines.some((l) => l.includes(text));
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
async function until(what, test, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if (await test()) return true;
    await sleep(100);
  }
  check(what, false, 'not within ' + seconds + ' s; last lines: ' + lines.slice(-5).join(' | '));
  return false;
}
// The page asked without the user gesture puppeteer's evaluate() gives: a question must not
// count as the touch that lets the sound start.
async function ask(fn, ...args) {
  const r = await cdp.send('Runtime.evaluate', {
    expression: `(${fn})(...${JSON.stringify(args)})`, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text);
  return r.result.value;
}
const call = (name, type, args = []) => ask((n, t, a) =>
  Module.ccall(n, t, a.map((v) => typeof v === 'number' ? 'number' : 'string'), a), name, type, args);
// '' while the game is not running (a page loading or going away).
const scene = () => ask(() => (window.Module && Module.ccall && Module.calledRun) ? Module.ccall('dw_scene', 'string', [], []) : '')
  .catch(() => '');
const locate = async (name) => [await call('dw_locate', 'number', [name, 0]), await call('dw_locate', 'number', [name, 1])];
const prefInt = (key) => call('dw_pref_int', 'number', [key]);
const frameCount = () => call('dw_frame', 'number');
const audioState = () => ask(() => {
  const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
  return ctx ? ctx.state : 'none';
});

// Fingers on the glass, each pressed, moved and lifted on its own (the browser tells the
// page of the others still down).
const fingers = new Map();
const point = (id) => ({ x: fingers.get(id).x, y: fingers.get(id).y, id, radiusX: 8, radiusY: 8, force: 1 });
async function fingerDown(id, x, y) {
  fingers.set(id, { x, y });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point(id)] });
}
async function fingerMove(id, x, y) {
  fingers.set(id, { x, y });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(id)] });
}
async function fingerUp(id) {
  if (!fingers.has(id)) return;
  const p = point(id);
  fingers.delete(id);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [p] });
}
// A finger down and up again a few frames later, as a person taps.
async function tap(x, y, id = 1) {
  await fingerDown(id, x, y);
  await sleep(150);
  await fingerUp(id);
}

// A screenshot's pixels: how many distinct colours, how much of it is not near black, and
// the average colour of named screen elements' middles (a square of 'side' CSS pixels).
// WebGL keeps no copy of a shown frame, so the screenshot itself is read back.
async function shot(name, regions = {}) {
  const file = path.join(outDir, name + '.png');
  const png = await page.screenshot({ encoding: 'base64' });
  fs.writeFileSync(file, Buffer.from(png, 'base64'));
  const stats = await ask(async (data, regions) => {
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
    const means = {};
    const full = document.createElement('canvas');
    full.width = img.width; full.height = img.height;
    const f = full.getContext('2d');
    f.drawImage(img, 0, 0);
    const scale = img.width / window.innerWidth;
    for (const [key, [cx, cy, side]] of Object.entries(regions)) {
      const s = Math.round(side * scale);
      const r = f.getImageData(Math.round(cx * scale - s / 2), Math.round(cy * scale - s / 2), s, s).data;
      const sum = [0, 0, 0];
      for (let i = 0; i < r.length; i += 4) for (let k = 0; k < 3; ++k) sum[k] += r[i + k];
      means[key] = sum.map((v) => Math.round(v / (r.length / 4)));
    }
    return { colours: colours.size, lit: lit / (d.length / 4), turn, width: c.width, height: c.height,
             image: [img.width, img.height], cells, means };
  }, png, regions);
  console.log(`     ${file}: canvas ${stats.width}x${stats.height}, ${stats.colours} colours, ${(stats.lit * 100).toFixed(0)}% lit`);
  return stats;
}

// The share of a screenshot's cells whose colour differs from another's.
const changed = (a, b) => a.cells.filter((c, i) => c !== b.cells[i]).length / a.cells.length;
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

// A patch of each of the first mission buttons, left of its number, where only the button's
// own colour shows (the layout scales with the screen's height).
async function missionRegions() {
  const k = (await ask(() => window.innerHeight)) / 1080;
  const regions = {};
  for (const n of [1, 2, 3]) {
    const [x, y] = await locate(`Selection Canvas/Levels/Level Button ${n}`);
    regions[n] = [x - 90 * k, y - 35 * k, 20 * k];
  }
  return regions;
}

// Plays the open level as a person would: a thumb (finger 1) on the stick, aimed where the
// game's own bot would aim it (read from the page, the bot touches nothing), and a second
// finger (2) for the buttons: OK on the objective panel, the boost held now and then.
// Returns the play's figures once the level-complete screen shows (or the time is up).
async function playLevel(seconds, shotName) {
  const figures = { okTapped: false, thumbMoves: 0, boosts: 0, bothDown: 0, frames: 0 };
  let firstFrame = -1;
  const end = Date.now() + seconds * 1000;
  let nextBoost = Date.now() + 4000, boostUntil = 0;
  let stick = null;
  while (Date.now() < end) {
    const state = await ask(() => {
      const at = (n) => [0, 1].map((a) => Module.ccall('dw_locate', 'number', ['string', 'number'], [n, a]));
      return { scene: Module.ccall('dw_scene', 'string', [], []), frame: Module.ccall('dw_frame', 'number', [], []), ok: at('OK'), next: at('Next Level'), booster: at('Booster'), stick: at('JoyStick'),
               thumb: [0, 1].map((a) => Module.ccall('dw_steer', 'number', ['number'], [a])) };
    });
    if (state.next[0] >= 0 || state.scene !== 'Level1') break;
    if (firstFrame < 0) firstFrame = state.frame;
    figures.frames = state.frame - firstFrame;
    if (state.ok[0] >= 0 && !fingers.has(2)) {
      await tap(state.ok[0], state.ok[1], 2);
      figures.okTapped = true;
      await sleep(300);
      continue;
    }
    if (state.thumb[0] >= 0 && state.stick[0] >= 0) {
      if (!fingers.has(1)) {
        stick = state.stick;
        await fingerDown(1, stick[0], stick[1]);  // on the stick first, then dragged
        await sleep(50);
      }
      await fingerMove(1, state.thumb[0], state.thumb[1]);
      figures.thumbMoves++;
    } else if (fingers.has(1)) {
      await fingerUp(1);
    }
    // The boost: held for 2.5 s every 6 s, while the thumb steers.
    if (fingers.has(2) && Date.now() > boostUntil) await fingerUp(2);
    if (!fingers.has(2) && fingers.has(1) && state.booster[0] >= 0 && Date.now() > nextBoost) {
      await fingerDown(2, state.booster[0], state.booster[1]);
      boostUntil = Date.now() + 2500;
      nextBoost = Date.now() + 6000;
      figures.boosts++;
    }
    if (fingers.size === 2) figures.bothDown++;
    if (shotName && figures.okTapped && figures.boosts === 2 && fingers.size === 2) {
      figures.shot = await shot(shotName);  // the chase, boosting
      shotName = null;
    }
    await sleep(50);
  }
  for (const id of [...fingers.keys()]) await fingerUp(id);
  return figures;
}

// Reloads the page in the very frame "Levels Unlocked" reaches the wanted value: what the game
// knew then is kept in sessionStorage for the page after the reload.
const reloadOnWrite = (want) => ask((want) => {
  const watch = () => {
    if (Module.ccall('dw_pref_int', 'number', ['string'], ['Levels Unlocked']) === want) {
      const at = (n) => Module.ccall('dw_locate', 'number', ['string', 'number'], [n, 0]);
      sessionStorage.setItem('dw-at-write', JSON.stringify({
        unlocked: want, completeShown: at('Next Level') >= 0, copiesDone: Module.dwStoreSaved }));
      location.reload();
      return;
    }
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
}, want);

// The tab hidden and shown again. Headless Chromium hides no tab, so the page's visibility is
// told as a browser tells it: the state, then the event.
const setHidden = (hidden) => ask((hidden) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => hidden ? 'hidden' : 'visible' });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

try {
  await page.emulate({ viewport: phone(2400, 1080), userAgent: android });
  await page.goto(url);
  if (!await until('the menu shows', async () => (await scene()) === 'MainMenu', 60)) throw new Error('no menu');
  await sleep(1500);
  let s = await shot('menu-2400x1080');
  check('the canvas is the page in device pixels', s.width === 2400 && s.height === 1080, `${s.width}x${s.height}`);
  check('the menu is drawn', s.colours > 20 && s.lit > 0.2, `${s.colours} colours, ${(s.lit * 100).toFixed(0)}% lit`);
  check('no hint lying down', !s.turn);
  const soundBefore = await audioState();
  check('the sound waits for a touch', soundBefore === 'suspended', soundBefore);

  const [x, y] = await locate('Menu Canvas/Start');
  check('PLAY is on the screen', x > 0 && y > 0, `${x},${y}`);
  await tap(x, y);
  await until('the first touch starts the sound', async () => (await audioState()) === 'running', 5);
  await until('PLAY opens the missions', async () => (await scene()) === 'LevelSelectionScroll', 30);
  await sleep(1000);
  const regions = await missionRegions();
  const missions = s = await shot('missions-2400x1080', regions);
  check('the missions are drawn', s.colours > 20 && s.lit > 0.5, `${s.colours} colours`);
  check('mission 2 is locked at first', distance(s.means[2], s.means[3]) < 20 && distance(s.means[2], s.means[1]) > 60,
        JSON.stringify(s.means));
  const [mx, my] = await locate('Selection Canvas/Levels/Level Button 1');
  check('mission 1 is on the screen', mx > 0 && my > 0, `${mx},${my}`);
  await tap(mx, my);
  await until('Level1 opens', async () => (await scene()) === 'Level1', 60);
  await sleep(3000);  // its first frames: the scene is built, then drawn
  s = await shot('level1-2400x1080');
  check('Level1 is drawn', s.colours > 20 && changed(s, missions) > 0.5,
        `${s.colours} colours, ${(changed(s, missions) * 100).toFixed(0)}% changed from the missions`);

  // A hidden tab is the background: no frames run, and they run again when it is shown.
  await setHidden(true);
  const hiddenAt = await frameCount();
  await sleep(700);
  const hiddenLater = await frameCount();
  check('a hidden tab pauses the game', (await call('dw_paused', 'number')) === 1 && hiddenLater === hiddenAt &&
        said('web: the tab is hidden: the game pauses'), `frames ${hiddenAt} -> ${hiddenLater}`);
  await setHidden(false);
  let shownLater = hiddenLater;
  await until('frames run again', async () => (shownLater = await frameCount()) > hiddenLater + 5, 10);
  check('the game goes on when the tab is shown', (await call('dw_paused', 'number')) === 0 && shownLater > hiddenLater &&
        said('web: the tab is shown: the game goes on'), `frames ${hiddenLater} -> ${shownLater}`);

  // The chase, by touch alone, on a small phone's page (a software renderer draws 2400x1080
  // at a few frames a second): the page reloads in the frame the progress is written.
  await page.emulate({ viewport: phone(800, 360), userAgent: android });
  await page.reload();
  await until('the menu shows at 800x360', async () => (await scene()) === 'MainMenu', 60);
  await sleep(500);
  const [sx, sy] = await locate('Menu Canvas/Start');
  await tap(sx, sy);
  await until('PLAY opens the missions at 800x360', async () => (await scene()) === 'LevelSelectionScroll', 30);
  await sleep(800);
  const [lx, ly] = await locate('Selection Canvas/Levels/Level Button 1');
  await tap(lx, ly);
  await until('Level1 opens at 800x360', async () => (await scene()) === 'Level1', 60);
  const unlockedBefore = await prefInt('Levels Unlocked');
  await reloadOnWrite(Math.max(unlockedBefore, 1) + 1);
  const chaseStart = Date.now();
  let play = null;
  try {
    play = await playLevel(240, 'level1-chase-800x360');
  } catch (e) {
    // The reload cut the play short: what the page saw is in sessionStorage.
  }
  if (fingers.size) {
    // Fingers down when the page went away are gone with it.
    fingers.clear();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  }
  await until('the page reloads after Level1', async () => (await scene()) === 'MainMenu', 60);
  const atWrite = JSON.parse(await ask(() => sessionStorage.getItem('dw-at-write')) || 'null');
  console.log(`     Level1 took ${((Date.now() - chaseStart) / 1000).toFixed(0)} s` +
              (play ? `; ${play.thumbMoves} thumb moves, ${play.boosts} boosts, OK ${play.okTapped}, ` +
                      `at least ${play.frames} frames` : ''));
  check('touches alone play Level1 to "Level Complete"', atWrite && atWrite.completeShown, JSON.stringify(atWrite));
  check('"Levels Unlocked" is 2 after the reload made in the frame of its write', (await prefInt('Levels Unlocked')) === 2,
        `${await prefInt('Levels Unlocked')}, ${atWrite ? atWrite.copiesDone : '?'} copies committed at the write`);
  const kept = await ask(() => FS.readdir('/dogwatch').filter((n) => n.startsWith('prefs')));
  check('the store is back from IndexedDB', kept.includes('prefs.sqlite'), kept.join(' '));

  // The mission screen tells it too: mission 2 shows as mission 1 does, mission 3 stays locked.
  const [px, py] = await locate('Menu Canvas/Start');
  await tap(px, py);
  await until('PLAY opens the missions again', async () => (await scene()) === 'LevelSelectionScroll', 30);
  await sleep(1000);
  s = await shot('missions-unlocked-800x360', await missionRegions());
  check('mission 2 shows unlocked', distance(s.means[2], s.means[1]) < 20 && distance(s.means[2], s.means[3]) > 60 &&
        distance(s.means[3], missions.means[3]) < 20, JSON.stringify(s.means));

  await page.emulate({ viewport: phone(1080, 2400), userAgent: android });
  await sleep(1500);
  s = await shot('hint-1080x2400');
  check('standing up, the page asks to turn the phone', s.turn && s.lit > 0.01 && s.lit < 0.2, `${(s.lit * 100).toFixed(0)}% lit`);

  // A phone's screen: three device pixels to a CSS pixel.
  await page.emulate({ viewport: phone(800, 360, 3), userAgent: android });
  await sleep(2000);
  s = await shot('missions-800x360-dpr3', await missionRegions());
  check('at 3 device pixels a point, the canvas has them all', s.width === 2400 && s.height === 1080 &&
        s.image[0] === 2400, `canvas ${s.width}x${s.height}, screenshot ${s.image.join('x')}`);
  check('and draws the missions', !s.turn && s.colours > 20 && distance(s.means[2], s.means[1]) < 20, JSON.stringify(s.means));
  await page.emulate({ viewport: phone(360, 800, 3), userAgent: android });
  await sleep(1500);
  s = await shot('hint-360x800-dpr3');
  check('and asks to be turned standing up', s.turn && s.lit > 0.01 && s.lit < 0.2, `${(s.lit * 100).toFixed(0)}% lit`);
} catch (e) {
  check('the run', false, String(e && e.stack || e));
} finally {
  fs.writeFileSync(path.join(outDir, 'console.log'), lines.join('\n') + '\n');
  await browser.close();
  server.close();
}
console.log(`${passes} passed, ${failures} failed in ${((Date.now() - started) / 1000).toFixed(0)} s`);
process.exit(failures ? 1 : 0);
