// What the start goes without (the music, the emoji of the later levels; /later.json lists
// them): fetched one after another once the game's first screen is up, so none of it delays
// that screen, written where the game looks for it and announced to the game, which then plays
// or redraws what was waiting. The service worker keeps them too, so an offline start has them.
(function () {
  var settle;
  // Resolves when every file is in (or the page gave up on one); shell.js waits for it before
  // it lets the service worker fetch the same files for its cache.
  Module['lexorraLaterDone'] = new Promise(function (resolve) { settle = resolve; });
  var asked = false;

  function arrived(entry, bytes) {
    var part = entry.path + '.part';
    FS.writeFile(part, bytes);
    FS.rename(part, entry.path);  // a reader of the old file keeps it until it lets go
    Module['ccall']('lexorra_web_arrived', null, ['string'], [entry.path]);
  }

  function fetchFrom(list, i, failed) {
    if (i >= list.length) {
      if (failed.length) {
        // Offline before the worker had them: try the rest once the network is back.
        window.addEventListener('online', function () { fetchFrom(failed, 0, []); }, { once: true });
      }
      settle();
      return;
    }
    var entry = list[i];
    fetch(entry.url).then(function (r) {
      if (!r.ok) throw new Error(entry.url + ': HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (buffer) {
      arrived(entry, new Uint8Array(buffer));
    }).catch(function (err) {
      console.warn('lexorra: not fetched now:', err && err.message ? err.message : err);
      failed.push(entry);
    }).then(function () { fetchFrom(list, i + 1, failed); });
  }

  Module['lexorraFetchLater'] = function () {
    if (asked) return;
    asked = true;
    var list = [];
    try { list = JSON.parse(FS.readFile('/later.json', { encoding: 'utf8' })); } catch (e) { /* nothing comes later */ }
    // After the frame being made now is on the screen.
    requestAnimationFrame(function () { setTimeout(function () { fetchFrom(list, 0, []); }, 0); });
  };
})();
