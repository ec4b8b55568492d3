// The page around the game: loads and checks the game's files, starts it with the query's
// options (scene, seed, lang, script, ads-config, consent-config, autoplay, insets; resolution=full pins
// the drawing resolution), keeps the stores in IndexedDB, stops the clock
// and the sound while the tab is hidden, registers the service worker, and offers
// window.pairtales to tests. Every failure ends as a message on the page, never a blank canvas.
"use strict";

(function () {
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById("canvas");
  const messageBox = document.getElementById("message");
  const noticeBox = document.getElementById("notice");
  const STORE_PREFIX = "pairtales:file:";
  // The query's options the game takes, as its command-line options of the same names: words
  // as they stand, flags when "1", files fetched from their address into the virtual file
  // system. Nothing else of the query reaches the game.
  const QUERY_WORDS = ["scene", "seed", "lang"];
  const QUERY_FLAGS = ["autoplay"];
  const QUERY_FILES = { script: "/tmp/script.txt", "ads-config": "/tmp/ads-config.json", "consent-config": "/tmp/consent-config.json" };

  let resolveReady, rejectReady;
  const ready = new Promise((resolve, reject) => {
    resolveReady = resolve;
    rejectReady = reject;
  });
  ready.catch(() => {}); // a failure is shown on the page; tests that await it see it too
  let site = null; // site.json: version and files
  let listed = null; // resolves once site.json is in
  let started = false;
  let finished = null;

  // Every error the page saw (uncaught exceptions, refused promises, failures), for tests in
  // browsers whose drivers cannot read the console.
  const errors = [];
  addEventListener("error", (e) => errors.push("error: " + e.message));
  addEventListener("unhandledrejection", (e) => errors.push("unhandled: " + (e.reason && e.reason.message ? e.reason.message : e.reason)));

  // A failure that stops the game: said on the page and in the console.
  function fatal(text) {
    errors.push("fatal: " + text);
    console.error("pairtales: " + text);
    messageBox.textContent = text;
    messageBox.hidden = false;
    canvas.hidden = true;
    rejectReady(new Error(text));
  }

  // Something the player should know while the game runs on; each text once.
  const noticed = new Set();
  function notice(text) {
    if (noticed.has(text)) return;
    noticed.add(text);
    console.warn("pairtales: " + text);
    noticeBox.textContent = text;
    noticeBox.hidden = false;
  }
  noticeBox.addEventListener("click", () => (noticeBox.hidden = true));

  function call(name, ret, types, args) {
    return Module.ccall(name, ret, types || [], args || []);
  }

  // ---- the stores ----

  // Files of the game's stores. IndexedDB holds them, each write a transaction of strict
  // durability, so a save counts as made only once it is on the disk; localStorage keeps a copy
  // for browsers without IndexedDB. A refused write (private mode, quota) leaves the stored copy
  // as it was and is said once. Pages of one origin follow each other: a save is sent to the
  // others, which put it into their own files, and the game makes every change on the file as
  // it is then, so two pages add up their progress. A corrupt store is kept beside once (the
  // original is taken away, so it is not set aside again at every load); one larger than the
  // game reads is set aside too, and the game starts afresh instead of refusing to start.
  const STORE_LIMIT = 1 << 20; // the game's own limit for a store file
  const store = {
    usable: true,
    db: null,
    files: new Map(), // path -> text, as stored, read before the game starts
    writes: new Set(), // transactions not yet on the disk
    channel: "BroadcastChannel" in window ? new BroadcastChannel("pairtales-stores") : null,
    // Reads every stored file before the game starts (IndexedDB answers asynchronously only).
    async open() {
      try {
        this.db = await new Promise((resolve, reject) => {
          const req = indexedDB.open("pairtales", 1);
          req.onupgradeneeded = () => req.result.createObjectStore("files");
          req.onsuccess = () => resolve(req.result);
          req.onerror = () => reject(req.error);
        });
        const entries = await new Promise((resolve, reject) => {
          const tx = this.db.transaction("files", "readonly");
          const out = [];
          const req = tx.objectStore("files").openCursor();
          req.onsuccess = () => {
            const c = req.result;
            if (!c) return resolve(out);
            out.push([c.key, c.value]);
            c.continue();
          };
          req.onerror = () => reject(req.error);
        });
        for (const [k, v] of entries) this.files.set(k, v);
      } catch (e) {
        console.warn("pairtales: no IndexedDB (" + (e && e.name) + "): the stores are kept in localStorage");
        this.db = null;
      }
      try {
        for (const key of Object.keys(localStorage)) // older saves, and browsers without IndexedDB
          if (key.startsWith(STORE_PREFIX) && !this.files.has(key.slice(STORE_PREFIX.length)))
            this.files.set(key.slice(STORE_PREFIX.length), localStorage.getItem(key));
      } catch (e) {
        if (!this.db) this.usable = false;
      }
      if (this.channel)
        this.channel.onmessage = (m) => this.follow(m.data.path, m.data.text);
    },
    // Another page saved: its file is put into this page's own, renamed into place, so the game
    // sees a new file at its next read.
    follow(path, text) {
      this.files.set(path, text);
      if (!started) return;
      try {
        Module.FS.writeFile(path + ".from-page", text);
        Module.FS.rename(path + ".from-page", path);
      } catch (e) {
        console.error("pairtales: cannot take in " + path + ": " + e);
      }
    },
    put(path, text) {
      try {
        localStorage.setItem(STORE_PREFIX + path, text);
      } catch {}
      if (!this.db) return;
      let tx;
      try {
        tx = this.db.transaction("files", "readwrite", { durability: "strict" });
        tx.objectStore("files").put(text, path);
      } catch (e) {
        notice("The game cannot store progress in this browser (" + e.name + "): it runs on, but what changes now may be lost when the page closes.");
        return;
      }
      const done = new Promise((resolve) => {
        tx.oncomplete = () => resolve(true);
        tx.onerror = tx.onabort = () => {
          notice("The game cannot store progress in this browser (" + (tx.error && tx.error.name) + "): it runs on, but what changes now may be lost when the page closes.");
          resolve(false);
        };
      });
      this.writes.add(done);
      done.then(() => this.writes.delete(done));
    },
    remove(path) {
      this.files.delete(path);
      try {
        localStorage.removeItem(STORE_PREFIX + path);
      } catch {}
      try {
        if (this.db) this.db.transaction("files", "readwrite", { durability: "strict" }).objectStore("files").delete(path);
      } catch (e) {
        console.warn("pairtales: cannot take " + path + " out of the store: " + e.name);
      }
    },
    // Resolves once every write so far is on the disk.
    async settled() {
      await Promise.all([...this.writes]);
      return true;
    },
    restore(dir) {
      if (!this.usable) {
        notice("This browser does not let the game store anything: progress is kept only until the page closes.");
        return -1;
      }
      let n = 0;
      for (const [path, text] of [...this.files]) {
        if (!path.startsWith(dir + "/") || /\.corrupt(-\d+)?$/.test(path)) continue; // copies set aside stay aside
        if (new TextEncoder().encode(text).length > STORE_LIMIT) {
          this.setAside(path, text);
          notice("A stored file of the game was larger than it can read; it was set aside and the game starts afresh.");
          continue;
        }
        try {
          Module.FS.writeFile(path, text);
          n++;
        } catch (e) {
          console.error("pairtales: cannot restore " + path + ": " + e);
        }
      }
      return n;
    },
    // One copy aside a store: a later one replaces it, and the original is taken away.
    setAside(path, text) {
      this.remove(path);
      this.files.set(path + ".corrupt-1", text);
      this.put(path + ".corrupt-1", text);
    },
    save(path) {
      if (!this.usable) return;
      let text;
      try {
        text = Module.FS.readFile(path, { encoding: "utf8" });
      } catch (e) {
        return;
      }
      this.files.set(path, text);
      this.put(path, text);
      if (this.channel) this.channel.postMessage({ path, text });
    },
    copy(from, to) {
      if (!this.usable) return;
      const text = this.files.get(from);
      if (text !== undefined) this.setAside(from, text);
    },
  };

  // ---- loading ----

  // A response that arrived whole and fine, or an error that says which file and why.
  async function fetchOk(url, what) {
    let response;
    try {
      response = await fetch(url, { cache: "no-cache" });
    } catch (e) {
      throw new Error("Cannot load " + what + " (" + e.message + "). Check the connection and reload.");
    }
    if (!response.ok) throw new Error("Cannot load " + what + ": the server answered " + response.status + ".");
    return response;
  }

  // One of the site's own files, checked against site.json once that is in.
  async function fetchChecked(name, listed) {
    const bytes = await (await fetchOk(name, name)).arrayBuffer();
    await listed;
    const want = site.files[name];
    if (want) {
      let bad = bytes.byteLength !== want.size ? "its size is " + bytes.byteLength + " bytes, not " + want.size : "";
      if (!bad && crypto.subtle) {
        const sum = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)))
          .map((b) => b.toString(16).padStart(2, "0"))
          .join("");
        if (sum !== want.sha256) bad = "its contents are not the ones of this version";
      }
      if (bad) throw new Error("The game's file " + name + " is damaged: " + bad + ". Reload the page; if it stays, the site needs to be put up again.");
    }
    return bytes;
  }

  // ---- the game's data ----

  // packages.json lists the data's parts, each its files as [path, offset, size] one after
  // another. A part belongs to the first package (what the splash, the menu and the first level
  // need: fetched before the game starts) or to the rest (the other levels' pictures and sounds:
  // fetched in the background once it runs), and to every sprite set or to one. Until the rest
  // is in, the game is told which scenes wait for it, and a level asked for waits behind the
  // loading bar. A first visit starts on the smallest set whatever the screen, so the bytes
  // before the first frame are the same at any pixel ratio; the sharper set's pictures of the
  // first package follow with the rest and replace them.
  let packages = null;
  let spriteSet = null; // the sprite set this page is for
  let shownSet = null; // the set the first package's pictures are drawn from now
  let upgrade = false; // started on a smaller set on purpose: the page's own follows
  let waiting = []; // the scenes whose data is not in yet
  let resolveArrived;
  const arrived = new Promise((resolve) => (resolveArrived = resolve));

  // The smallest sprite set whose pixel covers at most 1.25 device pixels on this screen, else
  // the largest; ?sprites= names one. The screen's scale is its device pixels per pixel of the
  // 1080 x 1920 reference frame, upright or turned (the landscape arrangement).
  function chooseSpriteSet(sets) {
    const named = sets.find((s) => s.name === query.get("sprites"));
    if (named) return named.name;
    const w = innerWidth * devicePixelRatio, h = innerHeight * devicePixelRatio;
    const scale = Math.max(Math.min(w / 1080, h / 1920), Math.min(w / 1920, h / 1080));
    return (sets.find((s) => s.zoom * 1.25 >= scale) || sets[sets.length - 1]).name;
  }

  // A package's parts in the sprite set given, checked: [part, bytes] each. Where that set
  // cannot be had (offline, with another set in the cache) the next set that can serves.
  const fetchPart = (p) => fetchChecked(p.file, listed).then((bytes) => [p, bytes]);
  async function fetchPackage(name, want) {
    const parts = packages.parts.filter((p) => p.package === name);
    const sprites = async () => {
      let failure = null;
      for (const set of [want, ...packages.sets.map((s) => s.name).filter((n) => n !== want)]) {
        try {
          const got = await Promise.all(parts.filter((p) => p.set === set).map(fetchPart));
          if (name === "first") shownSet = set;
          return got;
        } catch (e) {
          failure = failure || e;
        }
      }
      throw failure;
    };
    const [common, pictures] = await Promise.all([Promise.all(parts.filter((p) => !p.set).map(fetchPart)), sprites()]);
    return [...common, ...pictures];
  }

  // Writes a package's files into the game's data folder.
  function mount(loaded) {
    for (const [part, bytes] of loaded)
      for (const [rel, offset, size] of part.files) {
        const path = "/assets/" + rel;
        Module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
        Module.FS.writeFile(path, new Uint8Array(bytes, offset, size));
      }
  }

  function tellWaiting() {
    call("pt_web_scenes_waiting", null, ["string"], [JSON.stringify(waiting)]);
  }

  // What the game runs on fetched in the background until it is in; a failure (the connection
  // gone) is tried again, ever later.
  async function keepTrying(what, said, done, load) {
    for (let pause = 2; !done(); pause = Math.min(pause * 2, 30)) {
      try {
        await load();
      } catch (e) {
        console.warn("pairtales: " + what + " has not come (" + e.message + "); trying again in " + pause + " s");
        notice(said + " still loading: check the connection. The game goes on trying.");
        await new Promise((resolve) => setTimeout(resolve, pause * 1000));
      }
    }
  }

  // The rest, once the game runs, and beside it the sharper pictures of the first package when
  // the page started on a smaller set: the game draws from them as soon as they are written.
  async function fetchRest(loaded) {
    const rest = keepTrying("the other levels' data", "The other levels are", () => !waiting.length, async () => {
      mount(loaded || (await fetchPackage("rest", spriteSet)));
      waiting = [];
      if (started) tellWaiting();
    });
    const sharper = keepTrying("the sharper pictures", "The sharper pictures are", () => !upgrade || shownSet === spriteSet, async () => {
      const parts = packages.parts.filter((p) => p.package === "first" && p.set === spriteSet);
      mount(await Promise.all(parts.map(fetchPart)));
      shownSet = spriteSet;
      if (started) call("pt_web_sprites_changed", null, [], []);
    });
    await Promise.all([rest, sharper]);
    resolveArrived();
  }

  // Runs checked JavaScript, in the order given.
  function runScript(bytes) {
    const s = document.createElement("script");
    s.textContent = new TextDecoder().decode(bytes);
    document.body.appendChild(s);
  }

  async function start() {
    if (queryInsets === false)
      throw new Error("The address's insets= must be TOP,RIGHT,BOTTOM,LEFT in CSS pixels, 0 to 4096 each, not '" + query.get("insets") + "'.");
    // Everything is fetched at once; the WebAssembly compiles while the data still arrives.
    listed = fetchOk("site.json", "site.json")
      .then((r) => r.text())
      .then((text) => {
        try {
          site = JSON.parse(text);
        } catch {
          throw new Error("The game's file list site.json is damaged.");
        }
      });
    const files = Object.entries(QUERY_FILES)
      .filter(([name]) => query.get(name))
      .map(([name, path]) => {
        const url = query.get(name);
        return fetchOk(url, "the " + name + " " + url).then((r) => r.text()).then((text) => ({ name, path, text }));
      });
    const compiled = fetchChecked("pairtales.wasm", listed).then((bytes) => WebAssembly.compile(bytes));
    const packed = fetchChecked("packages.json", listed).then((bytes) => {
      packages = JSON.parse(new TextDecoder().decode(bytes));
      spriteSet = chooseSpriteSet(packages.sets);
      waiting = packages.waiting.slice();
    });
    // A start that needs more than the first package waits for the rest too: a later scene, and
    // a script or the bot, which step exactly as on the desktop.
    const scene = query.get("scene");
    const whole = (p) => query.get("script") || query.get("autoplay") === "1" || (scene && p.waiting.includes(scene));
    // The page's own set at once where nothing is to be saved by a smaller one first: a start that
    // fetches everything, a set named by ?sprites=, or a page the worker serves from its cache.
    const ownSetFirst = (p) =>
      whole(p) || p.sets.some((s) => s.name === query.get("sprites")) || !!(navigator.serviceWorker && navigator.serviceWorker.controller);
    const firstData = packed.then(() => {
      upgrade = !ownSetFirst(packages) && packages.sets[0].name !== spriteSet;
      return fetchPackage("first", upgrade ? packages.sets[0].name : spriteSet);
    });
    const restData = packed.then(() => (whole(packages) ? fetchPackage("rest", spriteSet) : null));
    const loads = [firstData, restData, fetchChecked("pairtales.js", listed), compiled, Promise.all(files)];
    const [first, rest, gameJs, wasm, fetched] = await Promise.all([...loads, store.open()]);
    window.Module = {
      canvas,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(wasm, imports).then(
          (instance) => receive(instance, wasm),
          (e) => fatal("The game cannot start in this browser: " + e.message)
        );
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      ptStore: store,
      ptFirstFrame: () => {
        performance.mark("pairtales:first-frame");
        resolveReady();
      },
      ptFatal: (text) => fatal(text),
      ptFinished: (status, report) => {
        finished = { status, report };
      },
      onAbort: (what) => fatal("The game stopped: " + what),
      onRuntimeInitialized: () => {
        performance.mark("pairtales:runtime");
        mount(first);
        if (rest) fetchRest(rest);
        const args = [];
        for (const name of QUERY_WORDS) if (query.get(name)) args.push("--" + name, query.get(name));
        for (const { name, path, text } of fetched) {
          Module.FS.writeFile(path, text);
          args.push("--" + name, path);
        }
        for (const name of QUERY_FLAGS) if (query.get(name) === "1") args.push("--" + name);
        started = true;
        sendInsets();
        performance.mark("pairtales:start");
        // The browser's languages (the first one we have, unless ?lang= forces one) and its
        // reduced-motion setting.
        const reduced = window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches;
        call("pt_web_start", "number", ["string", "string", "number"], [
          JSON.stringify(args),
          (navigator.languages || [navigator.language || ""]).join(","),
          reduced ? 1 : 0,
        ]);
        tellWaiting();
        // ?resolution=full draws at the device's pixels however slow (pictures to compare).
        call("pt_web_resolution", null, ["string"], [query.get("resolution") || "auto"]);
        performance.mark("pairtales:loaded");
      },
    };
    performance.mark("pairtales:files");
    runScript(gameJs);
  }


  // ---- the player's screen ----

  // Touches reach the game once: no compatibility mouse events after them, no scrolling or
  // zooming by gestures. The game itself follows only the first finger.
  for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"])
    canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  for (const type of ["contextmenu", "gesturestart", "dblclick"])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });

  // The safe area: what the device keeps at its edges (notch, rounded corners, home bar), in CSS
  // pixels, top, right, bottom, left. The browser's env(safe-area-inset-*), read from the
  // probe's padding, unless the query's insets=T,R,B,L says it (for tests). The game lays its
  // screen out inside it, as the desktop's --insets; false: the query's insets are not numbers.
  const queryInsets = (() => {
    if (!query.has("insets")) return null;
    const v = query.get("insets").split(",").map((t) => (/^\s*\d+(\.\d+)?\s*$/.test(t) ? Number(t) : NaN));
    return v.length === 4 && v.every((n) => n <= 4096) ? v : false;
  })();
  const insetProbe = document.getElementById("inset-probe");
  function safeInsets() {
    if (queryInsets) return queryInsets;
    const s = getComputedStyle(insetProbe);
    return [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map((v) => parseFloat(v) || 0);
  }
  function sendInsets() {
    if (!started) return;
    const i = safeInsets();
    document.documentElement.style.setProperty("--safe-bottom", i[2] + "px");
    call("pt_web_set_insets", null, ["number", "number", "number", "number"], i);
  }
  addEventListener("resize", sendInsets); // turning the phone moves the notch
  addEventListener("orientationchange", sendInsets);

  // The game sleeps while nothing is due: input, a resize or focus wakes it.
  const wake = () => started && call("pt_web_wake");
  for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel", "mousedown", "mousemove", "mouseup",
    "touchstart", "touchmove", "touchend", "touchcancel", "keydown", "keyup", "wheel", "resize", "focus", "blur"])
    addEventListener(type, wake, { capture: true, passive: true });

  // Hidden: the clock stops and the sound pauses; shown again: both go on.
  document.addEventListener("visibilitychange", () => {
    if (!started) return;
    call("pt_web_set_hidden", null, ["number"], [document.hidden ? 1 : 0]);
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio) (document.hidden ? audio.suspend() : audio.resume()).catch(() => {});
  });

  // ---- offline ----

  // Registered once the game runs; from then on the worker is asked to look for a new version
  // at every start and whenever the page is shown again (a phone keeps a tab for weeks). A new
  // version installs beside the old one and serves the next start.
  let registration = null;
  function checkForUpdate() {
    if (registration) registration.update().catch((e) => console.warn("pairtales: cannot look for a new version: " + e.message));
  }
  function registerWorker() {
    if (!("serviceWorker" in navigator)) return;
    // The worker keeps this page's sprite set.
    navigator.serviceWorker
      .register("sw.js?sprites=" + encodeURIComponent(spriteSet), { updateViaCache: "none" })
      .then((r) => {
        registration = r;
        checkForUpdate();
      })
      .catch((e) => console.warn("pairtales: no offline play: " + e.message));
  }
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) checkForUpdate();
  });

  // ---- test interface ----

  function parse(text) {
    return JSON.parse(text);
  }
  // A screen query of the game, from pixels of the screen it is laid out on (the last two
  // numbers, its size) to CSS pixels of the page: points, then sizes.
  function screenQuery(name, path) {
    if (!started) return null;
    const v = parse(call(name, "string", ["string"], [path]));
    if (!v) return null;
    const r = canvas.getBoundingClientRect(), sx = r.width / v[v.length - 2], sy = r.height / v[v.length - 1];
    const out = [r.left + v[0] * sx, r.top + v[1] * sy];
    if (v.length === 6) out.push(v[2] * sx, v[3] * sy);
    return out;
  }
  window.pairtales = {
    ready,
    journal: () => (started ? call("pt_web_journal", "string").split("\n").filter((l) => l).map(parse) : []),
    dump: () => (started ? parse(call("pt_web_dump", "string")) : null),
    prefs: () => (started ? parse(call("pt_web_prefs", "string")) : {}),
    // Where an object is pressed, {x, y} in CSS pixels of the page; null when there is none.
    screenPoint(path) {
      const p = screenQuery("pt_web_screen_point", path);
      return p && { x: p[0], y: p[1] };
    },
    // The rectangle an object covers on screen, [x, y, w, h] in CSS pixels of the page (the
    // dump's screenRect); null when there is no such object or it neither draws nor is pressed.
    screenRect(path) {
      const r = screenQuery("pt_web_screen_rect", path);
      return r && [r[0], r[1], r[2], r[3]];
    },
    // Resolves to true once every save so far has reached the disk.
    stored: () => store.settled(),
    // A run that ends by itself (autoplay=1, a script): {status, report} once over, else null.
    finished: () => finished,
    // True once the service worker holds every file of this version and is the one that
    // answers this page's requests (active, not still installing).
    async offlineReady() {
      if (!site || !("caches" in window) || !("serviceWorker" in navigator)) return false;
      const registration = await navigator.serviceWorker.getRegistration();
      if (!registration || !registration.active || registration.active.state !== "activated") return false;
      const cache = await caches.open("pairtales-" + site.version + "-" + spriteSet);
      return !!(await cache.match("__complete__"));
    },
    // Every frame that draws is taken to cost ms milliseconds (null: measured), so a test can
    // make drawing slow or fast and watch the resolution follow.
    pretendFrameCost: (ms) => call("pt_web_pretend_frame_cost", null, ["number"], [ms == null ? -1 : ms]),
    version: () => site && site.version,
    // Resolves once every level's data and the page's own sprite set are in; the scenes still
    // waiting for their data; the sprite set the page is for, and the one the first package's
    // pictures are drawn from now (a smaller one until the page's own arrives).
    arrived,
    waiting: () => waiting.slice(),
    spriteSet: () => spriteSet,
    shownSet: () => shownSet,
    errors: () => errors.slice(),
  };

  // Once the first frame is on the canvas the rest comes; the worker, registered once it is in,
  // finds every file in the browser's cache.
  start()
    .then(() => ready)
    .then(() => {
      fetchRest();
      return arrived;
    })
    .then(registerWorker, (e) => fatal(e.message));
})();
