// The page's side of the game, before the runtime loads: where it draws, where its output goes,
// the loading bar. A file of its own, not inline, so the page's policy can refuse inline scripts.
performance.mark('page: shell');
var splash = document.getElementById('splash');
var statusBox = document.getElementById('status');
var progress = document.getElementById('progress');
var Module = {
  canvas: document.getElementById('canvas'),
  print: function (t) { console.log(t); },
  printErr: function (t) { console.warn(t); },
  setStatus: function (t) {
    var m = /\((\d+(\.\d+)?)\/(\d+)\)/.exec(t || '');
    if (m) progress.value = Number(m[1]) / Number(m[3]);
  },
  onRuntimeInitialized: function () { performance.mark('page: runtime ready'); statusBox.remove(); },
  // How long the page's splash has been up, from its first paint (the logo; without paint
  // timing, the first animation frame after this script), so the game's splash only waits the
  // rest of its second (platform/PageSplash.h). 0: not shown yet (a hidden tab).
  lexorraSplashShownMs: function () {
    var paint = performance.getEntriesByName('first-contentful-paint')[0];
    var at = paint ? paint.startTime : firstFrameAt;
    return at ? performance.now() - at : 0;
  },
  // The game's first frame is on the canvas underneath.
  lexorraSplashHandover: function () { splash.remove(); },
  // The module, the data package and the saves are all in (bench/web-start.js reads the marks).
  monitorRunDependencies: function (left) { if (left === 0) performance.mark('page: loaded'); },
};
var firstFrameAt = 0;
requestAnimationFrame(function () { firstFrameAt = performance.now(); });
window.addEventListener('error', function () { statusBox.textContent = 'Lexorra could not start in this browser.'; });
