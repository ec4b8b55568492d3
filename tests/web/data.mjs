// Browser tests of how the game's data arrives: the first package alone before the game starts
// (counted from the network, as the server sends it), the rest in the background; a level asked
// for before its data is in waits behind the loading bar and then plays; a later level plays
// offline after the first visit. run.mjs hands in its helpers.
import { decodePng } from "./lib.mjs";

const BUDGET = 2.5 * 1048576; // bytes before ready on ?scene=Level0, as served (gzipped)
const NEXT = "/Manager/Canvas/LevelCompletePanel/NextButton";
const LOADING = "/Manager/Canvas/LoadingScreen";

// The bytes of every response the page had before it was ready, as they came over the network
// (encoded: gzipped where the server compressed), the page itself included.
export async function bytesBeforeReady(page) {
  return page.evaluate(async () => {
    await window.pairtales.ready;
    const readyAt = performance.now();
    const waiting = window.pairtales.waiting();
    const entries = [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")];
    const before = entries.filter((e) => e.responseEnd <= readyAt);
    return {
      bytes: before.reduce((n, e) => n + e.encodedBodySize, 0),
      decoded: before.reduce((n, e) => n + e.decodedBodySize, 0),
      files: before.map((e) => new URL(e.name).pathname.replace(/^\//, "") || "index.html"),
      ms: readyAt,
      waiting,
    };
  });
}

// The root mean square difference of two PNG screenshots of one size, 0 to 1 a channel.
function difference(a, b) {
  const [p, q] = [decodePng(a).data, decodePng(b).data];
  let sum = 0;
  for (let i = 0; i < p.length; i++) if (i % 4 !== 3) sum += ((p[i] - q[i]) / 255) ** 2;
  return Math.sqrt(sum / ((p.length * 3) / 4));
}

export function dataTests({ check, start, until, tapObject, solveLevel0, phonePage }) {
  const active = (page, path) =>
    page.evaluate((p) => window.pairtales.dump().objects.some((o) => o.path === p && o.active), path);
  const errorsOf = (page) =>
    page.evaluate(() => [
      ...window.pairtales.errors(),
      ...window.pairtales.journal().filter((j) => j.event === "log" && j.level !== "info").map((j) => j.level + ": " + j.text),
    ]);
  // Level0 solved by touch, then Next once the complete panel's buttons are up.
  async function solveAndNext(page, base) {
    await solveLevel0(page, base);
    await until(page, (p) => window.pairtales.dump().objects.some((o) => o.path === p && o.active), "/Manager/Canvas/LevelCompletePanel");
    const t = await page.evaluate(() => window.pairtales.dump().time);
    await until(page, (t0) => window.pairtales.dump().time > t0 + 2, t); // the buttons grow in
    await tapObject(page, NEXT);
  }
  return [
    // At any device pixel ratio a first visit fetches the first package with the small sprite
    // set before it is ready; a screen that wants the large set gets it with the rest.
    ...[
      { dpr: 1, set: "1x" },
      { dpr: 3, set: "2x" },
    ].map(({ dpr, set }) => ({
      name: `first level first at DPR ${dpr}: within 2.5 MiB before ready on Level0, the rest after it, then Level1 plays`,
      async run(browser, base) {
        const page = await phonePage(browser, { deviceScaleFactor: dpr });
        const context = page.context();
        await page.goto(base + "?scene=Level0&seed=1");
        const got = await bytesBeforeReady(page);
        check(got.files.includes("first.data") && got.files.includes("first-1x.data"), "before ready: " + got.files.join(" "));
        check(!got.files.some((f) => /^rest|2x/.test(f)), "fetched before ready: " + got.files.join(" "));
        check(got.bytes < got.decoded, "the server sent nothing compressed: " + got.bytes + " of " + got.decoded);
        check(got.bytes <= BUDGET, "fetched before ready: " + (got.bytes / 1048576).toFixed(2) + " MiB (" + got.files.join(" ") + ")");
        check(got.waiting.includes("Level1"), "Level1 is not waiting for its data at the start");
        await page.evaluate(() => window.pairtales.arrived);
        check((await page.evaluate(() => window.pairtales.waiting())).length === 0, "scenes still waiting after the rest arrived");
        const sets = await page.evaluate(() => [window.pairtales.spriteSet(), window.pairtales.shownSet()]);
        check(sets.join() === [set, set].join(), `DPR ${dpr} is for and draws the sets ${sets}, not ${set}`);
        await solveAndNext(page, base);
        await until(page, () => window.pairtales.dump().scene === "Level1");
        await until(page, (p) => !window.pairtales.dump().objects.some((o) => o.path === p && o.active), LOADING);
        const errors = await errorsOf(page);
        check(errors.length === 0, "errors: " + errors.join(" | "));
        await context.close();
      },
    })),
    {
      name: "sprite sets: at DPR 3 the half-size pictures of the first frame give way to the full-size ones",
      async run(browser, base) {
        // Level0's items, still after 1.5 s: drawn from the half-size set while the full-size
        // set is held back, then, once it is in, as a page that took the full-size set at once
        // (at the device's pixels: a lowered resolution would blur both alike).
        const shot = (page) => page.screenshot({ clip: { x: 60, y: 560, width: 130, height: 130 } });
        const page = await phonePage(browser);
        let release;
        const held = new Promise((resolve) => (release = resolve));
        await page.context().route(/\/first-2x\.data$/, async (route) => {
          await held;
          await route.continue();
        });
        await start(page, base + "?scene=Level0&seed=1&resolution=full");
        await until(page, () => window.pairtales.dump().time > 1.5);
        check((await page.evaluate(() => window.pairtales.shownSet())) === "1x", "the first frame was not drawn from the half-size set");
        const before = await shot(page);
        release();
        await page.evaluate(() => window.pairtales.arrived);
        const t = await page.evaluate(() => window.pairtales.dump().time);
        await until(page, (t0) => window.pairtales.dump().time > t0 + 0.1, t);
        const after = await shot(page);
        const own = await phonePage(browser);
        await start(own, base + "?scene=Level0&seed=1&resolution=full&sprites=2x");
        await until(own, () => window.pairtales.dump().time > 1.5);
        const reference = await shot(own);
        const [was, is] = [difference(before, reference), difference(after, reference)];
        check(is < 0.01 && was > 2 * is, `against the full-size set: ${was.toFixed(4)} before, ${is.toFixed(4)} after it came`);
        for (const p of [page, own]) await p.context().close();
      },
    },
    {
      name: "first level first: a level asked for before its data is in waits behind the bar, then plays",
      async run(browser, base) {
        const page = await phonePage(browser, { deviceScaleFactor: 1 });
        const context = page.context();
        let release;
        const held = new Promise((resolve) => (release = resolve));
        await context.route(/\/rest[^/]*\.data$/, async (route) => {
          await held;
          await route.continue();
        });
        await solveAndNext(page, base);
        // The bar's own second is over and more: the level waits, the bar up and moving.
        const t = await page.evaluate(() => window.pairtales.dump().time);
        await until(page, (t0) => window.pairtales.dump().time > t0 + 3, t);
        check((await page.evaluate(() => window.pairtales.dump().scene)) === "Level0", "the level did not wait for its data");
        check(await active(page, LOADING), "no loading bar while the level waits");
        const fill = () => page.evaluate(() => window.pairtales.dump().objects.find((o) => o.path === "/Manager/Canvas/LoadingScreen/LoadingBar").components.find((c) => c.type === "Image").fillAmount);
        const a = await fill();
        await until(page, (t0) => window.pairtales.dump().time > t0 + 1, t + 3);
        check((await fill()) > a && a < 1, "the bar stands at " + a);
        release();
        await until(page, () => window.pairtales.dump().scene === "Level1");
        await until(page, (p) => !window.pairtales.dump().objects.some((o) => o.path === p && o.active), LOADING);
        const errors = await errorsOf(page);
        check(errors.length === 0, "errors: " + errors.join(" | "));
        await context.close();
      },
    },
    {
      name: "sprite sets: at DPR 1 the half-size set draws Level0's items as the full-size set does",
      async run(browser, base) {
        // The items' panel stands still; a half-size picture shrunk as if it were full size
        // would be blurred (a difference of about 0.10; the two sets differ by about 0.02).
        // At the device's pixels: two pages at once may be slow enough to lower the resolution.
        const shots = [];
        for (const set of ["1x", "2x"]) {
          const page = await phonePage(browser, { deviceScaleFactor: 1 });
          await start(page, base + "?scene=Level0&seed=1&resolution=full&sprites=" + set);
          await until(page, () => window.pairtales.dump().time > 1.5);
          check((await page.evaluate(() => window.pairtales.spriteSet())) === set, "the page did not take the set " + set);
          shots.push({ page, png: await page.screenshot({ clip: { x: 60, y: 560, width: 130, height: 130 } }) });
        }
        const d = difference(shots[0].png, shots[1].png);
        check(d < 0.05, "the 1x set's items differ from the 2x set's by " + d.toFixed(3));
        for (const s of shots) await s.page.context().close();
      },
    },
    // At DPR 3 the first visit started on the 1x set and the worker keeps the 2x one.
    ...[1, 3].map((dpr) => ({
      name: `offline at DPR ${dpr}: after the first visit a later level starts with the network gone`,
      async run(browser, base) {
        const page = await phonePage(browser, { deviceScaleFactor: dpr });
        const context = page.context();
        await start(page, base + "?scene=Level0&seed=1");
        await page.evaluate(() => window.pairtales.arrived);
        const limit = Date.now() + 60000;
        while (!(await page.evaluate(() => window.pairtales.offlineReady()))) {
          check(Date.now() < limit, "the service worker never held the site");
          await page.waitForTimeout(200);
        }
        await context.setOffline(true);
        await start(page, base + "?scene=Level5&seed=1");
        await until(page, () => window.pairtales.dump().scene === "Level5" && window.pairtales.dump().time > 1);
        const sets = await page.evaluate(() => [window.pairtales.spriteSet(), window.pairtales.shownSet()]);
        check(sets[0] === sets[1], "offline, the page is for the set " + sets[0] + " but draws " + sets[1]);
        const errors = await errorsOf(page);
        check(errors.length === 0, "errors: " + errors.join(" | "));
        await context.close();
      },
    })),
  ];
}
