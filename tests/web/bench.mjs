// Benchmarks of the web build in headless Chromium (phone emulation: 390 x 844, device pixel
// ratio 3): the site's size gzipped per file, the time from navigation to the first frame, the
// bytes fetched before it, the game clock's pace in Level0, the main thread's CPU per frame in
// Level0 waiting for a pick in Chromium, Firefox and WebKit, and the menu at rest in all three,
// each with its sound as it is and suspended.
// Prints rows of the README's benchmark table.
//   usage: node tests/web/bench.mjs SITE_DIR
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { bytesBeforeReady } from "./data.mjs";
import { firefox, started as engineStarted, webkit } from "./engines.mjs";
import { PHONE, launch, root, serve } from "./lib.mjs";

const site = path.resolve(process.argv[2] || path.join(root, "build-web/site"));
const RUNS = 7;

function files(dir, prefix = "") {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(path.join(dir, e.name), prefix + e.name + "/") : [prefix + e.name]
  );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kib = (n) => (n / 1024).toFixed(1) + " KiB";

// Sizes. A player's browser fetches the parts of one sprite set only: the whole site is
// counted per set.
const rows = [];
const packages = JSON.parse(fs.readFileSync(path.join(site, "packages.json"), "utf8"));
const setOf = Object.fromEntries(packages.parts.filter((p) => p.set).map((p) => [p.file, p.set]));
const sizes = {};
// Gzipped as served: the build's precompressed copy (FILE.gz) where there is one.
for (const f of files(site).filter((f) => !f.endsWith(".gz")).sort()) {
  const raw = fs.readFileSync(path.join(site, f));
  const packed = path.join(site, f + ".gz");
  sizes[f] = { raw: raw.length, gz: fs.existsSync(packed) ? fs.statSync(packed).size : zlib.gzipSync(raw, { level: 9 }).length };
  if (sizes[f].gz > 8 * 1024) rows.push(`| site file ${f} gzipped | ${kib(sizes[f].gz)} (raw ${kib(raw.length)}) |  |`);
}
for (const { name } of packages.sets) {
  const mine = Object.keys(sizes).filter((f) => !setOf[f] || setOf[f] === name);
  const sum = (k) => mine.reduce((n, f) => n + sizes[f][k], 0);
  rows.push(`| whole site gzipped, with the ${name} sprites (${mine.length} files) | ${(sum("gz") / 1048576).toFixed(2)} MiB (raw ${(sum("raw") / 1048576).toFixed(2)} MiB) | <= 4 MiB |`);
}

// The browser.
const server = await serve(site);
const base = server.url;
const browser = await launch();

// Navigation to the first frame, fresh context (no service worker, no cache) every run.
const firsts = [];
for (let i = 0; i < RUNS; i++) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  await page.goto(base + "?seed=1");
  firsts.push(await page.evaluate(async () => (await window.pairtales.ready, performance.now())));
  await context.close();
}
rows.push(`| navigation to first frame, loopback (median of ${RUNS}) | ${median(firsts).toFixed(0)} ms (${Math.min(...firsts).toFixed(0)}-${Math.max(...firsts).toFixed(0)}) | <= 1000 ms |`);

// What a first visit fetches before it is ready on ?scene=Level0, counted from the network as
// web/serve.py sends it (gzipped), and how long that takes over loopback: at device pixel ratio
// 1 and 3 (both start on the small sprite set; at 3 the large one follows after ready). Then the game clock against the wall clock
// over 10 s of Level0 at the phone's full resolution.
for (const dpr of [1, 3]) {
  const readies = [];
  let got = null;
  for (let i = 0; i < RUNS; i++) {
    const context = await browser.newContext({ ...PHONE, deviceScaleFactor: dpr });
    const page = await context.newPage();
    await page.goto(base + "?scene=Level0&seed=1");
    got = await bytesBeforeReady(page);
    readies.push(got.ms);
    await context.close();
  }
  const set = dpr === 1 ? "1x" : "1x first, 2x after";
  const mib = got.bytes / 1048576;
  rows.push(`| bytes before ready, ?scene=Level0, DPR ${dpr} (${set} sprites), as served | ${mib.toFixed(2)} MiB — ${mib <= 2.5 ? "met" : "MISSED"} | <= 2.5 MiB |`);
  rows.push(`| time to ready, ?scene=Level0, DPR ${dpr}, loopback (median of ${RUNS}) | ${median(readies).toFixed(0)} ms (${Math.min(...readies).toFixed(0)}-${Math.max(...readies).toFixed(0)}) |  |`);
}
{
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  await page.goto(base + "?scene=Level0&seed=1");
  await page.evaluate(() => window.pairtales.ready);
  const a = await page.evaluate(() => [window.pairtales.dump().time, performance.now()]);
  await page.waitForTimeout(10000);
  const b = await page.evaluate(() => [window.pairtales.dump().time, performance.now(), canvas.width]);
  const ratio = (b[0] - a[0]) / ((b[1] - a[1]) / 1000);
  rows.push(`| game clock per wall clock, the first 10 s of Level0 at 390 x 844 DPR 3, software WebGL | ${ratio.toFixed(2)} (the canvas ended ${b[2]} pixels wide of 1170) — ${ratio >= 0.9 ? "met" : "MISSED"} | >= 0.9 |`);
  await context.close();
}

const verdict = (ok) => (ok ? "met" : "MISSED");

// Main-thread CPU per game frame over a few seconds of a scene, from the DevTools metrics.
async function cpuPerFrame(query, settle) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(base + query);
  await page.evaluate(() => window.pairtales.ready);
  await page.waitForFunction((t) => window.pairtales.dump().time > t, settle, { polling: 100, timeout: 120000 });
  const metric = async () => {
    const m = Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((x) => [x.name, x.value]));
    return { cpu: m.TaskDuration, frame: await page.evaluate(() => window.pairtales.dump().frame) };
  };
  // Three seconds untouched: polling the game's state would cost more than a frame.
  const a = await metric();
  await new Promise((r) => setTimeout(r, 3000));
  const b = await metric();
  const dumpMs = await page.evaluate(() => {
    const t = performance.now();
    window.pairtales.dump();
    return performance.now() - t;
  });
  await context.close();
  return { ms: ((b.cpu - a.cpu) * 1000 - dumpMs) / (b.frame - a.frame), fps: (b.frame - a.frame) / 3, dumpMs };
}
const level0 = await cpuPerFrame("?scene=Level0&seed=1", 1);
rows.push(`| main-thread CPU per frame, Level0 waiting for a pick, Chromium | ${level0.ms.toFixed(2)} ms (${level0.fps.toFixed(0)} game frames/s; one dump() ${level0.dumpMs.toFixed(0)} ms) |  |`);

// The Menu at rest: once no animation frame has been asked for a second, the main thread's
// CPU over REST_S seconds untouched, per wall second and per game frame stepped. Chromium's
// from its DevTools metrics; Firefox's and WebKit's from /proc, the main threads of the
// browser's content processes (Firefox has no such metrics over BiDi, WebKit's driver none).
const REST_S = 10;
const engines = { firefox, webkit };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// At rest: the game's frame count stands still for a second.
async function rest(evaluate) {
  const frame = () => evaluate(() => window.pairtales.dump().frame);
  for (let since = Date.now(), f = await frame(); ; ) {
    await sleep(1000);
    const g = await frame();
    if (g === f) return;
    if (Date.now() - since > 120000) throw new Error("the menu never came to rest");
    f = g;
  }
}
// CPU milliseconds of the main threads (thread id = process id) of a browser's content
// processes: Firefox's -contentproc children, WebKit's WebKitWebProcess.
function mainThreadsMs(rootPid) {
  const procs = fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d)).map((pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      const main = fs.readFileSync(`/proc/${pid}/task/${pid}/stat`, "utf8");
      const m = main.slice(main.lastIndexOf(")") + 2).split(" ");
      return { pid: Number(pid), ppid: Number(f[1]), ms: (Number(m[11]) + Number(m[12])) * 10, cmd }; // 100 ticks a second
    } catch {
      return null;
    }
  }).filter(Boolean);
  const mine = new Set([rootPid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of procs) if (!mine.has(p.pid) && mine.has(p.ppid)) mine.add(p.pid), (grew = true);
  }
  return procs.filter((p) => mine.has(p.pid) && /-contentproc|WebKitWebProcess/.test(p.cmd)).reduce((t, p) => t + p.ms, 0);
}
const restRow = (engine, cpuMs, frames, note = "") => {
  const perSecond = cpuMs / REST_S;
  rows.push(`| main-thread CPU per wall second, Menu at rest, ${engine} | ${perSecond.toFixed(2)} ms${note} — ${verdict(perSecond <= 3)} | <= 3 ms |`);
  rows.push(`| main-thread CPU per frame, Menu at rest, ${engine} | ${frames ? (cpuMs / frames).toFixed(2) + " ms (" + frames + " frames in " + REST_S + " s)" : "no frame stepped in " + REST_S + " s"} | no frame while nothing is due |`);
};
{
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(base + "?scene=Menu&seed=1");
  await page.evaluate(() => window.pairtales.ready);
  await rest((fn) => page.evaluate(fn));
  const sound = await page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"));
  const task = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((x) => [x.name, x.value])).TaskDuration;
  const f0 = await page.evaluate(() => window.pairtales.dump().frame);
  const a = await task();
  await new Promise((r) => setTimeout(r, REST_S * 1000));
  const b = await task();
  const f1 = await page.evaluate(() => window.pairtales.dump().frame);
  restRow("Chromium", (b - a) * 1000, f1 - f0, `; sound ${sound}`);
  // The same with the sound suspended: what the frame loop costs, without the mixer.
  await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.suspend());
  const c = await task();
  await new Promise((r) => setTimeout(r, REST_S * 1000));
  const d = await task();
  rows.push(`| main-thread CPU per wall second, Menu at rest, Chromium, sound suspended | ${(((d - c) * 1000) / REST_S).toFixed(2)} ms — ${verdict(((d - c) * 1000) / REST_S <= 3)} | <= 3 ms |`);
  await context.close();
}
for (const name of ["firefox", "webkit"]) {
  let b = null;
  try {
    b = await engines[name]();
    await b.goto(base + "?scene=Menu&seed=1");
    await engineStarted(b);
    await rest((fn) => b.evaluate(fn));
    const sound = () => b.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"));
    const engine = name === "firefox" ? "Firefox" : "WebKit";
    const f0 = await b.evaluate(() => window.pairtales.dump().frame);
    const a = mainThreadsMs(b.pid);
    await sleep(REST_S * 1000);
    const cpu = mainThreadsMs(b.pid) - a;
    const f1 = await b.evaluate(() => window.pairtales.dump().frame);
    restRow(engine, cpu, f1 - f0, ` (10 ms ticks of /proc); sound ${await sound()}`);
    // The same with the sound suspended by the page, as for Chromium.
    // (Not waited for: WebKit's driver times out on a promise its sound never settles.)
    await b.evaluate(() => void (Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.suspend().catch(() => {})));
    const c = mainThreadsMs(b.pid);
    await sleep(REST_S * 1000);
    const quiet = (mainThreadsMs(b.pid) - c) / REST_S;
    rows.push(`| main-thread CPU per wall second, Menu at rest, ${engine}, sound suspended | ${quiet.toFixed(2)} ms (10 ms ticks of /proc) — ${verdict(quiet <= 3)} | <= 3 ms |`);
  } catch (e) {
    rows.push(`| main-thread CPU per wall second, Menu at rest, ${name} | not measured: ${e.message} | <= 3 ms |`);
  } finally {
    if (b) await b.close().catch(() => {});
  }
}

// Level0 waiting for a pick in Firefox and WebKit: the main threads' CPU (from /proc, as above)
// per game frame over 10 s untouched, with the game clock against the wall clock and where the
// drawing resolution ended. Firefox has no WebGL here and draws software frames; also as a
// phone of device pixel ratio 3, the most pixels a software frame has to fill.
for (const [label, open] of [
  ["Firefox", () => firefox()],
  ["Firefox at DPR 3", () => firefox({ dpr: 3 })],
  ["WebKit", () => webkit()],
]) {
  let b = null;
  try {
    b = await open();
    await b.goto(base + "?scene=Level0&seed=1");
    await engineStarted(b);
    for (const since = Date.now(); (await b.evaluate(() => window.pairtales.dump().time)) < 1; await sleep(200))
      if (Date.now() - since > 120000) throw new Error("Level0's intro never ended");
    const state = () => b.evaluate(() => [window.pairtales.dump().frame, window.pairtales.dump().time, performance.now(), canvas.width]);
    const s0 = await state();
    const a = mainThreadsMs(b.pid);
    await sleep(10000);
    const cpu = mainThreadsMs(b.pid) - a;
    const s1 = await state();
    const frames = s1[0] - s0[0], clock = (s1[1] - s0[1]) / ((s1[2] - s0[2]) / 1000);
    const renderer = await b.evaluate(() =>
      (window.pairtales.journal().find((j) => j.event === "log" && /^window renderer/.test(j.text)) || {}).text.replace(/^window renderer: /, "")
    );
    rows.push(`| main-thread CPU per frame, Level0 waiting for a pick, ${label} | ${frames ? (cpu / frames).toFixed(2) + " ms" : "no frame"} (${(frames / 10).toFixed(0)} game frames/s, game clock ${clock.toFixed(2)} of the wall clock, canvas ${s1[3]} pixels wide; ${renderer}; 10 ms ticks of /proc) |  |`);
  } catch (e) {
    rows.push(`| main-thread CPU per frame, Level0 waiting for a pick, ${label} | not measured: ${e.message} |  |`);
  } finally {
    if (b) await b.close().catch(() => {});
  }
}

await browser.close();
server.stop();
console.log(rows.join("\n"));
