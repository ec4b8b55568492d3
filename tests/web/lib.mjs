// What the browser tests and the web benchmarks share: finding Debian's browsers, the phone they
// emulate, the site served on a free loopback port by web/serve.py, and a screenshot decoded.
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import zlib from "node:zlib";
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

// A PNG's pixels as {width, height, data} with RGBA bytes, decoded here rather than in a page:
// 8-bit RGB or RGBA, not interlaced, which is what every engine's screenshot is.
export function decodePng(png) {
  if (png.length < 8 || png.readUInt32BE(0) !== 0x89504e47) throw new Error("the screenshot is not a PNG");
  let width = 0, height = 0, type = 0;
  const idat = [];
  for (let at = 8; at + 8 <= png.length; ) {
    const len = png.readUInt32BE(at), kind = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + len);
    if (kind === "IHDR") {
      [width, height, type] = [body.readUInt32BE(0), body.readUInt32BE(4), body[9]];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0)
        throw new Error(`a PNG of depth ${body[8]}, colour type ${type}, interlace ${body[12]} is not read here`);
    } else if (kind === "IDAT") idat.push(body);
    else if (kind === "IEND") break;
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  if (raw.length < height * (stride + 1)) throw new Error("the screenshot's PNG is cut short");
  const data = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(stride), row = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1);
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      if (predicted === undefined) throw new Error("PNG filter " + filter + " in row " + y);
      row[i] = (src[i] + predicted) & 255;
    }
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      data.set(row.subarray(x * bpp, x * bpp + 3), o);
      data[o + 3] = bpp === 4 ? row[x * 4 + 3] : 255;
    }
    [prev, row] = [row, prev];
  }
  return { width, height, data };
}

// Distinct colours (5 bits a channel) of a PNG screenshot, sampled every 4th pixel of every 4th
// row, and the dark share of its top 5 % (where letterbox bars would be).
export function pictureStats(png) {
  const { width, height, data: d } = decodePng(png);
  const colours = new Set();
  let bars = 0, barPixels = 0;
  const barRows = Math.floor(height * 0.05);
  for (let y = 0; y < height; y += 4)
    for (let x = 0; x < width; x += 4) {
      const i = (y * width + x) * 4;
      colours.add(((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3));
      if (y < barRows) {
        barPixels++;
        if (d[i] + d[i + 1] + d[i + 2] < 30) bars++;
      }
    }
  return { width, height, colours: colours.size, darkTop: bars / Math.max(1, barPixels) };
}

// Distinct colours (5 bits a channel, every 4th pixel of every 4th row) in each quarter of a PNG
// screenshot, top left, top right, bottom left, bottom right; pure black is not counted.
export function quadrantColours(png) {
  const { width, height, data: d } = decodePng(png);
  const sets = [new Set(), new Set(), new Set(), new Set()];
  for (let y = 0; y < height; y += 4)
    for (let x = 0; x < width; x += 4) {
      const i = (y * width + x) * 4;
      const c = ((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3);
      if (c) sets[(y * 2 >= height ? 2 : 0) + (x * 2 >= width ? 1 : 0)].add(c);
    }
  return sets.map((s) => s.size);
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
