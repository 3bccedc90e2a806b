// The page's side of the game, before the runtime loads: where it draws, where its output goes,
// the loading bar. A file of its own, not inline, so the page's policy can refuse inline scripts.
performance.mark('page: shell');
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
  // The module, the data package and the saves are all in (bench/web-start.js reads the marks).
  monitorRunDependencies: function (left) { if (left === 0) performance.mark('page: loaded'); },
};
window.addEventListener('error', function () { statusBox.textContent = 'Lexorra could not start in this browser.'; });
