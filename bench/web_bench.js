// The web edition's numbers (docs/performance.md), in the system's Chromium, headless:
//   node bench/web_bench.js SITE_DIR NATIVE_BIN IMAGE [RUNS]
// - decode: the page's Test (the batch test: every member decoded, its CRC checked, nothing
//   written) of IMAGE, from the click to the answer, against `NATIVE_BIN -t -q IMAGE`; medians;
// - load to the first window: from opening the page to the demo's first window, with the image
//   chosen and Run pressed as soon as the page allows;
// - the site's size as transferred: each file compressed (gzip -9 and brotli).
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");
const puppeteer = require(path.join(__dirname, "../web/node_modules/puppeteer-core"));
const { serve } = require("../web/tests/serve.js");

const [SITE, NATIVE, IMAGE, RUNS = "5"] = process.argv.slice(2);
const DEMO = path.join(__dirname, "../demo/demo.exe");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function nativeSeconds() {
  const times = [];
  for (let i = 0; i < Number(RUNS); i++) {
    const start = process.hrtime.bigint();
    execFileSync(NATIVE, ["-t", "-q", IMAGE]);
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return median(times);
}

function siteSize() {
  let raw = 0;
  let gzip = 0;
  let brotli = 0;
  for (const name of fs.readdirSync(SITE)) {
    const data = fs.readFileSync(path.join(SITE, name));
    raw += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
    brotli += zlib.brotliCompressSync(data).length;
  }
  return { raw, gzip, brotli };
}

async function main() {
  const site = await serve(path.resolve(SITE));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: "new", args: ["--no-sandbox", "--disable-gpu"] });
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 1100 });

  const firstWindow = [];
  for (let i = 0; i < Number(RUNS); i++) {
    const start = Date.now();
    await page.goto(`${site.origin}/`);
    await (await page.$("#file")).uploadFile(DEMO);
    await page.waitForSelector("#run:not([disabled])");
    await page.waitForFunction(() => !document.getElementById("image").hidden);
    await page.click("#run");
    await page.waitForSelector("canvas.window:not([hidden])");
    firstWindow.push((Date.now() - start) / 1000);
  }

  await page.goto(`${site.origin}/`);
  await (await page.$("#file")).uploadFile(IMAGE);
  await page.waitForFunction(() => !document.getElementById("image").hidden, { timeout: 120000 });
  const decode = [];
  for (let i = 0; i < Number(RUNS); i++) {
    await page.evaluate(() => { document.getElementById("test-result").textContent = ""; });
    const start = Date.now();
    await page.click("#test");
    await page.waitForFunction(() => /Test (passed|failed)/.test(
      document.getElementById("test-result").textContent), { timeout: 120000, polling: "mutation" });
    decode.push((Date.now() - start) / 1000);
    const text = await page.$eval("#test-result", (e) => e.textContent);
    if (!/passed/.test(text)) throw new Error(text);
  }
  await browser.close();
  site.server.close();

  const native = nativeSeconds();
  const size = siteSize();
  const web = median(decode);
  console.log(`decode (page's Test) ${web.toFixed(3)} s, native -t ${native.toFixed(3)} s, ` +
              `ratio web / native ${(web / native).toFixed(2)} (target at most 2)`);
  console.log(`load to the first window ${median(firstWindow).toFixed(3)} s (median of ${RUNS})`);
  console.log(`site ${size.raw} bytes; transferred gzip -9 ${size.gzip}, brotli ${size.brotli} ` +
              "(target under 2 MB)");
}

main().catch((e) => { console.error(e); process.exit(1); });
