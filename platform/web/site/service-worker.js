// The release's service worker (sw.js beside the page; platform/web/release.mjs fills in the
// release and its files): every file of the release is cached when it installs, so that the game
// starts and plays, music included, with no network at all.
// The page and the manifest are asked of the network first, so that a new release is played as
// soon as it is published, and from the cache when the network cannot answer. Every other file
// is named by its release's folder and never changes: from the cache. A page of the release before stays whole
// while it runs, as its cache is kept until the next release after it.
const RELEASE = '@RELEASE@';
const FILES = ['@FILES@'];
const CACHE = `warrens-${RELEASE}`;
const PREFIX = 'warrens-';
// A network that neither answers nor fails: the cached page after this long.
const PAGE_TIMEOUT = 4000;
// A release's folder is named by its hash.
const RELEASE_FILE = /^[0-9a-f]{12}\//;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // A file of the release's folder never changes: a copy the browser has already is right.
    // The page and the manifest, which do change, come from the server.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: RELEASE_FILE.test(file) ? 'default' : 'no-store' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const older = (await caches.keys()).filter((name) => name.startsWith(PREFIX) && name !== CACHE);
    // In the order they were made: all but the latest of them go.
    await Promise.all(older.slice(0, -1).map((name) => caches.delete(name)));
    await self.clients.claim();
  })());
});

async function latest(request) {
  const key = request.mode === 'navigate' ? './' : request.url;
  const cached = () => caches.open(CACHE).then((cache) => cache.match(key));
  try {
    // Asked of the server whole, never of the HTTP cache: a host that sends no cache headers
    // would keep the old page a while, and one that revalidates by the second could take a page
    // replaced within the same second for the old one. The page is a few kilobytes.
    const response = await Promise.race([
      fetch(request.url, { cache: 'no-store', credentials: 'same-origin' }),
      new Promise((_, reject) => setTimeout(() => reject(new Error('no answer')), PAGE_TIMEOUT)),
    ]);
    if (response.ok) return response;
    return (await cached()) ?? response;
  } catch (error) {
    const response = await cached();
    if (response) return response;
    throw error;
  }
}

async function file(request) {
  return (await caches.match(request)) ?? fetch(request);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (!request.url.startsWith(self.registration.scope)) return;
  const name = request.url.slice(self.registration.scope.length);
  event.respondWith(RELEASE_FILE.test(name) ? file(request) : latest(request));
});
