// The offline copy (sw.js): registered on every start. A version that a previous run installed
// is waiting; it is taken now, while the game has not started, and the page starts over on it,
// so a player is never switched to new files mid-level.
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
  sw.register('sw.js').then(function (reg) {
    if (!reg.waiting || !sw.controller) {
      clearTimeout(patience);
      start();
      // Look for a newer build now: it installs beside this run and waits for the next start.
      if (sw.controller) reg.update().catch(function () {});
      return;
    }
    sw.addEventListener('controllerchange', function () { if (!started) location.reload(); });
    reg.waiting.postMessage('lexorra-take-new-version');
  }, function (err) {
    console.warn('lexorra: no offline copy', err);
    clearTimeout(patience);
    start();
  });
});
