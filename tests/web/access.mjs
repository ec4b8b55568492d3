// Browser tests of the game for every player: Arabic shaped as on the desktop. run.mjs hands in
// its helpers.
import { PHONE } from "./lib.mjs";

export function accessTests({ check, start, until }) {
  return [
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
