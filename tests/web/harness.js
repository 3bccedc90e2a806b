// What the browser tests share: a static server for a build folder, Chromium's launch options,
// the game's own view of itself (the harness's dump) and taps on its nodes, and a new player's
// first level played to its end.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const chromiumPath = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
const launchArgs = ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };

// Serves ROOT (which a test may swap for another build) on 127.0.0.1; stop() also drops the
// open connections, so the page really has no server.
function serve(root) {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(server.root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(server.root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  server.root = root;
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  server.stop = () => new Promise((resolve) => { server.close(() => resolve()); for (const s of sockets) s.destroy(); });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}/`;
    resolve(server);
  }));
}

const state = (page) => page.evaluate(() => JSON.parse(Module.ccall('lexorra_web_state', 'string', [], [])));
const frameStats = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('lexorra_web_frame_stats', 'string', [], [])));
// Where a node's centre sits on the page, or null when no active node has that name.
function nodeCentre(page, name) {
  return page.evaluate((n) => {
    const r = JSON.parse(Module.ccall('lexorra_web_node', 'string', ['string'], [n]));
    if (!r) return null;
    const box = Module.canvas.getBoundingClientRect();
    return { x: box.left + r.x, y: box.top + r.y };
  }, name);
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

const atTutorial = (s) => s.screen === 'MainGame' && s.popups.includes('Tutorials') && s.texts.Title === 'WELCOME!';

// A new player's first level from the tutorial's first page (which must be showing) to the level
// end: the tutorial, the guided answer, the daily gift. SHOT(name) is awaited at each stage.
// Returns the level end's state and the play screen's frame times (hand animating, typing).
async function playFirstLevel(page, shot = async () => {}) {
  await page.waitForTimeout(600);
  await shot('tutorial');
  assert.strictEqual((await state(page)).globals.TutorialsCompleted, 0);
  await tapUntil(page, 'Tutorials(Clone)', 'page two', (s) => s.texts.Title === 'LOOK AT THE PICTURE');
  await page.waitForTimeout(3000);
  await tapUntil(page, 'Tutorials(Clone)', 'the tutorial closing', (s) => !s.popups.includes('Tutorials'), 3500);
  await page.waitForTimeout(700);
  await shot('play');

  await frameStats(page);
  await page.waitForTimeout(1500);
  const idle = await frameStats(page);
  for (const letter of 'RAINBOW') {
    await touch(page, `Key_${letter}`);
    await page.waitForTimeout(180);
  }
  const solved = await until(page, 'the answer accepted', (s) => s.texts.CorrectLabel === 'CORRECT!');
  const typing = await frameStats(page);
  assert.strictEqual(solved.globals.TutorialsCompleted, 1);

  // A new player's first clear opens the daily gift before the level end.
  await until(page, 'the daily gift', (s) => s.screen === 'DailyRewards');
  await page.waitForTimeout(800);
  await shot('daily-gift');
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
  await shot('level-end');
  return { end, idle, typing };
}

module.exports = { chromiumPath, launchArgs, serve, state, frameStats, nodeCentre, until, touch, click, tapUntil, atTutorial, playFirstLevel };
