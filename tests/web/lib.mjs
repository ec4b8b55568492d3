// What the browser tests and the web benchmarks share: Debian's chromium, the phone they
// emulate, and the site served on a free loopback port by web/serve.py.
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Debian's chromium from PATH; playwright downloads no browser of its own.
export function launch(args = []) {
  let executablePath = "";
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      executablePath = execFileSync("sh", ["-c", 'command -v "$1"', "sh", name]).toString().trim();
      break;
    } catch {}
  }
  if (!executablePath) throw new Error("chromium is not on PATH (Debian package chromium)");
  return chromium.launch({ executablePath, args: ["--no-sandbox", ...args] });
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
