// A new player's first level in the browser build, in Debian's Chromium with a phone viewport
// and real touches (one mouse click): the tutorial, the guided answer, the daily gift, the level
// end, and a reload that keeps the progress. Prints the load, frame-time and size figures. Run by
// tests/web/run.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const { chromiumPath, launchArgs, serve, state, until, atTutorial, playFirstLevel } = require('./harness');

const root = process.env.LEXORRA_WEB_BUILD || path.join(__dirname, '../../build-web');
const shots = process.env.LEXORRA_WEB_SHOTS || path.join(root, 'test-shots');

test('a new player plays the first level in the browser, and a reload keeps the progress', async (t) => {
  assert.ok(fs.existsSync(path.join(root, 'index.html')), `no browser build in ${root}: bash scripts/web build`);
  fs.mkdirSync(shots, { recursive: true });
  const server = await serve(root);
  const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
  t.after(async () => { await browser.close(); await server.stop(); });
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (/\[error\]/.test(m.text())) problems.push(m.text()); });

  const started = Date.now();
  await page.goto(server.url);
  // First interactive frame: the play screen with the tutorial over it, ready for touches.
  await until(page, 'the tutorial', atTutorial, 30000);
  const interactiveMs = await page.evaluate(() => performance.now());

  // Canvas: fills the portrait phone viewport.
  const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [r.width, r.height]; });
  assert.deepStrictEqual(box, [540, 960]);

  const { end, idle, typing } = await playFirstLevel(page, (name) => page.screenshot({ path: path.join(shots, `${name}.png`) }));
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
