// The game's service worker: it keeps the whole site in one cache per build, so the installed
// game starts and plays with no network. The build writes its id and its file list in here
// (platform/web/site.cmake); a new build is therefore a new worker, which the browser finds on
// the page's next start (this file is never cached by name), fetches in full, and switches to
// at once: it takes over the open pages and drops the older builds' caches. A page that is
// already running keeps the build it was started with; the one started next gets the new one.
//
// Content-hashed files never change, so they come from the cache. The page itself comes from
// the network while there is one (a new build is seen on the first start after it), from the
// cache otherwise. Everything else the game asks for (the game server's /games/… and the
// pictures under /graph/…) is left to the network: the game has its own picture cache and an
// old leaderboard must not pass for a current one.

const BUILD = '@BUILD_ID@';
const FILES = [/* @SITE_FILES@ */];
const CACHE = 'velunor-' + BUILD;
const PAGE = 'index.html';
// A hashed name: a part of 8 or more hex digits, digits and letters mixed, before the extension.
const HASHED = /[.\-_](?=[0-9a-f]*[0-9])(?=[0-9a-f]*[a-f])[0-9a-f]{8,}\.[^/]+$/;
// How long a start waits for the network before it takes the cached page.
const PAGE_TIMEOUT_MS = 4000;

const scopePath = new URL(self.registration.scope).pathname;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // All or nothing: a build is never half kept. The page is asked past any HTTP cache.
    await cache.addAll(FILES.map((name) => new Request(name, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('velunor-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function fromCacheFirst(request) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(request, { ignoreSearch: true });
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}

// The network's answer when it comes in time, else the cached copy; the cache keeps the
// newest answer. `key` is what it is kept under (the page under one name whatever its query).
async function fromNetworkFirst(request, key) {
  const cache = await caches.open(CACHE);
  const cached = await cache.match(key, { ignoreSearch: true });
  const network = fetch(request).then(async (response) => {
    if (response.ok && !response.redirected) await cache.put(key, response.clone());
    return response;
  });
  if (!cached) return network;
  const late = new Promise((resolve) => setTimeout(() => resolve(null), PAGE_TIMEOUT_MS));
  try {
    return (await Promise.race([network, late])) || cached;
  } catch (error) {
    return cached;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  // Only the site's own files; the game's requests to its server go out untouched.
  if (url.origin !== self.location.origin || !url.pathname.startsWith(scopePath)) return;
  const name = url.pathname.slice(scopePath.length);
  if (request.mode === 'navigate' || name === '' || name === PAGE) {
    event.respondWith(fromNetworkFirst(request, PAGE));
  } else if (HASHED.test(name)) {
    event.respondWith(fromCacheFirst(request));
  } else {
    event.respondWith(fromNetworkFirst(request, request));
  }
});
