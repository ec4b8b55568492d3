// The site in the other engines phones use: Firefox (Debian's firefox-esr, headless, driven by
// puppeteer-core over WebDriver BiDi) and WebKit (Debian's WebKitWebDriver with its MiniBrowser
// under Xvfb, plain W3C WebDriver over HTTP). Neither has real touch here, so the level is played
// with the mouse; touch stays Chromium's (run.mjs). In each: Level0 by input, the picture checked
// for real colours, progress over a reload, the service worker, and no error lines. Beside them,
// Firefox as a phone of device pixel ratio 3 ("firefox-dpr3"): with no WebGL it draws in
// software, and the whole picture must fill the canvas at every drawing resolution.
//   usage: node tests/web/engines.mjs SITE_DIR [firefox|webkit|firefox-dpr3]...
// (tests/web/bench.mjs imports the launchers: each browser's pid is where its processes start.)
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { executable, pictureStats, quadrantColours, root, serve } from "./lib.mjs";

const LEVEL0 = "/LevelCanvas/selectionpanel/";
const SHOWER = LEVEL0 + "Button2/Shower";
const TAP = LEVEL0 + "Button6/Tap";
const WAIT = 180000; // software drawing in these engines is slower still than Chromium's
const SIZE = { width: 390, height: 844 };

class Failure extends Error {}
function check(ok, what) {
  if (!ok) throw new Failure(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  const s = net.createServer();
  await new Promise((r) => s.listen(0, "127.0.0.1", r));
  const port = s.address().port;
  await new Promise((r) => s.close(r));
  return port;
}

// ---- Firefox ----

export async function firefox({ dpr = 1 } = {}) {
  const { default: puppeteer } = await import("puppeteer-core");
  const executablePath = executable(["firefox-esr", "firefox"], "firefox-esr");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pairtales-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath,
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: { "media.autoplay.default": 0, "media.autoplay.blocking_policy": 0 },
  });
  const page = await browser.newPage();
  await page.setViewport({ ...SIZE, deviceScaleFactor: dpr });
  const logs = [];
  page.on("console", (m) => logs.push(m.type() + ": " + m.text()));
  page.on("pageerror", (e) => logs.push("pageerror: " + e.message));
  return {
    name: "firefox",
    pid: browser.process().pid,
    logs,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    click: (x, y) => page.mouse.click(x, y),
    screenshot: async () => Buffer.from(await page.screenshot({ encoding: "base64" }), "base64"),
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- WebKit ----

function miniBrowser() {
  for (const pkg of ["libwebkit2gtk-4.1-0", "libwebkit2gtk-4.0-37"]) {
    try {
      const hit = execFileSync("dpkg", ["-L", pkg]).toString().split("\n").find((l) => l.endsWith("/MiniBrowser"));
      if (hit) return hit;
    } catch {}
  }
  throw new Error("MiniBrowser is missing (Debian package libwebkit2gtk-4.1-0)");
}

// A display of our own: the first of :21 to :29 that Xvfb can take.
async function xvfb() {
  for (let n = 21; n <= 29; n++) {
    if (fs.existsSync(`/tmp/.X${n}-lock`)) continue;
    const child = spawn("Xvfb", [":" + n, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], { stdio: "ignore" });
    for (let i = 0; i < 50 && child.exitCode === null; i++) {
      if (fs.existsSync(`/tmp/.X11-unix/X${n}`)) return { display: ":" + n, stop: () => child.kill() };
      await sleep(100);
    }
    child.kill();
  }
  throw new Error("no free X display among :21 to :29 for Xvfb");
}

export async function webkit() {
  const driverPath = executable(["WebKitWebDriver"], "webkit2gtk-driver");
  const binary = miniBrowser();
  const x = await xvfb();
  const port = await freePort();
  const driver = spawn(driverPath, ["--port=" + port], { env: { ...process.env, DISPLAY: x.display }, stdio: "ignore" });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, url, body) {
    const r = await fetch(base + url, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const j = await r.json();
    if (!r.ok) throw new Error("WebDriver " + method + " " + url + ": " + JSON.stringify(j.value));
    return j.value;
  }
  let session = null;
  for (let i = 0; i < 100 && !session; i++) {
    try {
      session = await call("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            browserName: "MiniBrowser",
            pageLoadStrategy: "eager",
            "webkitgtk:browserOptions": { binary, args: ["--automation"] },
          },
        },
      });
    } catch (e) {
      if (i === 99) throw e;
      await sleep(100);
    }
  }
  const s = "/session/" + session.sessionId;
  await call("POST", s + "/window/rect", { width: SIZE.width, height: SIZE.height }).catch(() => {});
  return {
    name: "webkit",
    pid: driver.pid,
    logs: [],
    goto: (url) => call("POST", s + "/url", { url }),
    reload: () => call("POST", s + "/refresh", {}),
    async evaluate(fn, arg) {
      // Asynchronous script: the page's promises are awaited; a thrown error comes back as text.
      const script =
        "const done = arguments[arguments.length - 1];" +
        `Promise.resolve().then(() => (${fn})(arguments[0])).then((v) => done({ v }), (e) => done({ e: String(e) }));`;
      const r = await call("POST", s + "/execute/async", { script, args: [arg === undefined ? null : arg] });
      if (r && r.e) throw new Error(r.e);
      return r ? r.v : undefined;
    },
    click: (px, py) =>
      call("POST", s + "/actions", {
        actions: [
          {
            type: "pointer",
            id: "mouse",
            parameters: { pointerType: "mouse" },
            actions: [
              { type: "pointerMove", x: Math.round(px), y: Math.round(py), origin: "viewport" },
              { type: "pointerDown", button: 0 },
              { type: "pause", duration: 50 },
              { type: "pointerUp", button: 0 },
            ],
          },
        ],
      }),
    screenshot: async () => Buffer.from(await call("GET", s + "/screenshot"), "base64"),
    async close() {
      await call("DELETE", s).catch(() => {});
      driver.kill();
      x.stop();
    },
  };
}

// ---- the checks, the same in both ----

async function until(b, fn, arg, what, timeout = WAIT) {
  const since = Date.now();
  for (;;) {
    let v = null;
    try {
      v = await b.evaluate(fn, arg);
    } catch {} // the page is between two loads
    if (v) return v;
    check(Date.now() - since < timeout, b.name + ": waited in vain for " + what);
    await sleep(100);
  }
}

export async function started(b) {
  await until(b, () => window.pairtales && window.pairtales.dump() && true, undefined, "the game to start");
  await b.evaluate(() => window.pairtales.ready.then(() => true));
}

async function clickObject(b, objectPath) {
  const p = await until(b, (o) => window.pairtales.screenPoint(o), objectPath, objectPath + " on screen");
  await b.click(p.x, p.y);
}

async function errorLines(b) {
  const journal = await b.evaluate(() =>
    window.pairtales.journal().filter((j) => j.event === "log" && j.level === "error").map((j) => j.text)
  );
  const page = await b.evaluate(() => window.pairtales.errors());
  return [...journal, ...page, ...b.logs.filter((l) => /^(error|pageerror)/.test(l))];
}

async function play(b, base) {
  const steps = [];
  const step = async (what, fn) => {
    const t = Date.now();
    await fn();
    steps.push(what + " " + ((Date.now() - t) / 1000).toFixed(1) + " s");
  };
  await step("level0", async () => {
    await b.goto(base + "?scene=Level0&seed=1");
    await started(b);
    await until(b, () => window.pairtales.dump().time > 0.6, undefined, "the level's intro");
    await clickObject(b, SHOWER);
    await until(b, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap"), undefined, "a tap sound");
    await clickObject(b, TAP);
    await until(b, () => window.pairtales.prefs().coin === 50, undefined, "50 coins");
  });
  const renderer = await b.evaluate(() =>
    (window.pairtales.journal().find((j) => j.event === "log" && /^window renderer/.test(j.text)) || {}).text
  );
  steps.push(renderer || "no renderer line");
  await step("picture", async () => {
    const n = pictureStats(await b.screenshot()).colours;
    check(n > 200, b.name + ": the screenshot shows only " + n + " colours");
  });
  await step("errors", async () => {
    const errs = await errorLines(b);
    check(errs.length === 0, b.name + ": error lines: " + errs.join(" | "));
  });
  await step("worker", async () => {
    await until(b, () => window.pairtales.offlineReady(), undefined, "the service worker to hold the site");
  });
  await step("reload", async () => {
    await b.reload();
    await started(b);
    const coins = await b.evaluate(() => window.pairtales.prefs().coin);
    check(coins === 50, b.name + ": after the reload the coins are " + coins);
    const errs = await errorLines(b);
    check(errs.length === 0, b.name + ": error lines after the reload: " + errs.join(" | "));
  });
  return steps.join(", ");
}

// The software path on a phone's screen: the window's frame is drawn at the canvas's own size,
// its device pixels, so the whole picture fills it, at full resolution and at the lowest step
// the page lowers it to when frames are slow; clicks at a pressable's rectangle land on it.
async function software(b, base) {
  const steps = [];
  await b.goto(base + "?scene=Level0&seed=1");
  await started(b);
  const renderer = await b.evaluate(() =>
    (window.pairtales.journal().find((j) => j.event === "log" && /^window renderer/.test(j.text)) || {}).text
  );
  check(/software/.test(renderer || ""), b.name + ": not the software path: " + renderer);
  const dpr = await b.evaluate(() => devicePixelRatio);
  check(dpr === 3, b.name + ": the device pixel ratio is " + dpr);
  await until(b, () => window.pairtales.dump().time > 0.6, undefined, "the level's intro");
  // Frames that cost 1 ms keep the full resolution; 200 ms ones take it to the lowest step.
  const full = SIZE.width * 3;
  for (const [cost, range, what] of [
    [1, [full, full], "full"],
    [200, [1, SIZE.width * 0.6], "lowest"],
  ]) {
    await b.evaluate((ms) => window.pairtales.pretendFrameCost(ms), cost);
    const width = await until(b, ([lo, hi]) => canvas.width >= lo && canvas.width <= hi && canvas.width, range,
      "the canvas at the " + what + " resolution");
    // The frame after the resize may take a while to come: the quarters are looked at until
    // they all show the level, or the wait is over.
    const since = Date.now();
    let quarters = [];
    for (;;) {
      quarters = quadrantColours(await b.screenshot());
      if (quarters.every((n) => n > 20) || Date.now() - since > 30000) break;
      await sleep(500);
    }
    check(quarters.every((n) => n > 20), b.name + ": at the " + what + " resolution the quarters show " + quarters + " colours");
    steps.push(what + " " + width + " px: " + quarters.join("/") + " colours");
  }
  // Still at the lowest step: a click at the centre of each item's rectangle plays the level.
  for (const [item, done, what] of [
    [SHOWER, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap"), "a tap sound"],
    [TAP, () => window.pairtales.prefs().coin === 50, "50 coins"],
  ]) {
    const [x, y, w, h] = await until(b, (o) => window.pairtales.screenRect(o), item, item + " on screen");
    await b.click(x + w / 2, y + h / 2);
    await until(b, done, undefined, what + " after a click on " + item);
  }
  const errs = await errorLines(b);
  check(errs.length === 0, b.name + ": error lines: " + errs.join(" | "));
  return steps.join(", ");
}

// Run as a program (the benchmarks import the launchers).
if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const site = path.resolve(process.argv[2] || path.join(root, "build-web/site"));
  const runs = {
    firefox: { launch: firefox, check: play, says: "Level0 by mouse, picture, no errors, worker, reload" },
    webkit: { launch: webkit, check: play, says: "Level0 by mouse, picture, no errors, worker, reload" },
    "firefox-dpr3": {
      launch: () => firefox({ dpr: 3 }),
      check: software,
      says: "software path at DPR 3, the whole picture at the full and the lowest resolution, clicks land",
    },
  };
  const wanted = process.argv.slice(3).length ? process.argv.slice(3) : Object.keys(runs);
  const server = await serve(site);
  // All at once: each waits mostly on its own software drawing.
  const results = await Promise.all(
    wanted.map(async (name) => {
      const started = Date.now();
      let b = null;
      try {
        check(runs[name], "no engine run named " + name);
        b = await runs[name].launch();
        const steps = await runs[name].check(b, server.url);
        return `ok    ${name}: ${runs[name].says} (${steps}; ${((Date.now() - started) / 1000).toFixed(1)} s)`;
      } catch (e) {
        return `FAIL  ${name}: ${e.message}`;
      } finally {
        if (b) await b.close().catch(() => {});
      }
    })
  );
  server.stop();
  console.log(results.join("\n"));
  const failed = results.filter((r) => r.startsWith("FAIL")).length;
  console.log(failed ? `${failed} engine(s) failed` : "all engines passed");
  process.exit(failed ? 1 : 0);
}
