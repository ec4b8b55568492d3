// Browser tests of the game for every player: Arabic shaped as on the desktop, and the
// accessible layer a screen reader reads (Chromium's accessibility tree over CDP). run.mjs hands
// in its helpers.
import { PHONE } from "./lib.mjs";

// The buttons of the accessibility tree, by name, each with its DOM node.
async function axButtons(cdp) {
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  return nodes.filter((n) => !n.ignored && n.role && n.role.value === "button" && n.name).map((n) => ({ name: n.name.value, node: n.backendDOMNodeId }));
}

// Waits for a button of that name in the tree, then presses it through its node, as a screen
// reader's activation does.
async function activate(cdp, name) {
  for (let i = 0; i < 600; i++) {
    const b = (await axButtons(cdp)).find((x) => x.name === name);
    if (b) {
      const { object } = await cdp.send("DOM.resolveNode", { backendNodeId: b.node });
      await cdp.send("Runtime.callFunctionOn", { objectId: object.objectId, functionDeclaration: "function () { this.click(); }" });
      return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("no button named " + name + " in the accessibility tree");
}

export function accessTests({ check, start, until }) {
  return [
    {
      name: "screen reader: the accessibility tree names Level0's six items, and the right two solve it",
      async run(browser, base) {
        const context = await browser.newContext(PHONE);
        const page = await context.newPage();
        await start(page, base + "?scene=Level0&seed=1");
        await until(page, () => window.pairtales.dump().time > 0.6);
        const cdp = await context.newCDPSession(page);
        await cdp.send("Accessibility.enable");
        const items = ["fan", "shower", "fuel can", "firewood", "balloon", "tap"];
        await until(page, () => document.querySelectorAll("#pressables button").length >= 6);
        const names = (await axButtons(cdp)).map((b) => b.name);
        for (const item of items) check(names.includes(item), "no button '" + item + "' in the tree: " + names.join(", "));
        check(names.includes("hint, 50 coins"), "no hint button with its price: " + names.join(", "));
        // Not drawn, yet not display:none (which would take them out of the tree).
        const box = await page.evaluate(() => document.getElementById("access").getBoundingClientRect().width);
        check(box <= 1, "the accessible layer takes " + box + " px");
        await activate(cdp, "shower");
        await until(page, () => window.pairtales.journal().some((j) => j.event === "sound.play" && j.name === "tap"));
        await activate(cdp, "tap");
        await until(page, () => window.pairtales.prefs().coin === 50);
        // The live region said the problem, the outcome and the coins, in that order.
        await until(page, () => /Coins: 50/.test(document.getElementById("said").textContent));
        const said = await page.evaluate(() => [...document.querySelectorAll("#said p")].map((p) => p.textContent));
        const at = (t) => said.indexOf(t);
        check(at("Put out the fire!") >= 0 && at("Put out the fire!") < at("Well Done!") && at("Well Done!") < at("Coins: 50"),
          "the live region said: " + said.join(" | "));
        const live = await page.evaluate(() => document.getElementById("said").getAttribute("aria-live"));
        check(live === "polite", "the region is not live: " + live);
        await context.close();
      },
    },
    {
      name: "screen reader: the names are in the game's language",
      async run(browser, base) {
        const context = await browser.newContext(PHONE);
        const page = await context.newPage();
        await start(page, base + "?scene=Level0&seed=1&lang=es");
        await until(page, () => [...document.querySelectorAll("#pressables button")].some((b) => b.textContent === "ducha"));
        const lang = await page.evaluate(() => document.documentElement.lang);
        check(lang === "es", "the page's language is " + lang);
        await context.close();
      },
    },
    {
      name: "arabic: the texts are shaped (joined) as on the desktop",
      async run(browser, base) {
        const context = await browser.newContext(PHONE);
        const page = await context.newPage();
        const logs = [];
        page.on("console", (m) => logs.push(m.text()));
        await start(page, base + "?scene=Level0&seed=1&lang=ar");
        await until(page, () => window.pairtales.dump().time > 0.6);
        const arabic = await page.evaluate(() =>
          window.pairtales.dump().objects.some((o) => o.components.some((c) => c.type === "Text" && /[\u0600-\u06ff]/.test(c.text || "")))
        );
        check(arabic, "no Arabic text on screen with ?lang=ar");
        // Without HarfBuzz the font renderer cannot set a direction, and the game says so.
        const unshaped = logs.filter((l) => /no text shaping/.test(l));
        check(unshaped.length === 0, "the page's SDL_ttf cannot shape: " + unshaped[0]);
        await context.close();
      },
    },
  ];
}
