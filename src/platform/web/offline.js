// The offline copy (sw.js). A version that a previous run installed is waiting; it is taken
// while the game has not started, and the page starts over on it, so a player is never
// switched to new files mid-level. The worker is registered (and asked to look for a newer
// build) only once the game runs: its install then revalidates the files this start has just
// put in the browser's cache instead of downloading them a second time beside the game.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  var sw = navigator.serviceWorker;
  addRunDependency('lexorra-version');
  var started = false;
  function start() {
    if (started) return;
    started = true;
    removeRunDependency('lexorra-version');
  }
  // However the worker behaves, the game starts (at worst on the files it already has).
  var patience = setTimeout(start, 4000);
  sw.getRegistration().then(function (reg) {
    if (!reg || !reg.waiting || !sw.controller) { clearTimeout(patience); start(); return; }
    sw.addEventListener('controllerchange', function () { if (!started) location.reload(); });
    reg.waiting.postMessage('lexorra-take-new-version');
  }, function () {
    clearTimeout(patience);
    start();
  });
});
// The files the start went without (later.js) come first, so that install finds them in the
// browser's cache too instead of fetching them a second time beside the page.
Module['postRun'] = Module['postRun'] || [];
Module['postRun'].push(function () {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  var sw = navigator.serviceWorker;
  var later = Module['lexorraLaterDone'] || Promise.resolve();
  var patience = new Promise(function (resolve) { setTimeout(resolve, 30000); });
  Promise.race([later, patience]).then(function () {
    setTimeout(function () {
      sw.register('sw.js').then(function (reg) {
        if (sw.controller) reg.update().catch(function () {});
      }, function (err) { console.warn('lexorra: no offline copy', err); });
    }, 1500);
  });
});
