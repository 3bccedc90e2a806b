// The game's backend is the page's own origin (bash scripts/web serve puts lexorra-server behind
// it): a configuration overlay, passed as --config, says so.
Module['arguments'] = (Module['arguments'] || []).concat(['--config', '/web-config.json']);

// The player's data folder lives in IndexedDB: read before the game starts, written back after
// the store saves (see WebMainLoop.cpp) and when the page is hidden or left.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var secure = location.protocol === 'https:';
  var port = Number(location.port) || (secure ? 443 : 80);
  // The realtime socket too: the page's server passes its upgrade on to the socket listener.
  FS.writeFile('/web-config.json', JSON.stringify({ backend: {
    scheme: secure ? 'https' : 'http', host: location.hostname || '127.0.0.1',
    port: port, socketPort: port } }));
  FS.mkdir('/libsdl');  // SDL's per-user folder in the browser
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('lexorra-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('lexorra: saved data could not be read', err);
    removeRunDependency('lexorra-saves');
  });
  // Ask the browser to keep the data under storage pressure (it may say no).
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
});

(function () {
  var busy = false, again = false;
  Module['lexorraPersisted'] = 0;  // completed writes, for tests
  Module['lexorraPersist'] = function persist() {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('lexorra: saved data could not be written', err);
      else Module['lexorraPersisted']++;
      if (again) { again = false; persist(); }
    });
  };
  function flush() {
    if (!Module['calledRun']) return;
    try { Module['ccall']('lexorra_web_flush', null, [], []); } catch (e) { console.warn('lexorra: flush failed', e); }
  }
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') flush(); });
  window.addEventListener('pagehide', flush);
})();

// The viewport's safe-area insets (notch, rounded corners, home bar) in CSS pixels, top, right,
// bottom, left: the canvas covers the whole viewport, and the game keeps its design area inside
// them while backgrounds run underneath (Renderer::UpdateViewport asks at every resize).
Module['lexorraSafeInsets'] = function () {
  var probe = document.getElementById('lexorra-safe-area');
  if (!probe) {
    probe = document.createElement('div');
    probe.id = 'lexorra-safe-area';
    probe.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;pointer-events:none;' +
      'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
    document.body.appendChild(probe);
  }
  var s = getComputedStyle(probe);
  return [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map(function (v) { return parseFloat(v) || 0; });
};
