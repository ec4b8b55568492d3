// What the browser tests and the web benchmarks share: finding Debian's browsers, the phone they
// emulate, the site served on a free loopback port by web/serve.py, and a screenshot's colours.
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The first of the names that is on PATH, as a full path; throws naming the Debian package.
export function executable(names, pkg) {
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", 'command -v "$1"', "sh", name]).toString().trim();
    } catch {}
  }
  throw new Error(names[0] + " is not on PATH (Debian package " + pkg + ")");
}

// Debian's chromium; playwright downloads no browser of its own.
export const chromiumPath = () => executable(["chromium", "chromium-browser"], "chromium");

export function launch(args = []) {
  return chromium.launch({ executablePath: chromiumPath(), args: ["--no-sandbox", ...args] });
}

// Distinct colours (5 bits a channel) of a PNG screenshot, sampled every 4th pixel of every 4th
// row, and the dark share of its top 5 % (where letterbox bars would be). Decoded in the page
// with `evaluate(fn, arg)` (playwright's, puppeteer's or a WebDriver's): every engine reads PNG.
export function pictureStats(evaluate, png) {
  return evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let bars = 0, barPixels = 0;
    const barRows = Math.floor(c.height * 0.05);
    for (let y = 0; y < c.height; y += 4)
      for (let x = 0; x < c.width; x += 4) {
        const i = (y * c.width + x) * 4;
        colours.add(((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3));
        if (y < barRows) {
          barPixels++;
          if (d[i] + d[i + 1] + d[i + 2] < 30) bars++;
        }
      }
    return { width: c.width, height: c.height, colours: colours.size, darkTop: bars / Math.max(1, barPixels) };
  }, png.toString("base64"));
}

// Serves the site folder; resolves to {url, stop}.
export async function serve(site) {
  const child = spawn("python3", [path.join(root, "web/serve.py"), "--root", site, "--port", "0", "--quiet"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => {
      const m = /serving (http:\/\/\S+)/.exec(d.toString());
      if (m) resolve(m[1]);
    });
    child.on("exit", (code) => reject(new Error("the server stopped with " + code)));
  });
  return { url, stop: () => child.kill() };
}
