// The browser build as a phone has it: a Pixel-class profile (touch, a notch inset). It must be
// installable, fetch what its start went without behind the first screen (silent music and
// pictures short of an emoji until then), play a level to its end with music and every
// picture with no server at all once it has been opened, take a
// new build at the next start without losing the save, treat the back gesture as the game's
// back key, and keep the board over a hide and show. Screenshots at two
// phone sizes land in test-shots/phone-*.png. Run by tests/web/run.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { chromiumPath, launchArgs, serve, state, until, touch, nodeCentre, atTutorial, playFirstLevel } = require('./harness');

const repo = path.join(__dirname, '../..');
const root = process.env.LEXORRA_WEB_BUILD || path.join(repo, 'build-web');
const shots = process.env.LEXORRA_WEB_SHOTS || path.join(root, 'test-shots');
const notch = { top: 47, bottom: 34, left: 0, right: 0 };

// A copy of the build with the files the worker keeps, so a test can make a "new build" of it.
function copyBuild(to) {
  const files = JSON.parse(/const FILES = (\[.*\]);/.exec(fs.readFileSync(path.join(root, 'sw.js'), 'utf8'))[1]);
  for (const f of [...files, 'sw.js']) {
    fs.mkdirSync(path.dirname(path.join(to, f)), { recursive: true });
    fs.copyFileSync(path.join(root, f), path.join(to, f));
  }
  return files;
}
const version = (dir) => /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
const offlineCopy = (page) => page.evaluate(async () => {
  const out = {};
  for (const k of await caches.keys()) out[k] = (await (await caches.open(k)).keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
  return out;
});

// What the start went without and has not had yet, and what sounds; a picture as drawn now.
const later = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('lexorra_web_later', 'string', [], [])));
const picture = async (page, p) => JSON.parse(await page.evaluate((n) => Module.ccall('lexorra_web_picture', 'string', ['string'], [n]), p));
const aLaterLevel = 'Sprites/PuzzleImages/200';
async function allArrived(page, what) {
  for (const end = Date.now() + 60000; (await later(page)).pending.length > 0;) {
    assert.ok(Date.now() < end, `${what}: still waiting for ${(await later(page)).pending}`);
    await page.waitForTimeout(200);
  }
}

async function phone(profile, viewport) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, args: launchArgs, viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  const page = context.pages()[0] || await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: notch });
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  return { context, page, cdp, problems };
}

test('on a phone: installable, a level offline, a new build at the next start, the back gesture, hide and show', async (t) => {
  assert.ok(fs.existsSync(path.join(root, 'sw.js')), `no browser build in ${root}: bash scripts/web build`);
  fs.mkdirSync(shots, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lexorra-phone-'));
  const buildA = path.join(work, 'a'), buildB = path.join(work, 'b');
  const files = copyBuild(buildA);
  const server = await serve(buildA);
  const { context, page, cdp, problems } = await phone(path.join(work, 'profile'), { width: 412, height: 915 });
  t.after(async () => { await context.close(); await server.stop(); fs.rmSync(work, { recursive: true, force: true }); });

  // The first start fetches the music and the later levels' emoji behind the first screen: held
  // back here until the game has been seen going without them.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route(/\/later\/(NotoColorEmoji\.ttf|music_main\.ogg)$/, async (route) => { await held; await route.continue(); });
  await page.goto(server.url);
  await until(page, 'the tutorial', atTutorial, 60000);
  await page.waitForTimeout(1000);
  const without = await later(page);
  assert.ok(without.pending.includes('/assets/sounds/music_main.ogg'), JSON.stringify(without));
  assert.ok(!without.sounding.includes('music_main'), 'a track with no file sounds');
  assert.strictEqual((await picture(page, 'Sprites/PuzzleImages/1')).lacksEmoji, false, 'the first level lacks an emoji');
  const before = await picture(page, aLaterLevel);
  assert.strictEqual(before.lacksEmoji, true, 'the start carried a later level\'s emoji');
  release();
  await allArrived(page, 'the first start');
  await page.unroute(/\/later\//);
  for (const end = Date.now() + 15000; !(await later(page)).sounding.includes('music_main');) {
    assert.ok(Date.now() < end, 'the track never sounded once it arrived');
    await page.waitForTimeout(200);
  }
  const after = await picture(page, aLaterLevel);
  assert.strictEqual(after.lacksEmoji, false, 'the later level still lacks an emoji once the font is there');
  assert.deepStrictEqual([after.width, after.height], [before.width, before.height]);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepStrictEqual(installabilityErrors, [], 'Chromium would not install the page');
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, []);
  assert.strictEqual(JSON.parse(manifest.data).display, 'standalone');

  // The worker has the whole build, and nothing else, under this build's version.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  for (const end = Date.now() + 60000; Object.values(await offlineCopy(page)).flat().length < files.length;) {
    assert.ok(Date.now() < end, 'the worker never kept the whole build');
    await page.waitForTimeout(200);
  }
  assert.deepStrictEqual(await offlineCopy(page), { [`lexorra-${version(buildA)}`]: [...files].sort() });

  // No server at all from here: a reload, a new player's first level to its end, and another
  // reload that keeps the progress. The game's backend calls fail and are not kept.
  await server.stop();
  await context.setOffline(true);
  await page.reload();
  await until(page, 'the tutorial offline', atTutorial, 60000);
  await allArrived(page, 'offline');
  assert.strictEqual((await picture(page, aLaterLevel)).lacksEmoji, false, 'offline, a later level lacks an emoji');
  assert.ok((await later(page)).sounding.includes('music_main'), 'offline, no music');
  await playFirstLevel(page);
  await page.waitForFunction(() => Module.lexorraPersisted > 0);
  await page.reload();
  const offlineAgain = await until(page, 'the game offline again', (s) => s.screen !== null, 60000);
  assert.strictEqual(offlineAgain.globals.TutorialsCompleted, 1);
  await page.waitForTimeout(1000);
  assert.strictEqual((await state(page)).texts._levelText, 'LEVEL 2');
  assert.deepStrictEqual(Object.values(await offlineCopy(page)), [[...files].sort()]);

  // A new build on the server: found while this run plays, taken only at the next start.
  copyBuild(buildB);
  const pageB = path.join(buildB, 'index.html');
  fs.writeFileSync(pageB, fs.readFileSync(pageB, 'utf8').replace('<title>', '<meta name="lexorra-build" content="b"><title>'));
  execFileSync('python3', [path.join(repo, 'scripts/web-finish'), buildB, path.join(repo, 'src/platform/web/sw.js'),
    path.join(root, 'CMakeFiles/later.json')]);
  assert.notStrictEqual(version(buildB), version(buildA));
  server.root = buildB;
  await new Promise((resolve) => server.listen(Number(new URL(server.url).port), '127.0.0.1', resolve));
  await context.setOffline(false);
  await page.reload();
  await until(page, 'the old build started', (s) => s.screen !== null, 60000);
  for (const end = Date.now() + 60000; !(await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.waiting !== null)));) {
    assert.ok(Date.now() < end, 'the new build never installed');
    await page.waitForTimeout(200);
  }
  const build = () => page.evaluate(() => { const m = document.querySelector('meta[name=lexorra-build]'); return m ? m.content : 'a'; });
  assert.strictEqual(await build(), 'a', 'the new build was taken mid-run');
  assert.ok(`lexorra-${version(buildA)}` in await offlineCopy(page), 'the running build lost its offline copy');
  await page.reload();
  await until(page, 'the new build started', (s) => s.screen !== null, 60000);
  assert.strictEqual(await build(), 'b', 'the new build was not taken at the next start');
  assert.deepStrictEqual(await offlineCopy(page), { [`lexorra-${version(buildB)}`]: [...files].sort() });
  const kept = await until(page, 'the save on the new build', (s) => s.texts._levelText === 'LEVEL 2');
  assert.strictEqual(kept.globals.TutorialsCompleted, 1);

  // To the board, with a letter typed.
  if (kept.screen !== 'MainGame') {
    await touch(page, 'PlayLexorraButton');
    await until(page, 'the play screen', (s) => s.screen === 'MainGame' && s.popups.length === 0);
  }
  await page.waitForTimeout(1500);
  await touch(page, 'Key_E');
  await page.waitForTimeout(800);
  const board = await state(page);
  await page.screenshot({ path: path.join(shots, 'phone-412x915-play.png') });

  // Hidden mid-level (another app in front): silent and frozen; shown again: the same board, sound
  // back. Headless Chromium keeps every tab visible, so the page is told it is hidden the way a
  // phone tells it (visibilitychange, then a freeze).
  const audio = () => page.evaluate(() => [document.visibilityState, Module.SDL2.audioContext.state]);
  const visibility = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  assert.deepStrictEqual(await audio(), ['visible', 'running']);
  await visibility(true);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended');
  assert.deepStrictEqual(await audio(), ['hidden', 'suspended']);
  await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
  await new Promise((r) => setTimeout(r, 1500));
  await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  await visibility(false);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running');
  await page.waitForTimeout(800);
  const shown = await state(page);
  assert.strictEqual(shown.screen, 'MainGame');
  assert.deepStrictEqual(shown.texts, board.texts, 'the board changed over a hide and show');

  // The back gesture: on the board it does what Escape does there (home); on home it asks before
  // quitting, and answering it with another back stays in the game.
  const url = page.url();
  await page.goBack({ waitUntil: 'commit' });
  await until(page, 'home after the back gesture', (s) => s.screen === 'MainMenu');
  await page.waitForTimeout(1000);
  await page.goBack({ waitUntil: 'commit' });
  const asked = await until(page, 'the quit question', (s) => s.popups.includes('GeneralPopup'));
  assert.strictEqual(asked.texts._generalPopupText, 'Are you sure you want to quit the game?');
  await page.waitForTimeout(700);
  await page.screenshot({ path: path.join(shots, 'phone-412x915-quit.png') });
  await page.goBack({ waitUntil: 'commit' });
  await until(page, 'the question closed', (s) => s.screen === 'MainMenu' && !s.popups.includes('GeneralPopup'));
  assert.strictEqual(page.url(), url);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForTimeout(1500);
  await page.screenshot({ path: path.join(shots, 'phone-390x844-home.png') });

  assert.deepStrictEqual(problems, []);
});
