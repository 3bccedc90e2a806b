// Idle cost of the browser build in Debian's Chromium (headless, phone viewport): CPU time of
// all of Chromium's processes (browser, renderer, GPU, utility) over a quiet interval, read from
// /proc, beside an empty page, and the frames the game ran meanwhile (its own frame counter).
// Cases, in one browser: an empty page; a new player's play screen with the tutorial over it;
// the level end after the first level; home, with the music on and then switched off in the
// settings. Run by bench/web-idle-cpu.sh.
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const harness = require('../tests/web/harness');
const { chromiumPath, launchArgs, serve, state, until, touch, atTutorial, playFirstLevel } = harness;

const root = process.env.LEXORRA_WEB_BUILD || path.join(__dirname, '../build-web');
const settleMs = 1000 * Number(process.env.SETTLE || 5);
const secs = Number(process.env.SECONDS_MEASURED || 20);
const ticks = 100;  // USER_HZ on Linux

// Every process below this one (node -> Chromium's browser -> its children).
function descendants(pid) {
  const kids = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(name));
    } catch (e) { /* gone meanwhile */ }
  }
  const out = [];
  const walk = (p) => { for (const k of kids.get(p) || []) { out.push(k); walk(k); } };
  walk(pid);
  return out;
}
function cpuTicks(pids) {
  const t = new Map();
  for (const p of pids) {
    try {
      const f = fs.readFileSync(`/proc/${p}/stat`, 'utf8').slice(0).split(') ')[1].split(' ');
      t.set(p, Number(f[11]) + Number(f[12]));  // utime + stime
    } catch (e) { /* gone */ }
  }
  return t;
}
// Which of Chromium's processes: browser, renderer, gpu-process, or a utility's service.
function kind(pid) {
  try {
    const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
    const type = (args.find((x) => x.startsWith('--type=')) || '--type=browser').slice(7);
    const sub = args.find((x) => x.startsWith('--utility-sub-type='));
    return sub ? sub.slice(19).replace(/\.mojom\..*/, '') : type;
  } catch (e) { return 'gone'; }
}
// Percent of one core used by Chromium over SECS seconds (processes alive at both ends).
async function measure(page) {
  const pids = descendants(process.pid);
  const a = cpuTicks(pids);
  if (page) await stats(page);  // resets the game's counters
  await new Promise((r) => setTimeout(r, secs * 1000));
  const game = page ? await stats(page) : { frames: 0, drawn: 0 };
  const b = cpuTicks(pids);
  let used = 0;
  const byKind = {};
  for (const [p, v] of b) {
    if (!a.has(p)) continue;
    used += v - a.get(p);
    const k = kind(p);
    byKind[k] = (byKind[k] || 0) + v - a.get(p);
  }
  const split = Object.entries(byKind).filter(([, v]) => v > 0).sort((x, y) => y[1] - x[1])
    .map(([k, v]) => `${k} ${(100 * v / ticks / secs).toFixed(2)}`).join(', ');
  return { cpu: (100 * used / ticks / secs).toFixed(2), frames: `${game.frames}/${game.drawn}`, split };
}
const stats = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('lexorra_web_frame_stats', 'string', [], [])));

(async () => {
  const server = await serve(root);
  const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
  const rows = [];
  try {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
    const page = await context.newPage();
    await page.setContent('<!doctype html><title>empty</title><body style="background:#222"></body>');
    await page.waitForTimeout(settleMs);
    rows.push(['an empty page', await measure(null)]);

    await page.goto(server.url);
    await until(page, 'the tutorial', atTutorial, 60000);
    await page.waitForTimeout(settleMs);
    rows.push(['play screen, tutorial popup', await measure(page)]);

    await playFirstLevel(page);
    await page.waitForTimeout(settleMs);
    rows.push(['level end after level 1', await measure(page)]);

    await touch(page, 'HomeButton');
    await until(page, 'home', (s) => s.screen === 'MainMenu', 15000);
    await page.waitForTimeout(settleMs);
    rows.push(['home (its tutorial)', await measure(page)]);

    // The same screen with the music switched off in the settings: what mixing it costs.
    await touch(page, 'SettingsButton');
    await until(page, 'settings', (s) => s.screen === 'SettingsMenu', 15000);
    await touch(page, 'musicOnButtonImage');
    await page.waitForTimeout(500);
    await touch(page, 'BackButton');
    await until(page, 'home again', (s) => s.screen === 'MainMenu', 15000);
    await page.waitForTimeout(settleMs);
    rows.push(['home, music off', await measure(page)]);
  } finally {
    await browser.close();
    await server.stop();
  }
  console.log(`browser idle cost: Chromium's processes, CPU over ${secs} s after a ${settleMs / 1000} s settle`);
  console.log('| page | CPU (% of a core) | game frames run/drawn | by process |');
  console.log('| --- | --- | --- | --- |');
  for (const [name, r] of rows) console.log(`| ${name} | ${r.cpu} % | ${name === 'an empty page' ? '—' : r.frames} | ${r.split} |`);
})().catch((e) => { console.error(e); process.exit(1); });
