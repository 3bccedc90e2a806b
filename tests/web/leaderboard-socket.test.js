// The browser build served by a live lexorra-server (--web-root), its API and socket on the page's origin:
// a player opens the leaderboard from home, types a name with the phone's keyboard (the page's
// text input, as an input method fills it), the game signs in, its realtime socket opens through
// the page's origin, and leaving the page closes it. Needs the desktop build's server
// and save tool (build/), which CI's desktop step makes first; skipped without them.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const { chromium } = require('playwright-core');

const repo = path.join(__dirname, '../..');
const root = process.env.LEXORRA_WEB_BUILD || path.join(repo, 'build-web');
const build = process.env.LEXORRA_BUILD || path.join(repo, 'build');
const serverBin = path.join(build, 'server/lexorra-server');
const saveBin = path.join(build, 'lexorra-save');
const chromiumPath = process.env.CHROMIUM || '/usr/lib/chromium/chromium';

async function waitFor(what, check, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const v = await check();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

test('the browser game keeps its realtime socket through the page origin', { skip: !fs.existsSync(serverBin) || !fs.existsSync(saveBin) }, async (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lexorra-web-socket-'));
  const children = [];
  t.after(() => { for (const c of children) c.kill('SIGTERM'); fs.rmSync(work, { recursive: true, force: true }); });

  // A player past the leaderboard's unlock level, with today's daily challenge done.
  const saveDir = path.join(work, 'save');
  const today = new Date().toISOString().slice(0, 10);
  for (const args of [['tutorials_completed', '1', '--int'], ['main_menu_tutorial_completed', '1', '--int'],
    ['player_session_count', '4', '--int'], ['check_unlock_all_challenges', '1', '--int'],
    ['levels_grand_total', '14', '--int'], ['Player_Current_Level_New', '15', '--protected', '--int'],
    ['Player_Level_New', '15', '--protected', '--int'],
    ['daily_challenge_level_completed_1', '1', '--int'], ['DC_LastChallengeDay', `${today}T00:00:00`]]) {
    execFileSync(saveBin, ['--data-dir', saveDir, 'set', ...args]);
  }
  const save = fs.readFileSync(path.join(saveDir, 'preferences.json'));

  const key = JSON.parse(fs.readFileSync(path.join(repo, 'assets/config/lexorra.json'))).backend.serverKey;
  const portFile = path.join(work, 'port');
  const serverLog = path.join(work, 'server.log');
  const server = spawn(serverBin, ['--listen', '127.0.0.1:0', '--data-dir', path.join(work, 'srv'), '--port-file', portFile,
    '--web-root', root], { env: { ...process.env, LEXORRA_SERVER_KEY: key }, stdio: ['ignore', 'ignore', fs.openSync(serverLog, 'w')] });
  children.push(server);
  await waitFor('the server', () => fs.existsSync(portFile));
  const pagePort = parseInt(fs.readFileSync(portFile, 'utf8'), 10);
  const log = () => fs.readFileSync(serverLog, 'utf8');

  const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'] });
  t.after(() => browser.close().catch(() => {}));
  const page = await (await browser.newContext({ viewport: { width: 540, height: 960 } })).newPage();
  // The server's Content-Security-Policy is in force here: the game must need nothing it refuses.
  const refused = [];
  page.on('console', (m) => { if (/Content Security Policy/i.test(m.text())) refused.push(m.text()); });
  const started = () => page.evaluate(() => typeof Module !== 'undefined' && Module.calledRun === true);
  const state = () => page.evaluate(() => JSON.parse(Module.ccall('lexorra_web_state', 'string', [], [])));
  await page.goto(`http://127.0.0.1:${pagePort}/`);
  // Replace the new player's save in IndexedDB and reload. The running game's own writes stop
  // first, and one still in flight is let finish, so it cannot put the old save back.
  const inject = () => page.evaluate(async (bytes) => {
    Module.lexorraPersist = () => {};
    await new Promise((resolve) => setTimeout(resolve, 700));
    const find = (dir) => {
      for (const n of FS.readdir(dir)) {
        if (n === '.' || n === '..') continue;
        const p = `${dir}/${n}`;
        if (FS.isDir(FS.stat(p).mode)) { const f = find(p); if (f) return f; } else if (n === 'preferences.json') return p;
      }
      return null;
    };
    FS.writeFile(find('/libsdl'), new Uint8Array(bytes));
    await new Promise((resolve) => FS.syncfs(false, resolve));
  }, [...save]);
  let home = false;
  for (let attempt = 0; attempt < 3 && !home; ++attempt) {
    await waitFor('the game', started);
    await waitFor('a first screen', async () => (await state()).screen);
    await inject();
    await page.reload();
    await waitFor('the game again', started);
    home = await waitFor('a first screen', async () => (await state()).screen) === 'MainMenu';
  }
  assert.ok(home, 'the prepared save never reached the game');

  const centre = (name) => page.evaluate((n) => {
    const r = JSON.parse(Module.ccall('lexorra_web_node', 'string', ['string'], [n]));
    const box = Module.canvas.getBoundingClientRect();
    return r && { x: box.left + r.x, y: box.top + r.y };
  }, name);
  const at = await centre('LeaderboardButton');
  assert.ok(at, 'no leaderboard button on the home screen');
  assert.strictEqual(await page.evaluate(() => document.activeElement.tagName), 'BODY', 'a text input is focused outside a text field');
  await page.mouse.click(at.x, at.y);
  await waitFor('the name field', async () => (await state()).screen === 'LeaderboardMenu' && centre('_InputField'));
  await page.waitForTimeout(1500);
  // An avatar first: the name field waits for one.
  for (const name of ['ChangeAvatarButton', 'AvatarImage_3', 'SaveCurrentAvatarButton']) {
    const p = await waitFor(name, () => centre(name));
    await page.mouse.click(p.x, p.y);
    await page.waitForTimeout(1200);
  }
  const field = await centre('_InputField');
  await page.mouse.click(field.x, field.y);
  await waitFor('the phone keyboard', () => page.evaluate(() => document.activeElement.id === 'text-field'));
  await page.keyboard.insertText('Webby');
  await waitFor('the name in the field', async () => Object.values((await state()).texts).includes('Webby'));
  const confirm = await centre('UsernameConfirmButton');
  assert.ok(confirm, 'no confirm button');
  await page.mouse.click(confirm.x, confirm.y);
  const s = await waitFor('the signed-in board', async () => { const s = await state(); return s.screen === 'LeaderboardMenu' && s.globals.BackendInitialized === true && s; });
  assert.strictEqual(s.globals.Username, 'Webby');
  assert.notStrictEqual(await page.evaluate(() => document.activeElement.id), 'text-field', 'the phone keyboard stayed open');
  await waitFor('the socket on the server', () => log().includes('"socket connected"'));

  assert.deepStrictEqual(refused, [], 'the page policy refused something the game needs');
  await browser.close();  // leaving the page closes the socket
  await waitFor('the socket closed', () => log().includes('"socket closed"'));
});
