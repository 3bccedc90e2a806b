// Start-up of the browser build as a phone on a 4G network would see it: Chromium under the
// DevTools protocol's network emulation (9 Mbit/s down, 40 ms round trip) and a 4x CPU slowdown.
// Prints, per run, the time from navigation to the first interactive frame (a new player's play
// screen with the tutorial over it) and the bytes that crossed the network before it, for a cold
// start (a new profile) and a warm one (the same profile opening the page again, from the service
// worker where there is one); after the cold start's figure, in brackets, the bytes the page
// fetched after that frame until its worker was ready (what it fetches behind the first
// screen), and with WEB_START_FILES=1 each file's bytes. Needs a server already serving the build:
//   node bench/web-start.js http://127.0.0.1:8080/ [RUNS]
// Uses tests/web's playwright-core (bash tests/web/run installs it).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require(path.join(__dirname, '../tests/web/node_modules/playwright-core'));

const args = process.argv.slice(2).filter((a) => a !== '--steps');
const steps = process.argv.includes('--steps');
const url = args[0] || 'http://127.0.0.1:8080/';
const runs = Number(args[1] || 3);
const chromiumPath = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
const MiB = 1048576;

async function openPage(context) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 40, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 / 4 });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  let bytes = 0;
  const urls = new Map(), files = [];
  cdp.on('Network.responseReceived', (e) => { urls.set(e.requestId, e.response.url); });
  cdp.on('Network.loadingFinished', (e) => {
    bytes += e.encodedDataLength;
    files.push([new URL(urls.get(e.requestId) || 'about:blank').pathname, e.encodedDataLength]);
  });
  return { page, bytes: () => bytes, files };
}

async function timeToInteractive(page) {
  await page.goto(url, { waitUntil: 'commit' });
  const handle = await page.waitForFunction(() => {
    try {
      const s = JSON.parse(Module.ccall('lexorra_web_state', 'string', [], []));
      if (s.screen === 'MainGame' && s.popups.includes('Tutorials')) return performance.now();
    } catch (e) { /* not started yet */ }
    return false;
  }, null, { polling: 50, timeout: 120000 });
  return handle.jsonValue();
}

async function timeline(page) {
  return page.evaluate(() => {
    const at = (t) => Math.round(t);
    const files = performance.getEntriesByType('resource').filter((e) => /\/(index\.(js|wasm|data)|shell\.js)$/.test(e.name))
      .map((e) => `${e.name.replace(/.*\//, '')} ${at(e.startTime)}-${at(e.responseEnd)}`);
    const marks = performance.getEntriesByType('mark').map((e) => `${e.name.replace(/^(page|lexorra): /, '')} ${at(e.startTime)}`);
    return `files: ${files.join(', ')}\n    steps: ${marks.join(', ')}`;
  });
}

(async () => {
  const browser = { executablePath: chromiumPath, args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--disable-background-networking', '--disable-component-update', '--no-first-run'] };
  const phone = { viewport: { width: 412, height: 915 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };
  for (let i = 0; i < runs; ++i) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lexorra-bench-'));
    const context = await chromium.launchPersistentContext(profile, { ...browser, ...phone });
    try {
      const cold = await openPage(context);
      const coldMs = await timeToInteractive(cold.page);
      const coldBytes = cold.bytes(), coldFiles = cold.files.length;
      const coldSteps = steps ? await timeline(cold.page) : '';
      // Let the service worker (if any) finish its precache before the warm start: it installs
      // once the files fetched behind the first screen are in.
      await cold.page.evaluate(() => Promise.race([
        'serviceWorker' in navigator ? navigator.serviceWorker.ready : null,
        new Promise((resolve) => setTimeout(resolve, 30000))]));
      await cold.page.waitForTimeout(1000);
      if (process.env.WEB_START_FILES) {
        cold.files.forEach(([name, n], k) => console.log(`web-start:   ${k < coldFiles ? 'before' : 'after '} ${name} ${n}`));
      }
      await cold.page.close();
      const warm = await openPage(context);
      const warmMs = await timeToInteractive(warm.page);
      const warmSteps = steps ? await timeline(warm.page) : '';
      console.log(`web-start: run ${i + 1}: cold ${Math.round(coldMs)} ms, ${(coldBytes / MiB).toFixed(2)} MiB over the network ` +
                  `(+${((cold.bytes() - coldBytes) / MiB).toFixed(2)} MiB after); ` +
                  `warm ${Math.round(warmMs)} ms, ${(warm.bytes() / MiB).toFixed(2)} MiB`);
      if (steps) console.log(`  cold ${coldSteps}\n  warm ${warmSteps}`);
    } finally {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
})().catch((e) => { console.error(e); process.exit(1); });
