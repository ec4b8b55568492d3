// Browser tests of the stores: saves that are on the disk when the page says so, two pages of one
// origin that add up their progress, a corrupt store set aside once, a store too large to read
// set aside instead of stopping the game. run.mjs hands in its helpers.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { PHONE, chromiumPath } from "./lib.mjs";

const DIR = "/home/web_user/.local/share/pairtales/";
const KEY = "pairtales:file:" + DIR;

// The browser processes started with this profile folder, by id.
function browserPids(profile) {
  const out = [];
  for (const pid of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (cmd.includes("--user-data-dir=" + profile)) out.push(Number(pid));
    } catch {}
  }
  return out;
}

// The page's word that its saves are on the disk. Run against a page from before
// pairtales.stored() (PAIRTALES_WEB_OLD_PAGE=1, `scripts/web against REV`), whose saves were
// synchronous localStorage writes, a save that has returned is all that page could say.
const OLD_PAGE = process.env.PAIRTALES_WEB_OLD_PAGE === "1";
const stored = (page) =>
  page.evaluate((old) => (old && !window.pairtales.stored ? true : window.pairtales.stored()), OLD_PAGE);

export function storeTests({ check, start, until, tapObject, solveLevel0, SHOWER, TAP }) {
  const corruptCopies = (page) =>
    page.evaluate((k) => Object.keys(localStorage).filter((x) => x.startsWith(k) && /\.corrupt/.test(x)), KEY);
  return [
    {
      name: "stores: two pages of one origin add up their progress",
      async run(browser, base) {
        const context = await browser.newContext(PHONE);
        const a = await context.newPage(), b = await context.newPage();
        // A tab in the back is hidden, and a hidden game stands still: each plays in front.
        await start(b, base + "?scene=Level0&seed=1");
        await a.bringToFront();
        await solveLevel0(a, base, 50);
        await stored(a);
        // b, open all along, solves the level too: its coins come on top of a's.
        await b.bringToFront();
        await until(b, () => window.pairtales.dump().time > 0.6);
        await tapObject(b, SHOWER);
        await until(b, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap"));
        await tapObject(b, TAP);
        await until(b, () => window.pairtales.prefs().coin >= 100);
        await stored(b);
        await a.bringToFront();
        await a.reload();
        await a.evaluate(() => window.pairtales.ready);
        const prefs = await a.evaluate(() => window.pairtales.prefs());
        check(prefs.coin === 100, "after both pages solved the level the coins are " + prefs.coin);
        check((prefs.LevelsSolved & 1) === 1, "the solved mark is lost: " + JSON.stringify(prefs));
        await context.close();
      },
    },
    {
      name: "stores: a save the page says is stored survives the browser being killed",
      async run(browser, base) {
        const executablePath = chromiumPath();
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pt-web-profile-"));
        const open = () =>
          chromium.launchPersistentContext(profile, { executablePath, args: ["--no-sandbox"], ...PHONE });
        try {
          let context = await open();
          const page = context.pages()[0] || (await context.newPage());
          await solveLevel0(page, base, 50);
          check((await stored(page)) === true, "the page never said it stored");
          for (const pid of browserPids(profile)) {
            try {
              process.kill(pid, "SIGKILL");
            } catch {}
          }
          await context.close().catch(() => {});
          context = await open();
          const again = context.pages()[0] || (await context.newPage());
          await start(again, base + "?scene=Menu&seed=1");
          const coins = await again.evaluate(() => window.pairtales.prefs().coin);
          check(coins === 50, "after the kill the coins are " + coins);
          await context.close();
        } finally {
          fs.rmSync(profile, { recursive: true, force: true });
        }
      },
    },
    {
      name: "stores: a corrupt store is set aside once, not again at every load",
      async run(browser, base) {
        const context = await browser.newContext(PHONE);
        const page = await context.newPage();
        await page.goto(base + "site.json");
        await page.evaluate((k) => localStorage.setItem(k + "consent-sdk.json", "{not json"), KEY);
        for (let i = 0; i < 3; i++) await start(page, base + "?scene=Menu&seed=1");
        const copies = await corruptCopies(page);
        check(copies.length === 1, "copies set aside after three loads: " + copies.join(", "));
        const kept = await page.evaluate((k) => localStorage.getItem(k), copies[0]);
        check(kept === "{not json", "the copy aside holds " + kept);
        await context.close();
      },
    },
    {
      name: "stores: a stored file too large to read is set aside and the game starts",
      async run(browser, base) {
        const context = await browser.newContext(PHONE);
        const page = await context.newPage();
        await page.goto(base + "site.json");
        const big = JSON.stringify({ coin: 5, pad: "x".repeat(1100000) });
        await page.evaluate(([k, v]) => localStorage.setItem(k + "prefs.json", v), [KEY, big]);
        await start(page, base + "?scene=Level0&seed=1");
        check((await page.evaluate(() => window.pairtales.prefs().coin)) === undefined, "the large file was read");
        const notice = await page.evaluate(() => document.getElementById("notice").textContent);
        check(/set aside/.test(notice), "the page says: " + notice);
        check((await corruptCopies(page)).length === 1, "the large file was not kept aside");
        await context.close();
      },
    },
  ];
}
