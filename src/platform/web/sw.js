// The game's offline copy. scripts/web-finish fills in the version (a hash of the files' content)
// and the file list, so every build that changes a byte is a new worker and a new cache.
// The page's own files are served cache-first; everything else (the API, the realtime socket,
// anything not listed) goes to the network untouched and is never stored.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `lexorra-${VERSION}`;
const BASE = new URL('./', self.location).pathname;

self.addEventListener('install', (event) => {
  // no-cache: the browser's HTTP cache may still hold the previous build's files.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('lexorra-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// A new version waits until the page asks for it, which it does only while starting (before the
// game runs), so nobody is switched mid-level.
self.addEventListener('message', (event) => {
  if (event.data === 'lexorra-take-new-version') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(BASE)) return;
  let name = url.pathname.slice(BASE.length);
  if (request.mode === 'navigate' && (name === '' || name === 'index.html')) name = 'index.html';
  else if (url.search || !FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(name)).then((hit) => hit || fetch(request)));
});
