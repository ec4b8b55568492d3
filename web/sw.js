// The service worker: keeps the whole site in one cache per version, so the game starts with
// the network gone. scripts/web fills in the version (a hash of every file) and the file list.
// Of the sprite sets it keeps the one its page shows (sw.js?sprites=SET), the smallest when none
// is named; a page that changes its set registers the worker again, for a cache of that set.
//  - install fetches every file of this version; only when all arrived, each of the size and
//    SHA-256 that site.json lists, does it store them, and marks the cache complete last. A failed install leaves
//    nothing that is served: the cache is used only with its mark.
//  - activate deletes every other version's cache.
//  - fetch answers from the complete cache first, else from the network.
"use strict";

const VERSION = "__VERSION__";
const SPRITE_PARTS = __SPRITE_PARTS__;
const SETS = Object.keys(SPRITE_PARTS);
const SET = SETS.includes(new URL(location.href).searchParams.get("sprites"))
  ? new URL(location.href).searchParams.get("sprites")
  : SETS[0] || "";
const CACHE = "pairtales-" + VERSION + "-" + SET;
const FILES = __FILES__.concat(SPRITE_PARTS[SET] || []);
const COMPLETE = "__complete__";

async function sha256(bytes) {
  const sum = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(sum, (b) => b.toString(16).padStart(2, "0")).join("");
}

async function fetchAll() {
  const sums = await (await fetch("site.json", { cache: "no-store" })).json();
  if (sums.version !== VERSION) throw new Error("the server holds version " + sums.version + ", not " + VERSION);
  const responses = await Promise.all(
    FILES.map(async (name) => {
      // Revalidated: what the page has just fetched comes from the browser's cache.
      const r = await fetch(name, { cache: "no-cache" });
      if (!r.ok) throw new Error(name + ": " + r.status);
      const want = sums.files[name];
      if (want) {
        const bytes = await r.clone().arrayBuffer();
        if (bytes.byteLength !== want.size) throw new Error(name + ": " + bytes.byteLength + " bytes, not " + want.size);
        if ((await sha256(bytes)) !== want.sha256) throw new Error(name + ": not the contents of version " + VERSION);
      }
      return [name, r];
    })
  );
  return responses;
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const responses = await fetchAll();
      await caches.delete(CACHE); // the leftovers of an install that failed half way
      const cache = await caches.open(CACHE);
      try {
        for (const [name, r] of responses) await cache.put(name, r);
        await cache.put(COMPLETE, new Response(VERSION));
      } catch (e) {
        await caches.delete(CACHE);
        throw e;
      }
      await self.skipWaiting();
    })()
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith("pairtales-") && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })()
  );
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET" || new URL(req.url).origin !== location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      if (await cache.match(COMPLETE)) {
        // The page with any query is the one page.
        const hit = await cache.match(req, { ignoreSearch: req.mode === "navigate" });
        if (hit) return hit;
      }
      return fetch(req);
    })()
  );
});
