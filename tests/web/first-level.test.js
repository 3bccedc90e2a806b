// A new player's first level in the browser build, in Debian's Chromium with a phone viewport
// and real touches (one mouse click): the tutorial, the guided answer, the daily gift, the level
// end, and a reload that keeps the progress. Prints the load, frame-time and size figures. Run by
// tests/web/run.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const root = process.env.LEXORRA_WEB_BUILD || path.join(__dirname, '../../build-web');
const shots = process.env.LEXORRA_WEB_SHOTS || path.join(root, 'test-shots');
const chromiumPath = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The page's own view of the game (the harness's dump), and where a node sits on the page.
const state = (page) => page.evaluate(() => JSON.parse(Module.ccall('lexorra_web_state', 'string', [], [])));
async function nodeCentre(page, name) {
  const at = await page.evaluate((n) => {
    const r = JSON.parse(Module.ccall('lexorra_web_node', 'string', ['string'], [n]));
    if (!r) return null;
    const box = Module.canvas.getBoundingClientRect();
    return { x: box.left + r.x, y: box.top + r.y };
  }, name);
  return at;
}
async function until(page, what, check, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try { last = await state(page); if (check(last)) return last; } catch (e) { last = String(e); }
    await page.waitForTimeout(100);
  }
  assert.fail(`timed out waiting for ${what}; last state: ${JSON.stringify(last && last.screen !== undefined ? { screen: last.screen, popups: last.popups, texts: last.texts } : last)}`);
}
async function touch(page, name) {
  const at = await nodeCentre(page, name);
  assert.ok(at, `no node ${name} on the page`);
  await page.touchscreen.tap(at.x, at.y);
}
async function click(page, name) {  // a mouse click: desktop browsers send no touches
  const at = await nodeCentre(page, name);
  assert.ok(at, `no node ${name} on the page`);
  await page.mouse.click(at.x, at.y);
}
// Taps NAME until the state passes CHECK (the tutorial's buttons wake up after a moment; a tap
// early on its second page starts that page over, so those taps come EVERY ms apart).
async function tapUntil(page, name, what, check, everyMs = 400, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const s = await state(page);
    if (check(s)) return s;
    if (await nodeCentre(page, name)) await touch(page, name);
    await page.waitForTimeout(everyMs);
  }
  assert.fail(`tapping ${name} never led to ${what}`);
}

test('a new player plays the first level in the browser, and a reload keeps the progress', async (t) => {
  assert.ok(fs.existsSync(path.join(root, 'index.html')), `no browser build in ${root}: bash scripts/web build`);
  fs.mkdirSync(shots, { recursive: true });
  const server = await serve();
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  t.after(async () => { await browser.close(); server.close(); });
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (/\[error\]/.test(m.text())) problems.push(m.text()); });

  const started = Date.now();
  await page.goto(url);
  // First interactive frame: the play screen with the tutorial over it, ready for touches.
  await until(page, 'the tutorial', (s) => s.screen === 'MainGame' && s.popups.includes('Tutorials') && s.texts.Title === 'WELCOME!', 30000);
  const interactiveMs = await page.evaluate(() => performance.now());
  await page.waitForTimeout(600);
  await page.screenshot({ path: path.join(shots, 'tutorial.png') });

  // Canvas: fills the portrait phone viewport.
  const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [r.width, r.height]; });
  assert.deepStrictEqual(box, [540, 960]);

  const fresh = await state(page);
  assert.strictEqual(fresh.globals.TutorialsCompleted, 0);
  await tapUntil(page, 'Tutorials(Clone)', 'page two', (s) => s.texts.Title === 'LOOK AT THE PICTURE');
  await page.waitForTimeout(3000);
  await tapUntil(page, 'Tutorials(Clone)', 'the tutorial closing', (s) => !s.popups.includes('Tutorials'), 3500);
  await page.waitForTimeout(700);
  await page.screenshot({ path: path.join(shots, 'play.png') });

  // Play-screen frame time while the guided hand animates and the player types.
  await page.evaluate(() => Module.ccall('lexorra_web_frame_stats', 'string', [], []));
  await page.waitForTimeout(1500);
  const idle = JSON.parse(await page.evaluate(() => Module.ccall('lexorra_web_frame_stats', 'string', [], [])));
  for (const letter of 'RAINBOW') {
    await touch(page, `Key_${letter}`);
    await page.waitForTimeout(180);
  }
  const solved = await until(page, 'the answer accepted', (s) => s.texts.CorrectLabel === 'CORRECT!');
  const typing = JSON.parse(await page.evaluate(() => Module.ccall('lexorra_web_frame_stats', 'string', [], [])));
  assert.strictEqual(solved.globals.TutorialsCompleted, 1);

  // A new player's first clear opens the daily gift before the level end.
  await until(page, 'the daily gift', (s) => s.screen === 'DailyRewards');
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(shots, 'daily-gift.png') });
  // Open day 1's gift (its reveal runs a few seconds), then collect it.
  const giveUp = Date.now() + 30000;
  let dayTapped = 0;
  while ((await state(page)).globals.DailyGiftCollected !== 1) {
    assert.ok(Date.now() < giveUp, 'the daily gift was never collected');
    if (await nodeCentre(page, 'CollectDailyRewardButton')) {
      await click(page, 'CollectDailyRewardButton');
      await page.waitForTimeout(700);
    } else if (Date.now() - dayTapped > 9000) {
      await touch(page, 'DailyRewardButton_0');
      dayTapped = Date.now();
    }
    await page.waitForTimeout(300);
  }
  const end = await until(page, 'the level-end screen', (s) => s.screen === 'LevelEnd', 20000);
  await page.waitForTimeout(2500);  // claps and the bulb flight
  await page.screenshot({ path: path.join(shots, 'level-end.png') });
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
  await page.screenshot({ path: path.join(shots, 'after-reload.png') });
  assert.deepStrictEqual(problems, []);

  const size = (f) => { const b = fs.readFileSync(path.join(root, f)); return [b.length, zlib.gzipSync(b, { level: 9 }).length]; };
  const mb = (n) => (n / 1048576).toFixed(2);
  const [wasm, wasmGz] = size('index.wasm'), [data, dataGz] = size('index.data'), [js, jsGz] = size('index.js');
  console.log(`web: download wasm ${mb(wasm)} MiB (gzip ${mb(wasmGz)}), data ${mb(data)} MiB (gzip ${mb(dataGz)}), js ${mb(js)} MiB (gzip ${mb(jsGz)})`);
  console.log(`web: navigation to first interactive frame ${Math.round(interactiveMs)} ms`);
  console.log(`web: play screen frame work, hand animating: mean ${idle.workMean} ms, p95 ${idle.workP95} ms, interval ${idle.intervalMean} ms over ${idle.frames} frames`);
  console.log(`web: play screen frame work, typing: mean ${typing.workMean} ms, p95 ${typing.workP95} ms, max ${typing.workMax} ms, interval ${typing.intervalMean} ms over ${typing.frames} frames`);
  console.log(`web: level end reached on ${end.screen}; test ran ${((Date.now() - started) / 1000).toFixed(1)} s; screenshots in ${shots}`);
});
