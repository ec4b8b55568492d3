// Browser tests of the web build: Debian's chromium, driven by playwright-core, plays the site
// served from 127.0.0.1 as a phone would (390 x 844 CSS pixels, device pixel ratio 3, touch).
// Software WebGL is slow here and its speed varies: every wait is on the game's state, with a
// generous limit, never a fixed time.
//   usage: node tests/web/run.mjs SITE_DIR [NAME_FILTER]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { PHONE, launch, pictureStats, quadrantColours, root, serve } from "./lib.mjs";
import { accessTests } from "./access.mjs";
import { storeTests } from "./stores.mjs";
import { dataTests } from "./data.mjs";

const site = path.resolve(process.argv[2] || path.join(root, "build-web/site"));
const filter = process.argv[3] || "";
const LEVEL0 = "/LevelCanvas/selectionpanel/";
const SHOWER = LEVEL0 + "Button2/Shower";
const TAP = LEVEL0 + "Button6/Tap";
const STATE_WAIT = 120000; // a state the game reaches in seconds of its time; slow machines take longer

class Failure extends Error {}
function check(ok, what) {
  if (!ok) throw new Failure(what);
}

// A phone's page in a context of its own, its console kept for checks.
async function phonePage(browser, options = {}) {
  const { routes = [], ...contextOptions } = options;
  const context = await browser.newContext({ ...PHONE, ...contextOptions });
  for (const [url, answer] of routes) await context.route(url, (r) => r.fulfill(answer));
  const page = await context.newPage();
  page.logs = [];
  page.on("console", (m) => page.logs.push(m.type() + ": " + m.text()));
  page.on("pageerror", (e) => page.logs.push("pageerror: " + e.message));
  return page;
}

async function start(page, url) {
  await page.goto(url);
  await page.evaluate(() => window.pairtales.ready);
}

function until(page, fn, arg, timeout = STATE_WAIT) {
  return page.waitForFunction(fn, arg, { timeout, polling: 100 });
}

const gameTime = (page) => page.evaluate(() => window.pairtales.dump().time);
const events = (page, event, name) =>
  page.evaluate(([e, n]) => window.pairtales.journal().filter((j) => j.event === e && (!n || j.name === n)), [event, name]);

// Taps an object where it is on screen, once the game says it is there.
async function tapObject(page, objectPath) {
  const handle = await until(page, (p) => window.pairtales.screenPoint(p), objectPath);
  const p = await handle.jsonValue();
  await page.touchscreen.tap(p.x, p.y);
  return p;
}

// Level0 solved by two touches: the shower and the tap.
async function solveLevel0(page, base, coins = 50) {
  await start(page, base + "?scene=Level0&seed=1");
  // The items are live once the level's intro is over (half a second of game time).
  await until(page, () => window.pairtales.dump().time > 0.6);
  await tapObject(page, SHOWER);
  await until(page, () => window.pairtales.journal().filter((j) => j.event === "sound.play" && j.name === "tap").length >= 1);
  await tapObject(page, TAP);
  await until(page, (c) => window.pairtales.prefs().coin === c, coins);
}

// The shapes Level0 is played at by touch: phones in portrait and turned, a tablet, and a phone
// with a notch and a home bar (the query's insets, CSS px top, right, bottom, left).
const SHAPES = [
  { width: 390, height: 844, dpr: 3 },
  { width: 360, height: 640, dpr: 2 },
  { width: 768, height: 1024, dpr: 2 },
  { width: 844, height: 390, dpr: 3 },
  { width: 390, height: 844, dpr: 3, insets: [47, 0, 34, 0] },
];
const MIN_TOUCH = 44; // CSS px, a phone's smallest comfortable target

// Every active pressable of the dump with its screenRect (CSS px): buttons that can be pressed,
// objects that take pointer presses.
function pressables(page) {
  return page.evaluate(() =>
    window.pairtales
      .dump()
      .objects.filter(
        (o) =>
          o.activeInHierarchy &&
          o.components.some((c) => c.enabled && ((c.type === "Button" && c.interactable) || c.type === "PointerEvents"))
      )
      .map((o) => ({ path: o.path, rect: window.pairtales.screenRect(o.path) }))
      .filter((p) => p.rect)
  );
}

// What the player can press lies inside the safe part of the screen, clear of the banner's
// strip, and is large enough for a finger.
async function checkPressables(page, shape) {
  const [top, right, bottom, left] = shape.insets || [0, 0, 0, 0];
  const strip = await page.evaluate(() => {
    const s = window.pairtales.dump().objects.find((o) => o.path === "/AdBanner/Strip");
    return s && s.activeInHierarchy ? window.pairtales.screenRect(s.path) : null;
  });
  const found = await pressables(page);
  check(found.length >= 3, "only " + found.length + " pressables on screen");
  for (const { path: p, rect: [x, y, w, h] } of found) {
    const at = p + " at " + [x, y, w, h].map((v) => v.toFixed(1)) + ": ";
    check(x >= left - 0.5 && y >= top - 0.5 && x + w <= shape.width - right + 0.5 && y + h <= shape.height - bottom + 0.5,
      at + "outside the safe screen");
    check(Math.min(w, h) >= MIN_TOUCH - 0.5, at + "under " + MIN_TOUCH + " CSS px");
    if (strip) check(y + h <= strip[1] + 0.5 || y >= strip[1] + strip[3] - 0.5, at + "under the banner");
  }
}

// The manager's settings flags as the dump has them.
async function settingsFlags(page) {
  return page.evaluate(() => {
    const gm = window.pairtales.dump().objects.find((o) => o.path === "/Manager").components.find((c) => c.type === "GameManager");
    return { sound: gm.isSound, music: gm.isMusic };
  });
}

// Every quarter of the screen shows the picture, not black. The frame after a resize comes when
// it comes: the quarters are looked at until they all show it, or half a minute has passed.
async function wholePicture(page, at) {
  let quarters = [];
  for (const since = Date.now(); Date.now() - since < 30000; await page.waitForTimeout(300)) {
    quarters = quadrantColours(await page.screenshot());
    if (quarters.every((n) => n > 20)) return;
  }
  check(false, at + "the quarters of the screen show " + quarters + " colours");
}

const tests = [
  ...SHAPES.map((shape) => ({
    name: `shape ${shape.width}x${shape.height} at DPR ${shape.dpr}${shape.insets ? ", insets " + shape.insets : ""}: ` +
      "the screen filled, every pressable safe and large enough, Level0 solved by touch",
    async run(browser, base) {
      const page = await phonePage(browser, { viewport: { width: shape.width, height: shape.height }, deviceScaleFactor: shape.dpr });
      const context = page.context();
      await start(page, base + "?scene=Level0&seed=1" + (shape.insets ? "&insets=" + shape.insets : ""));
      await until(page, () => window.pairtales.dump().time > 0.6);
      const box = await page.evaluate(() => { const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      check(box.join() === [0, 0, shape.width, shape.height].join(), "the canvas covers " + box + ", not the whole screen");
      await checkPressables(page, shape);
      for (const [item, taps] of [[SHOWER, 1], [TAP, 2]]) {
        const [x, y, w, h] = await page.evaluate((p) => window.pairtales.screenRect(p), item);
        const p = await page.evaluate((p) => window.pairtales.screenPoint(p), item); // the same model
        check(p.x > x && p.x < x + w && p.y > y && p.y < y + h, item + ": its point " + [p.x, p.y] + " lies outside its rect");
        await page.touchscreen.tap(x + w / 2, y + h / 2);
        await until(page, (n) => window.pairtales.journal().filter((j) => j.event === "sound.play" && j.name === "tap").length >= n, taps);
      }
      await until(page, () => window.pairtales.prefs().coin === 50);
      await context.close();
    },
  })),
  {
    name: "level0 by touch: one tap sound a touch, 50 coins, kept over a reload",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await solveLevel0(page, base);
      const taps = await events(page, "sound.play", "tap");
      check(taps.length === 2, "two touches played " + taps.length + " tap sounds");
      check((await events(page, "log")).some((j) => j.text === "Match"), "no Match in the journal");
      await page.reload();
      await page.evaluate(() => window.pairtales.ready);
      const coins = await page.evaluate(() => window.pairtales.prefs().coin);
      check(coins === 50, "after the reload the coins are " + coins);
      await context.close();
    },
  },
  {
    name: "settings: Escape opens them, what is switched off stays off over a reload",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await start(page, base + "?scene=Level0&seed=1");
      await until(page, () => window.pairtales.dump().time > 0.6);
      await page.keyboard.press("Escape");
      await until(page, () => window.pairtales.dump().objects.some((o) => o.path === "/Manager/Canvas/SettingsScreen" && o.active));
      const card = "/Manager/Canvas/SettingsScreen/Card/";
      await tapObject(page, card + "SoundToggle");
      await until(page, () => window.pairtales.prefs().SoundOff === 1);
      await tapObject(page, card + "MusicToggle");
      await until(page, () => window.pairtales.prefs().MusicOff === 1);
      await page.keyboard.press("Escape");
      await until(page, () => !window.pairtales.dump().objects.some((o) => o.path === "/Manager/Canvas/SettingsScreen" && o.active));
      await page.reload();
      await page.evaluate(() => window.pairtales.ready);
      const flags = await settingsFlags(page);
      check(!flags.sound && !flags.music, "after the reload sound and music are " + JSON.stringify(flags));
      await context.close();
    },
  },
  {
    name: "two fingers: the second finger is ignored",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await start(page, base + "?scene=Level0&seed=1");
      await until(page, () => window.pairtales.dump().time > 0.6);
      const a = await page.evaluate((p) => window.pairtales.screenPoint(p), SHOWER);
      const b = await page.evaluate((p) => window.pairtales.screenPoint(p), TAP);
      const cdp = await context.newCDPSession(page);
      const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
      const first = { x: a.x, y: a.y, id: 1 }, second = { x: b.x, y: b.y, id: 2 };
      await touch("touchStart", [first]);
      await touch("touchStart", [first, second]);
      await touch("touchEnd", [first]); // the second finger lifts after the first
      await touch("touchEnd", []);
      await until(page, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap"));
      const t = await gameTime(page);
      await until(page, (t0) => window.pairtales.dump().time > t0 + 0.5, t);
      const taps = await events(page, "sound.play", "tap");
      check(taps.length === 1, "two fingers played " + taps.length + " tap sounds");
      check(!(await events(page, "log")).some((j) => j.text === "Match" || j.text === "Not Match"), "two fingers made a pair");
      await context.close();
    },
  },
  {
    name: "corrupt store: the game starts afresh and the stored text is kept beside",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      const key = "pairtales:file:/home/web_user/.local/share/pairtales/prefs.json";
      await page.goto(base + "site.json");
      await page.evaluate((k) => localStorage.setItem(k, "{not json"), key);
      await start(page, base + "?scene=Level0&seed=1");
      check((await page.evaluate(() => window.pairtales.prefs().coin)) === undefined, "coins from a corrupt store");
      const kept = await page.evaluate((k) => localStorage.getItem(k + ".corrupt-1"), key);
      check(kept === "{not json", "the corrupt text was not kept: " + kept);
      const said = (await events(page, "log")).filter((j) => j.level === "error" && /corrupt/.test(j.text));
      check(said.length === 1, "the journal has " + said.length + " corrupt-file errors");
      await context.close();
    },
  },
  {
    name: "picture: the canvas shows the level, filling the screen, at the device's pixels",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await start(page, base + "?scene=Level0&seed=1&resolution=full");
      await until(page, () => window.pairtales.dump().time > 1);
      const size = await page.evaluate(() => [canvas.width, canvas.height]);
      check(size[0] === 390 * 3 && size[1] === 844 * 3, "canvas backing store is " + size + ", not 1170,2532");
      const s = pictureStats(await page.locator("#canvas").screenshot());
      check(s.colours > 200, "the canvas shows only " + s.colours + " colours");
      check(s.darkTop < 0.05, "a dark bar above the tall screen (" + s.darkTop + " dark): it should be filled");
      await context.close();
    },
  },
  {
    name: "software frames (no WebGL): the whole picture at DPR 3 upright and turned, at the full and the lowest resolution, and after a resize to the same size; touch lands",
    async run(_browser, base) {
      const browser = await launch(["--disable-webgl", "--disable-3d-apis"]);
      try {
        // Frames that cost 1 ms keep the device's pixels; 200 ms ones take them to the lowest step.
        for (const [width, height, cost, widest] of [[390, 844, 1, 390 * 3], [844, 390, 200, 844 * 0.6]]) {
          const at = width + "x" + height + ": ";
          const page = await phonePage(browser, { viewport: { width, height } });
          await start(page, base + "?scene=Level0&seed=1");
          const renderer = (await events(page, "log")).map((j) => j.text).find((t) => /^window renderer/.test(t));
          check(/software frames/.test(renderer || ""), at + "not the software path: " + renderer);
          await until(page, () => window.pairtales.dump().time > 0.6);
          await page.evaluate((ms) => window.pairtales.pretendFrameCost(ms), cost);
          await until(page, (w) => canvas.width <= w && canvas.width >= w * 0.5, widest);
          await wholePicture(page, at);
          for (const [item, done] of [
            [SHOWER, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap")],
            [TAP, () => window.pairtales.prefs().coin === 50],
          ]) {
            const [x, y, w, h] = await page.evaluate((p) => window.pairtales.screenRect(p), item);
            await page.touchscreen.tap(x + w / 2, y + h / 2);
            await until(page, done);
          }
          await page.context().close();
        }
        // Setting the canvas's size clears it even when the size stays (SDL does at every resize
        // event): the Menu at rest, whose frames draw only what moves, is drawn whole again.
        const page = await phonePage(browser);
        await start(page, base + "?scene=Menu&seed=1");
        await until(page, () => window.pairtales.dump().time > 3);
        await wholePicture(page, "the Menu: ");
        await page.evaluate(() => dispatchEvent(new Event("resize")));
        await wholePicture(page, "the Menu after a resize to the same size: ");
        await page.context().close();
      } finally {
        await browser.close();
      }
    },
  },
  {
    name: "offline: a second start works with the network gone",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await start(page, base + "?seed=1");
      // offlineReady is asynchronous: waitForFunction would take its promise for a yes.
      const since = Date.now();
      while (!(await page.evaluate(() => window.pairtales.offlineReady()))) {
        check(Date.now() - since < 60000, "the service worker never held the whole site");
        await page.waitForTimeout(100);
      }
      await context.setOffline(true);
      await page.reload();
      await page.evaluate(() => window.pairtales.ready);
      await until(page, () => window.pairtales.dump().scene === "Menu" || window.pairtales.dump().time > 1.5);
      await context.close();
    },
  },
  {
    name: "hidden tab: the clock stands still and the sound with it",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await start(page, base + "?scene=Level0&seed=1");
      await until(page, () => window.pairtales.dump().time > 0.5);
      await page.evaluate(() => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      const before = await gameTime(page);
      // Twenty animation frames of the page later, not a step more.
      await page.evaluate(() => new Promise((r) => { let n = 0; const f = () => (++n >= 20 ? r() : requestAnimationFrame(f)); requestAnimationFrame(f); }));
      const after = await gameTime(page);
      check(after === before, "the game ran on while hidden: " + before + " -> " + after);
      // The level's fire loops in the browser's audio: the context suspended is the one it sounds in.
      await until(page, () => Module.SDL2.audioContext.state === "suspended");
      check(await page.evaluate(() => Module.ptLoops.playing.size > 0 && Module.ptLoops.out.context === Module.SDL2.audioContext),
        "the loops sound outside the audio context a hidden tab suspends");
      await page.evaluate(() => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => false });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      await until(page, (t) => window.pairtales.dump().time > t + 0.2, before);
      await context.close();
    },
  },
  {
    name: "at rest: the menu asks for no animation frame while nothing is due; input wakes it",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await context.addInitScript(() => {
        window.framesAsked = 0;
        const ask = window.requestAnimationFrame;
        window.requestAnimationFrame = (f) => (window.framesAsked++, ask.call(window, f));
      });
      // Resolves once a whole second of the page's time has passed with no frame asked for.
      const settled = () =>
        until(page, () => {
          const s = (window.quiet ||= { asked: -1, since: 0 });
          if (s.asked !== window.framesAsked) Object.assign(s, { asked: window.framesAsked, since: performance.now() });
          return performance.now() - s.since > 1000 && (delete window.quiet, true);
        });
      await start(page, base + "?scene=Menu&seed=1");
      await settled();
      const before = await gameTime(page);
      const asked = await page.evaluate(() => window.framesAsked);
      const frame = await page.evaluate(() => window.pairtales.dump().frame);
      await page.waitForTimeout(1000);
      check((await page.evaluate(() => window.framesAsked)) === asked, "the menu at rest asked for animation frames");
      check((await page.evaluate(() => window.pairtales.dump().frame)) === frame, "the menu at rest stepped");
      // Its clock follows the wall's all the same, for those who read it.
      check((await gameTime(page)) - before >= 0.9, "the menu's clock stood still at rest");
      await page.mouse.move(20, 20);
      await until(page, (f) => window.pairtales.dump().frame > f, frame);
      await settled();
      await context.close();
    },
  },
  {
    name: "sound: the mixer plays through an AudioWorklet, with no deprecation warning",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await start(page, base + "?scene=Level0&seed=1");
      // The level's first sounds over, the mixer has nothing to mix (its fire loops in the page).
      await until(page, () => window.pairtales.dump().time > 0.6 && !Module._pt_web_mixing());
      // What the worklet's node puts out, read through an analyser beside the speakers from
      // before the touch: its sound, a short one, goes through the mixer at once.
      const listening = await page.evaluate(() => {
        const feed = Module.SDL2.audio.scriptProcessorNode;
        if (!(feed.node instanceof AudioWorkletNode)) return "the sound goes through " + feed.node;
        const ctx = Module.SDL2.audioContext, analyser = ctx.createAnalyser();
        analyser.fftSize = 32768; // the last 0.7 s: a busy page reading it late still hears a short sound
        feed.node.connect(analyser);
        const data = new Float32Array(analyser.fftSize);
        window.loudest = 0;
        window.ear = setInterval(() => {
          analyser.getFloatTimeDomainData(data);
          for (const v of data) window.loudest = Math.max(window.loudest, Math.abs(v));
        }, 20);
        return true;
      });
      check(listening === true, listening);
      await tapObject(page, SHOWER);
      await until(page, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap"));
      await until(page, () => window.loudest >= 0.01, undefined, 5000).catch(() => {});
      const loudest = await page.evaluate(() => [window.loudest, Module._pt_web_mixing(), Module.SDL2.audio.scriptProcessorNode.owed]);
      check(loudest[0] >= 0.01, "the worklet played nothing (peak, mixing, blocks owed): " + loudest);
      check((await events(page, "sound.play", "tap")).length === 1, "not one tap sound in the journal");
      const warned = page.logs.filter((l) => /ScriptProcessorNode|audio worklet/.test(l));
      check(warned.length === 0, "the console said: " + warned.join(" | "));
      await context.close();
    },
  },
  {
    name: "sound: the menu's music loops in the browser while the page mixes nothing; the music setting stops it and starts it again",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await start(page, base + "?scene=Menu&seed=1");
      await until(page, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "bgmusic"));
      // The loudest sample of each loop the page plays (by mixer channel) over `ms`, read by
      // analysers on their gains, and what the page did meanwhile: blocks mixed, frames stepped.
      const listen = (ms) =>
        page.evaluate(async (ms) => {
          const loops = Module.ptLoops, feed = Module.SDL2.audio.scriptProcessorNode;
          if (!loops) return { why: "no loop ever played in the page" };
          const ears = [...loops.playing].map(([channel, { gain }]) => {
            const analyser = gain.context.createAnalyser();
            gain.connect(analyser);
            return { channel, gain, analyser, peak: 0 };
          });
          const data = new Float32Array(2048);
          const blocks = feed.blocks, frame = window.pairtales.dump().frame;
          for (const end = performance.now() + ms; performance.now() < end; ) {
            await new Promise((r) => setTimeout(r, 50));
            for (const e of ears) {
              e.analyser.getFloatTimeDomainData(data);
              for (const v of data) e.peak = Math.max(e.peak, Math.abs(v));
            }
          }
          for (const e of ears) e.gain.disconnect(e.analyser);
          const peaks = Object.fromEntries(ears.map((e) => [e.channel, e.peak]));
          return { peaks, mixed: feed.blocks - blocks, blocks: feed.blocks, stepped: window.pairtales.dump().frame - frame };
        }, ms);
      const loud = (heard) => Object.keys(heard.peaks || {}).filter((ch) => heard.peaks[ch] >= 0.01);
      // Once the menu is still, the music alone: heard, and the page wakes for nothing.
      await until(page, () => {
        const s = (window.quiet ||= { frame: -1, since: 0 });
        const f = window.pairtales.dump().frame;
        if (s.frame !== f) Object.assign(s, { frame: f, since: performance.now() });
        return performance.now() - s.since > 1000;
      });
      const resting = await listen(2000);
      check(loud(resting).length === 1, "the music was not heard: " + JSON.stringify(resting));
      check(resting.mixed === 0 && resting.stepped === 0, "the page mixed or stepped while only the music played: " + JSON.stringify(resting));
      const music = loud(resting)[0];
      // The setting is in a level's settings: the music goes on into Level0, beside its fire.
      await tapObject(page, "/ConsentForm/Card/DeclineButton");
      await tapObject(page, "/MenuCanvas/PlayButton");
      await until(page, () => window.pairtales.dump().scene === "Level0" && window.pairtales.dump().time > 0.6);
      await page.keyboard.press("Escape");
      await until(page, () => window.pairtales.dump().objects.some((o) => o.path === "/Manager/Canvas/SettingsScreen" && o.active));
      const withFire = await listen(1000);
      check(loud(withFire).includes(music) && loud(withFire).length === 2, "the music and the fire not both heard: " + JSON.stringify(withFire));
      const toggle = "/Manager/Canvas/SettingsScreen/Card/MusicToggle";
      await tapObject(page, toggle);
      await until(page, () => window.pairtales.prefs().MusicOff === 1);
      const off = await listen(500);
      check(!(music in off.peaks) && loud(off).length === 1, "the music switched off still plays: " + JSON.stringify(off));
      await tapObject(page, toggle);
      await until(page, () => window.pairtales.prefs().MusicOff === 0);
      const on = await listen(1000);
      check(loud(on).length === 2, "the music switched on again is not heard: " + JSON.stringify(on));
      // The toggle's taps went through the mixer all the same, as every sound that ends does.
      check(on.blocks > withFire.blocks, "the mixer mixed nothing for the toggle's taps");
      await context.close();
    },
  },
  {
    name: "resolution: slow frames lower the drawing resolution step by step, and it comes back",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await context.addInitScript(() => {
        window.widths = [];
        addEventListener("DOMContentLoaded", () => {
          const c = document.getElementById("canvas");
          new MutationObserver(() => window.widths.at(-1) !== c.width && window.widths.push(c.width)).observe(c, { attributes: true });
        });
      });
      await start(page, base + "?scene=Level0&seed=1");
      await until(page, () => window.pairtales.dump().time > 0.6);
      const full = 390 * 3;
      await page.evaluate(() => window.pairtales.pretendFrameCost(1));
      await until(page, (w) => canvas.width === w, full);
      await page.evaluate(() => ((window.widths = []), window.pairtales.pretendFrameCost(200)));
      // Down to the lowest step: half a canvas pixel a CSS pixel.
      await until(page, () => canvas.width <= 390 * 0.6);
      const down = await page.evaluate(() => window.widths);
      check(down.every((w, i) => i === 0 || (w < down[i - 1] && w >= down[i - 1] * 0.75)), "the steps down were " + down);
      check(down.length >= 3 && down.at(-1) >= 390 / 2, "the steps down were " + down);
      // Touch still lands where the picture shows things.
      await tapObject(page, SHOWER);
      await until(page, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap"));
      await page.evaluate(() => ((window.widths = []), window.pairtales.pretendFrameCost(5)));
      await until(page, (w) => canvas.width === w, full);
      const up = await page.evaluate(() => window.widths);
      check(up.every((w, i) => i === 0 || w > up[i - 1]), "the steps up were " + up);
      check(up.length >= 3, "the resolution came back in one leap: " + up);
      await context.close();
    },
  },
  {
    name: "storage refused: the game runs, says so once, and the stored progress stays",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await solveLevel0(page, base);
      const stored = await page.evaluate(() => JSON.stringify(localStorage));
      await context.addInitScript(() => {
        Storage.prototype.setItem = function () {
          throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        };
        IDBObjectStore.prototype.put = function () {
          throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        };
      });
      await solveLevel0(page, base, 100); // a second time: 100 coins in the game, not in storage
      const notice = await page.locator("#notice").textContent();
      check(await page.locator("#notice").isVisible(), "no notice on the page");
      check(/cannot store/.test(notice), "the notice says: " + notice);
      const said = page.logs.filter((l) => l.includes("cannot store progress"));
      check(said.length === 1, "the console said it " + said.length + " times");
      check((await page.evaluate(() => JSON.stringify(localStorage))) === stored, "the stored progress changed");
      await context.close();
    },
  },
  {
    name: "script: the query's scenario script plays frame by frame; a failed expect is status 1",
    async run(browser, base) {
      const play = "tap " + SHOWER + "\ntap " + TAP + "\nwait 9\n";
      for (const [text, status, says] of [
        [play + "expect active LevelCompletePanel true\nexpect pref coin 50\n", 0, /^$/],
        [play + "expect pref coin 51\n", 1, /script\.txt:4: expected pref coin = 51, got 50/],
      ]) {
        const page = await phonePage(browser, { routes: [["**/level0-script.txt", { status: 200, body: text }]] });
        const context = page.context();
        await start(page, base + "?scene=Level0&seed=1&script=level0-script.txt");
        const done = await (await until(page, () => window.pairtales.finished())).jsonValue();
        check(done.status === status, "the script ended with status " + done.status + ": " + done.report);
        check(says.test(done.report), "the script's report: " + done.report);
        const taps = await events(page, "sound.play", "tap");
        check(taps.length === 2, "the script's taps played " + taps.length + " tap sounds");
        await context.close();
      }
    },
  },
  {
    name: "start-up errors: the desktop's bad input, the desktop's status and words",
    async run(browser, base) {
      const table = JSON.parse(fs.readFileSync(path.join(root, "tests/data/startup_errors.json"), "utf8"));
      // Where the page puts the files it fetched for those options (page.js).
      const placed = { script: "/tmp/script.txt", "ads-config": "/tmp/ads-config.json", "consent-config": "/tmp/consent-config.json" };
      for (const c of table.cases) {
        const query = new URLSearchParams();
        for (let i = 0; i < (c.options || []).length; i++) {
          const name = c.options[i].replace(/^--/, "");
          if (c.options[i + 1] === undefined || c.options[i + 1].startsWith("--")) query.set(name, "1");
          else query.set(name, c.options[++i]);
        }
        const routes = [];
        let says = c.says;
        for (const [name, text] of Object.entries(c.files || {})) {
          query.set(name, "case-" + name);
          routes.push(["**/case-" + name, { status: 200, body: text }]);
          says = says.replaceAll("{" + name + "}", placed[name]);
        }
        const page = await phonePage(browser, { routes });
        const context = page.context();
        await page.goto(base + "?" + query);
        const done = await (await until(page, () => window.pairtales.finished())).jsonValue();
        check(done.status === c.status, c.what + ": status " + done.status + ": " + done.report);
        check(done.report.startsWith(says), c.what + ": the game said: " + done.report);
        const line = (c.status === 2 ? "pairtales: " : "") + says;
        check(page.logs.some((l) => l.includes(line)), c.what + ": the console did not say: " + line);
        if (c.status === 2) {
          await until(page, () => !document.getElementById("message").hidden);
          const text = await page.locator("#message").textContent();
          check(text.startsWith(says), c.what + ": the page says: " + text);
        }
        await context.close();
      }
    },
  },
  {
    name: "insets: anything but four numbers of CSS px is a message on the page",
    async run(browser, base) {
      for (const bad of ["1,2,3", "1,x,3,4", "-1,0,0,0", "0,0,0,5000"]) {
        const page = await phonePage(browser);
        const context = page.context();
        await page.goto(base + "?scene=Level0&insets=" + bad);
        await until(page, () => !document.getElementById("message").hidden, undefined, 30000);
        const text = await page.locator("#message").textContent();
        check(text.includes("insets=") && text.includes("'" + bad + "'"), bad + ": the page says: " + text);
        await context.close();
      }
    },
  },
  {
    name: "bad files: a damaged or missing file is a message on the page",
    async run(browser, base) {
      for (const [file, answer, says] of [
        ["first.data", { status: 200, body: Buffer.alloc(1000, 7) }, /damaged/],
        ["pairtales.wasm", { status: 404, body: "" }, /Cannot load pairtales\.wasm.*404/],
      ]) {
        const page = await phonePage(browser, { routes: [["**/" + file, answer]] });
        const context = page.context();
        await page.goto(base);
        await until(page, () => !document.getElementById("message").hidden, undefined, 30000);
        const text = await page.locator("#message").textContent();
        check(says.test(text), file + ": the page says: " + text);
        await context.close();
      }
    },
  },
  {
    name: "the bot plays all 13 levels in the page",
    async run(browser, base) {
      // At one device pixel a CSS pixel: software WebGL draws a ninth of the pixels, and the
      // two minutes of game time take about that long here, not a quarter of an hour.
      const page = await phonePage(browser, { deviceScaleFactor: 1 });
      const context = page.context();
      await start(page, base + "?autoplay=1&seed=1");
      const done = await until(page, () => window.pairtales.finished(), undefined, 15 * 60000);
      const { status, report } = await done.jsonValue();
      console.log(report.trimEnd());
      check(status === 0, "the bot finished with status " + status);
      check(/after 13 levels/.test(report), "the bot did not play 13 levels");
      const coins = await page.evaluate(() => localStorage.getItem("pairtales:file:/home/web_user/.local/share/pairtales/prefs.json"));
      check(coins === null, "the bot's progress went into the player's storage");
      await context.close();
    },
  },
];

// The update path: the page asks its worker to look for a new version, and the worker takes
// no file whose contents differ from the list, even at the right size.
tests.push(
  {
    name: "updates: the page asks the worker for a new version at start and when shown again",
    async run(browser, base) {
      const page = await phonePage(browser);
      const context = page.context();
      await context.addInitScript(() => {
        window.updateChecks = 0;
        const update = ServiceWorkerRegistration.prototype.update;
        ServiceWorkerRegistration.prototype.update = function () {
          window.updateChecks++;
          return update.call(this);
        };
      });
      await start(page, base + "?scene=Level0&seed=1");
      await until(page, () => window.updateChecks >= 1, undefined, 30000);
      await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
      await until(page, () => window.updateChecks >= 2, undefined, 30000);
      await context.close();
    },
  },
  {
    name: "updates: a file of the right size but other contents keeps the worker from installing",
    async run(browser, base, site) {
      const copy = fs.mkdtempSync(path.join(os.tmpdir(), "pairtales-site-"));
      fs.cpSync(site, copy, { recursive: true });
      const manifest = path.join(copy, "manifest.webmanifest"); // the page itself does not read it
      const bytes = fs.readFileSync(manifest);
      bytes[bytes.length - 2] ^= 1;
      fs.writeFileSync(manifest, bytes);
      const server = await serve(copy);
      try {
        const page = await phonePage(browser);
        const context = page.context();
        await page.goto(server.url + "site.json"); // the worker alone, without the game
        // The worker's install ends in "activated" or, failed, "redundant".
        const state = await page.evaluate(async () => {
          const r = await navigator.serviceWorker.register("sw.js");
          const w = r.installing || r.waiting || r.active;
          return new Promise((resolve) => {
            const done = () => (w.state === "activated" || w.state === "redundant") && resolve(w.state);
            w.addEventListener("statechange", done);
            done();
          });
        });
        check(state === "redundant", "the worker with a damaged file ended " + state + "; " + page.logs.join(" | "));
        const kept = await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith("pairtales-")));
        check(kept.length === 0, "a damaged site left the caches " + kept);
        await context.close();
      } finally {
        server.stop();
        fs.rmSync(copy, { recursive: true, force: true });
      }
    },
  }
);
tests.push(...storeTests({ check, start, until, tapObject, solveLevel0, SHOWER, TAP }));
tests.push(...dataTests({ check, start, until, tapObject, solveLevel0, phonePage }));
tests.push(...accessTests({ check, start, until }));

const browser = await launch(["--autoplay-policy=no-user-gesture-required"]);
const server = await serve(site);
let failed = 0;
for (const t of tests) {
  if (filter && !t.name.includes(filter)) continue;
  const started = Date.now();
  try {
    await t.run(browser, server.url, site);
    console.log(`ok    ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL  ${t.name}: ${e.message}`);
  }
}
await browser.close();
server.stop();
console.log(failed ? `${failed} browser test(s) failed` : "all browser tests passed");
process.exit(failed ? 1 : 0);
