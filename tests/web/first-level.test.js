// A new player's first level in the browser build, in Debian's Chromium with phone viewports at
// the densities phones have and real touches (one mouse click): the tutorial, the guided answer,
// the daily gift, the level end, and a reload that keeps the progress. On each phone the canvas
// must cover the viewport at its device pixels and the game's pixels reach every edge; safe-area
// insets keep the design area between them. Prints the load, frame-time and size figures. Run by
// tests/web/run.
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const { chromiumPath, launchArgs, serve, state, nodeCentre, until, tapUntil, atTutorial, playFirstLevel } = require('./harness');

const root = process.env.LEXORRA_WEB_BUILD || path.join(__dirname, '../../build-web');
const shots = process.env.LEXORRA_WEB_SHOTS || path.join(root, 'test-shots');

// Viewports in CSS pixels and their device pixels per CSS pixel: the desktop-sized phone view
// CI always ran, and three current phones.
const phones = [
  { name: '540x960@1', width: 540, height: 960, dpr: 1 },
  { name: '390x844@3', width: 390, height: 844, dpr: 3 },
  { name: '412x915@2', width: 412, height: 915, dpr: 2 },
  { name: '360x800@3', width: 360, height: 800, dpr: 3 },
];

let shared;  // one server and one browser for every test in this file
function setUp() {
  if (!shared) {
    shared = (async () => {
      const server = await serve(root);
      const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
      return { server, browser };
    })();
  }
  return shared;
}
after(async () => {
  if (!shared) return;
  const { server, browser } = await shared;
  await browser.close();
  await server.stop();
});

// A fresh page (its own storage: a new player) with the phone's viewport and touch screen, and
// the folder its screenshots go to.
async function openPhone(t, phone) {
  assert.ok(fs.existsSync(path.join(root, 'index.html')), `no browser build in ${root}: bash scripts/web build`);
  const dir = path.join(shots, phone.name);
  fs.mkdirSync(dir, { recursive: true });
  const { browser, server } = await setUp();
  const context = await browser.newContext({ viewport: { width: phone.width, height: phone.height }, hasTouch: true, isMobile: true, deviceScaleFactor: phone.dpr });
  t.after(() => context.close());
  return { page: await context.newPage(), url: server.url, dir, context };
}

// Pixels of a page screenshot (device pixels), read back through a 2D canvas in the page.
async function screenshotPixels(page, file) {
  const png = await page.screenshot({ path: file });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return { w: img.width, h: img.height, data: Array.from(g.getImageData(0, 0, img.width, img.height).data) };
  }, png.toString('base64'));
}
const pixel = (shot, x, y) => { const i = 4 * (Math.round(y) * shot.w + Math.round(x)); return shot.data.slice(i, i + 3); };
// Neither the page's own background nor the renderer's empty canvas colour.
const pageColour = [0x1d, 0x14, 0x38], emptyColour = [0x28, 0x14, 0x50];
const far = (p, q) => Math.max(...p.map((v, i) => Math.abs(v - q[i]))) > 24;
const drawn = (p) => far(p, pageColour) && far(p, emptyColour);

// The canvas covers the viewport with the viewport's device pixels, and the play screen's
// background (coral at the top, violet at the bottom) reaches every edge: no bars of the page.
async function assertFillsTheScreen(page, phone, shot) {
  const canvas = await page.evaluate(() => {
    const c = Module.canvas, r = c.getBoundingClientRect();
    return { box: [r.left, r.top, r.width, r.height], pixels: [c.width, c.height] };
  });
  assert.deepStrictEqual(canvas.box, [0, 0, phone.width, phone.height], 'canvas box');
  assert.deepStrictEqual(canvas.pixels, [Math.floor(phone.width * phone.dpr), Math.floor(phone.height * phone.dpr)], 'canvas pixels');
  assert.deepStrictEqual([shot.w, shot.h], canvas.pixels, 'screenshot size');
  for (let k = 0; k <= 10; ++k) {
    const y = (shot.h - 1) * k / 10;
    for (const x of [0, shot.w - 1]) {
      const p = pixel(shot, x, y);
      assert.ok(drawn(p), `${phone.name}: pixel ${x},${Math.round(y)} is ${p}, not the game's background`);
    }
  }
  const top = pixel(shot, shot.w - 1, 0), bottom = pixel(shot, shot.w - 1, shot.h - 1);
  assert.ok(top[0] > 180 && top[0] > top[2], `${phone.name}: the top right corner is ${top}, not the background's coral`);
  assert.ok(bottom[2] > 150 && bottom[2] > bottom[0], `${phone.name}: the bottom right corner is ${bottom}, not the background's violet`);
  // The board reaches the right edge: the P key's face, right of its letter (36 of the design's
  // 1080 pixels), is drawn where the page says the key is.
  const p = await nodeCentre(page, 'Key_P');
  const s = Math.min(phone.width / 1080, phone.height / 1920);
  const face = pixel(shot, (p.x + 36 * s) * phone.dpr, p.y * phone.dpr);
  assert.ok(face.every((v) => v > 190), `${phone.name}: the P key's face is ${face}`);
  assert.ok(p.x + 60 * s > phone.width - 20 * s, `${phone.name}: the P key ends at ${p.x + 48 * s}, short of the right edge`);
}

for (const phone of phones) {
  test(`a new player plays the first level on a ${phone.name} phone, and a reload keeps the progress`, async (t) => {
    const { page, url, dir } = await openPhone(t, phone);
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('console', (m) => { if (/\[error\]/.test(m.text())) problems.push(m.text()); });

    const started = Date.now();
    await page.goto(url);
    // First interactive frame: the play screen with the tutorial over it, ready for touches.
    await until(page, 'the tutorial', atTutorial, 30000);
    const interactiveMs = await page.evaluate(() => performance.now());
    // The page paints the splash before the game runs, the game's first frame replaces it, and
    // the main scene still comes a second after that first paint.
    const splash = await page.evaluate(() => {
      const at = (name) => (performance.getEntriesByName(name)[0] || {}).startTime;
      return { paint: at('first-contentful-paint'), game: at('lexorra: splash up'), main: at('lexorra: main scene loading'),
               gone: !document.getElementById('splash') };
    });
    assert.ok(splash.paint < splash.game, `the page's splash painted at ${splash.paint} ms, the game's splash at ${splash.game} ms`);
    assert.ok(splash.main - splash.paint >= 1000, `the main scene came ${Math.round(splash.main - splash.paint)} ms after the splash showed`);
    assert.ok(splash.gone, "the page's splash is still over the game");

    const shot = async (name) => {
      const file = path.join(dir, `${name}.png`);
      if (name === 'play') await assertFillsTheScreen(page, phone, await screenshotPixels(page, file));
      else await page.screenshot({ path: file });
    };
    const { end, idle, typing } = await playFirstLevel(page, shot);
    const before = (await state(page)).globals;

    // The store's last save reaches IndexedDB before the page goes away.
    await page.waitForFunction(() => Module.lexorraPersisted > 0);
    await page.reload();
    await until(page, 'the game after the reload', (s) => s.screen !== null, 30000);
    await page.waitForTimeout(1500);
    const after = await state(page);
    assert.ok(!after.popups.includes('Tutorials'), 'the tutorial came back after a reload');
    assert.strictEqual(after.globals.TutorialsCompleted, 1);
    assert.strictEqual(after.texts._levelText, 'LEVEL 2');
    assert.strictEqual(after.globals.BulbCounter, before.BulbCounter);
    assert.strictEqual(after.globals.PlayerSessionCount, before.PlayerSessionCount + 1);
    for (const key of Object.keys(before).filter((k) => /^Player.*Level$/.test(k)))
      assert.deepStrictEqual(after.globals[key], before[key], `${key} after the reload`);
    await page.screenshot({ path: path.join(dir, 'after-reload.png') });
    assert.deepStrictEqual(problems, []);

    console.log(`web ${phone.name}: navigation to first interactive frame ${Math.round(interactiveMs)} ms (splash painted at ${Math.round(splash.paint)} ms, main scene at ${Math.round(splash.main)} ms)`);
    console.log(`web ${phone.name}: play screen frame work, hand animating: mean ${idle.workMean} ms, p95 ${idle.workP95} ms, interval ${idle.intervalMean} ms over ${idle.frames} frames`);
    console.log(`web ${phone.name}: play screen frame work, typing: mean ${typing.workMean} ms, p95 ${typing.workP95} ms, max ${typing.workMax} ms, interval ${typing.intervalMean} ms over ${typing.frames} frames`);
    console.log(`web ${phone.name}: level end reached on ${end.screen}; test ran ${((Date.now() - started) / 1000).toFixed(1)} s; screenshots in ${dir}`);
    if (phone !== phones[0]) return;
    const size = (f) => { const b = fs.readFileSync(path.join(root, f)); return [b.length, zlib.gzipSync(b, { level: 9 }).length]; };
    const mb = (n) => (n / 1048576).toFixed(2);
    const [wasm, wasmGz] = size('index.wasm'), [data, dataGz] = size('index.data'), [js, jsGz] = size('index.js');
    console.log(`web: download wasm ${mb(wasm)} MiB (gzip ${mb(wasmGz)}), data ${mb(data)} MiB (gzip ${mb(dataGz)}), js ${mb(js)} MiB (gzip ${mb(jsGz)})`);
  });
}

// A phone with a notch and a home bar (insets large enough that the height decides the scale):
// the design area sits between the insets, and the background runs under them to the edges.
test('the design area stays inside the safe-area insets and the background runs under them', async (t) => {
  const phone = { name: '390x844@3-insets', width: 390, height: 844, dpr: 3 };
  const insets = { top: 100, bottom: 100, left: 0, right: 0 };
  const { page, url, dir, context } = await openPhone(t, phone);
  await (await context.newCDPSession(page)).send('Emulation.setSafeAreaInsetsOverride', { insets });
  await page.goto(url);
  await until(page, 'the tutorial', atTutorial, 30000);
  // The play screen without the tutorial's dim over it, for clear colours.
  await tapUntil(page, 'Tutorials(Clone)', 'page two', (s) => s.texts.Title === 'LOOK AT THE PICTURE');
  await page.waitForTimeout(3000);
  await tapUntil(page, 'Tutorials(Clone)', 'the tutorial closing', (s) => !s.popups.includes('Tutorials'), 3500);
  await page.waitForTimeout(700);
  // CSS pixels per design pixel: the 644 between the insets hold the design's 1920.
  const s = (phone.height - insets.top - insets.bottom) / 1920;
  // The home button's centre is 90 design pixels right of and below the design area's corner.
  const home = await nodeCentre(page, 'HomeButton');
  assert.ok(Math.abs(home.y - (insets.top + 90 * s)) < 1, `home button at y ${home.y}, want ${insets.top + 90 * s}`);
  assert.ok(Math.abs(home.x - ((phone.width - 1080 * s) / 2 + 90 * s)) < 1, `home button at x ${home.x}`);
  const shot = await screenshotPixels(page, path.join(dir, 'play.png'));
  const x = shot.w / 2;
  for (const [under, inside] of [[5, insets.top + 10], [phone.height - 5, phone.height - insets.bottom - 10]]) {
    const a = pixel(shot, x, under * phone.dpr), b = pixel(shot, x, inside * phone.dpr);
    assert.ok(drawn(a), `under the inset at y ${under}: ${a}`);
    assert.ok(!far(a, b), `the background under the inset (${a}) runs on from the design area's (${b})`);
  }
  const side = pixel(shot, 1, shot.h / 2), inner = pixel(shot, ((phone.width - 1080 * s) / 2 + 4) * phone.dpr, shot.h / 2);
  assert.ok(!far(side, inner), `the side beside the design area (${side}) is its background (${inner})`);
});
