// How the page behaves on a phone: the system back gesture is the game's back key, a hidden page
// is silent, sound starts on the first touch, touches never zoom or select, and the phone's
// keyboard opens only for the game's text fields.
(function () {
  // Back: one history entry of our own sits above the page; going back from it is the Escape key
  // (the game decides: its home screen asks before quitting), and the entry is put back. It is
  // pushed on the first touch, because Chromium's back button skips entries a page added without
  // the player's gesture.
  var guarded = false, leaving = false;
  function guard() {
    if (guarded || leaving) return;
    guarded = true;
    history.pushState({ lexorra: 'back' }, '');
  }
  function key(type) {
    window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, which: 27, bubbles: true }));
  }
  window.addEventListener('popstate', function () {
    if (leaving || !guarded) return;
    guarded = false;
    key('keydown');
    key('keyup');
    guard();
  });
  // The game quit (the player said yes on home): leave the page the way they came in, or close
  // the installed app's window; where neither is allowed, say so and offer a new start.
  Module['lexorraQuit'] = function () {
    leaving = true;
    // The last save reaches IndexedDB before the page goes.
    FS.syncfs(false, function () {
      history.go(guarded ? -2 : -1);
      setTimeout(closed, 400);
    });
  };
  function closed() {
    window.close();
    var box = document.createElement('div');
    box.id = 'closed';
    box.textContent = 'See you soon! Tap to play again.';
    box.addEventListener('click', function () { location.reload(); });
    document.body.appendChild(box);
  }

  // Sound: browsers keep an AudioContext suspended until a gesture. Emscripten's own resume
  // listens to touchstart, which Chromium does not count as one; touchend and pointerup do.
  function audio() { return Module['SDL2'] && Module['SDL2'].audioContext; }
  function unlock() {
    guard();
    var ctx = audio();
    if (ctx && ctx.state === 'suspended' && document.visibilityState === 'visible') ctx.resume();
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, unlock, { capture: true, passive: true });
  });
  // Hidden: silence at once (SDL's mixer keeps feeding the context with no frames running); the
  // frame loop stops with the browser's animation frames and the store is flushed (pre.js).
  var resumeOnShow = false;
  document.addEventListener('visibilitychange', function () {
    var ctx = audio();
    if (!ctx) return;
    if (document.visibilityState === 'hidden') {
      resumeOnShow = ctx.state === 'running';
      ctx.suspend();
    } else if (resumeOnShow) {
      ctx.resume();
    }
  });

  // No zoom, selection or callout from a long press or a double tap, whatever the browser makes
  // of the viewport tag.
  ['dblclick', 'selectstart', 'contextmenu', 'gesturestart'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); });
  });
  document.addEventListener('touchmove', function (e) { if (e.touches.length > 1) e.preventDefault(); }, { passive: false });

  // The phone's own keyboard, only for the game's text fields (the leaderboard's name): the
  // board has keys of its own, and nothing else on the page is editable, so the phone keeps its
  // keyboard shut everywhere else. A field the game focuses focuses this input; what the phone
  // types in it goes to the game as the keypresses SDL reads, and the input stays empty.
  var field = null;
  function textField() {
    if (field) return field;
    field = document.createElement('input');
    field.id = 'text-field';
    field.type = 'text';
    field.autocomplete = 'off';
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('autocorrect', 'off');
    field.spellcheck = false;
    field.setAttribute('enterkeyhint', 'done');
    field.setAttribute('aria-label', 'Name');
    field.addEventListener('keypress', function (e) { e.stopPropagation(); });  // the input event brings it
    field.addEventListener('input', function () {
      var text = field.value;
      field.value = '';
      for (var i = 0; i < text.length; ++i) {
        var code = text.charCodeAt(i);
        window.dispatchEvent(new KeyboardEvent('keypress', { key: text[i], charCode: code, keyCode: code, which: code }));
      }
    });
    document.body.appendChild(field);
    return field;
  }
  Module['lexorraTextField'] = function (on) {
    if (on) textField().focus({ preventScroll: true });
    else if (field) field.blur();
  };
})();
