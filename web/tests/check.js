// The web edition in a real browser: the system's Chromium, headless, driven by puppeteer-core,
// the site served on 127.0.0.1. Run by scripts/check-web:
//   node web/tests/check.js SITE_DIR NATIVE_BIN BUILDER_BIN WORK_DIR [SCREENSHOT]
// Clicks land where the layouts put things: the main dialog's controls at the template's dialog
// units (2 pixels each, the client area 8 pixels in and 24 down, times the scale), a box's
// first button left of its centre line, in the bottom row.
"use strict";
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");
const { serve } = require("./serve.js");
const { readZip } = require("./zip_reader.js");

const [SITE, NATIVE, BUILDER, WORK, SCREENSHOT] = process.argv.slice(2);
const ROOT = path.resolve(__dirname, "../..");
const DEMO = path.join(ROOT, "demo/demo.exe");
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const CASE_TIMEOUT_MS = 60000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The test images, made with the builder (the demo comes with the tree).
function makeImages() {
  fs.mkdirSync(WORK, { recursive: true });
  const content = (name, files) => {
    const dir = path.join(WORK, name);
    fs.mkdirSync(dir, { recursive: true });
    for (const [file, data] of Object.entries(files)) fs.writeFileSync(path.join(dir, file), data);
    return dir;
  };
  const build = (image, dir, ...options) => {
    execFileSync(BUILDER, [...options, path.join(WORK, image), "-C", dir, "."], { stdio: "pipe" });
    return path.join(WORK, image);
  };
  const japanese = build("japanese.exe", content("jp", { "README.TXT": "hello\r\n" }),
                         "--caption", "日本語の表題", "--label", "展開先のフォルダを指定してください");
  // Text that compresses but takes the decoder a while: the cancel lands mid-member.
  const lines = [];
  for (let i = 0; lines.length < 1400000; i++) lines.push(`${i * 7919 % 1000003} line ${i}\r\n`);
  const large = build("large.exe", content("large", { "BIG.TXT": lines.join("") }),
                      "--caption", "Large");
  const damaged = Buffer.from(fs.readFileSync(DEMO));
  // Inside NUMBERS.CSV's packed data (18576 of the image's last 20 KB; the small members and the
  // check word follow it): the member cannot come out right.
  for (let i = 0; i < 64; i++) damaged[damaged.length - 3000 + i] ^= 0x5a;
  fs.writeFileSync(path.join(WORK, "damaged.exe"), damaged);
  fs.writeFileSync(path.join(WORK, "notes.txt"), "not a program\n");
  // Larger than the page holds, and sparse: the page must refuse it by its size alone.
  const huge = path.join(WORK, "huge.exe");
  fs.writeFileSync(huge, "MZ");
  fs.truncateSync(huge, 600 * 1024 * 1024);
  const auto = build("auto.exe", content("auto", { "AUTO.TXT": "started by itself\r\n" }),
                     "--caption", "Auto", "--auto-start");
  return { japanese, large, auto, huge, damaged: path.join(WORK, "damaged.exe"),
           text: path.join(WORK, "notes.txt") };
}

// What native batch extraction writes for an image: path -> { data, mtime, readOnly }.
function nativeTree(image) {
  const out = path.join(WORK, `native-${path.basename(image)}`);
  fs.rmSync(out, { recursive: true, force: true });
  execFileSync(NATIVE, ["-x", "-q", "--here", "-o", out, image]);
  const tree = new Map();
  const walk = (dir, prefix) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const file = path.join(dir, name);
      const info = fs.statSync(file);
      if (info.isDirectory()) {
        walk(file, `${prefix}${name}/`);
      } else {
        tree.set(prefix + name, { data: fs.readFileSync(file), mtime: info.mtime,
                                  readOnly: (info.mode & 0o222) === 0 });
      }
    }
  };
  walk(out, "");
  return tree;
}

// The DOS date and time (as a ZIP keeps them, in local time) of a moment.
function dosStamp(date) {
  return { date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
           time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1) };
}

class Session {
  constructor(browser, origin) {
    this.browser = browser;
    this.origin = origin;
  }

  async open(pixelRatio = 1) {
    this.page = await this.browser.newPage();
    this.requests = [];
    this.page.on("request", (r) => this.requests.push(r.url()));
    this.page.on("pageerror", (e) => { this.pageError = `${e.message} ${process.env.CHECK_WEB_DEBUG ? e.stack : ""}`; });
    if (process.env.CHECK_WEB_DEBUG) this.page.on("console", (m) => console.log(`  console: ${m.text()}`));
    await this.page.setViewport({ width: 1000, height: 1100, deviceScaleFactor: pixelRatio });
    await this.page.goto(`${this.origin}/`);
    return this;
  }

  async load(image) {
    await this.page.evaluate(() => { document.getElementById("image").hidden = true; });
    const input = await this.page.$("#file");
    await input.uploadFile(image);
    await this.page.waitForFunction(() => !document.getElementById("image").hidden ||
                                    !document.getElementById("error").hidden);
  }

  // Drops a file on the page as a drag from the desktop would.
  async drop(file) {
    const bytes = [...fs.readFileSync(file)];
    await this.page.evaluate((name, data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], name));
      for (const type of ["dragenter", "dragover", "drop"]) {
        document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true,
                                                          cancelable: true }));
      }
    }, path.basename(file), bytes);
    await this.page.waitForFunction(() => !document.getElementById("image").hidden ||
                                    !document.getElementById("error").hidden);
  }

  // The canvas of the window titled title (the newest when there are several).
  async window(title, count = 1) {
    await this.page.waitForFunction((t, n) => [...document.querySelectorAll("canvas.window")]
      .filter((c) => !c.hidden && c.getAttribute("aria-label") === t).length >= n,
      { timeout: 20000 }, title, count);
    const all = await this.page.$$(`canvas.window[aria-label="${title}"]`);
    return all[all.length - 1];
  }

  windowTitles() {
    return this.page.$$eval("canvas.window", (all) => all.filter((c) => !c.hidden)
      .map((c) => c.getAttribute("aria-label")));
  }

  // Clicks at pixel (x, y) of a window's canvas.
  async clickAt(canvas, x, y) {
    const box = await canvas.boundingBox();
    const size = await canvas.evaluate((c) => [c.width, c.height]);
    await this.page.mouse.click(box.x + (x * box.width) / size[0], box.y + (y * box.height) / size[1]);
  }

  async clickBoxFirstButton(canvas) {
    const [w, h] = await canvas.evaluate((c) => [c.width, c.height]);
    const s = await this.scale();
    await this.clickAt(canvas, w / 2 - 48 * s, h - 30 * s);
  }

  // A control of the main dialog by its template position in dialog units.
  async clickDialogUnits(canvas, x, y) {
    const s = await this.scale();
    await this.clickAt(canvas, (8 + x * 2) * s, (24 + y * 2) * s);
  }

  scale() {
    return this.page.evaluate(() => screenScale(document.getElementById("screen").parentElement.clientWidth));
  }

  async finished() {
    await this.page.waitForFunction(() => !document.getElementById("result").hidden, { timeout: 40000 });
  }

  async zip() {
    const bytes = await this.page.evaluate(() => Array.from(quorvanePage.zipTree()));
    return readZip(Buffer.from(bytes));
  }

  events() {
    return this.page.evaluate(() => quorvanePage.state.events || []);
  }

  text(selector) {
    return this.page.$eval(selector, (e) => (e.hidden ? "" : e.textContent));
  }

  async close() {
    await this.page.close();
  }
}

// Runs the demo up to its main dialog: the notice answered by a click on Yes.
async function openDemoDialog(s) {
  await s.page.click("#run");
  const notice = await s.window("Quorvane Demo");
  await s.clickBoxFirstButton(notice);
  await s.page.waitForFunction((c) => !c.isConnected, {}, notice);
  const dialog = await s.window("Quorvane Demo");
  await sleep(200);
  return dialog;
}

// Runs the demo to its end: the notice answered, the main dialog's OK clicked.
async function runDemo(s, { screenshot } = {}) {
  const dialog = await openDemoDialog(s);
  if (screenshot) await s.page.screenshot({ path: screenshot });
  await s.clickDialogUnits(dialog, 60, 59);
}

const CASES = [
  ["the demo: notice and OK clicked, the ZIP as native extraction writes it", async (s, images, check) => {
    await s.load(DEMO);
    check(/NUMBERS\.CSV/.test(await s.text("#members")), "the listing names the members");
    check(/Extract it\?/.test(await s.text("#notice")), "the notice is shown before running");
    await s.page.click("#test");
    await s.page.waitForFunction(() => /Test (passed|failed)/.test(
      document.getElementById("test-result").textContent));
    check(/Test passed: 5 members/.test(await s.text("#test-result")), "the test passes");
    await runDemo(s, { screenshot: SCREENSHOT });
    await s.finished();
    const zip = await s.zip();
    const native = nativeTree(DEMO);
    check(native.size === 3, `native extraction wrote ${native.size} files`);
    for (const [name, want] of native) {
      const got = zip.get(name);
      check(got && Buffer.compare(got.data, want.data) === 0, `${name} is byte-identical`);
      const stamp = dosStamp(want.mtime);
      check(got && got.dosDate === stamp.date && got.dosTime === stamp.time,
            `${name} keeps the DOS time (${got && got.dosDate}/${got && got.dosTime} vs ${stamp.date}/${stamp.time})`);
      check(got && got.readOnly === want.readOnly, `${name}: the read-only attribute as native`);
    }
    check(zip.has("DATA/") && zip.get("DATA/").directory, "the folder DATA is an entry");
    check(!/\S/.test(await s.text("#error")), "no error line");
  }],
  ["a second image after the first: its Japanese caption and label are drawn", async (s, images, check) => {
    await s.load(DEMO);
    await s.load(images.japanese);
    const members = await s.text("#members");
    check(/README\.TXT/.test(members) && !/NUMBERS/.test(members), "the listing is the second image's");
    await s.page.click("#run");
    const dialog = await s.window("日本語の表題");
    await sleep(300);
    const scale = await s.scale();
    // The label's rectangle (10, 7, 157 x 8 dialog units): ink where the text is.
    const ink = await dialog.evaluate((c, s) => {
      const px = c.getContext("2d").getImageData((8 + 20) * s, (24 + 14) * s, 314 * s, 16 * s).data;
      let dark = 0;
      for (let i = 0; i < px.length; i += 4) if (px[i] + px[i + 1] + px[i + 2] < 200) dark++;
      return dark;
    }, scale);
    check(ink > 150, `the label has ink (${ink} dark pixels)`);
    await s.page.keyboard.press("Escape");
    await s.finished();
  }],
  ["a second run into the same folder asks before replacing", async (s, images, check) => {
    await s.load(DEMO);
    await runDemo(s);
    await s.finished();
    await runDemo(s);
    const question = await s.window("Quorvane Demo", 2);
    check(question !== null, "the overwrite question is a window of its own");
    // Each question answered with Enter (its default) until the run ends.
    for (let i = 0; i < 20 && (await s.text("#result")) === ""; i++) {
      await s.page.keyboard.press("Enter");
      await sleep(150);
    }
    await s.finished();
    const boxes = (await s.events()).filter((e) => e.event === "box");
    check(boxes.some((e) => /README\.TXT/.test(e.text)), "a box asked about README.TXT");
  }],
  // Cancelling mid-member, by the key and by the system-menu box (8 pixels in, a caption high).
  ...[["Escape", (s) => s.page.keyboard.press("Escape")],
      ["Close", async (s, dialog) => s.clickAt(dialog, 14 * (await s.scale()), 14 * (await s.scale()))],
  ].map(([how, cancel]) => [`${how} during a large member cancels and leaves the ZIP empty`,
    async (s, images, check) => {
      await s.load(images.large);
      await s.page.click("#run");
      const dialog = await s.window("Large");
      await sleep(200);
      await s.clickDialogUnits(dialog, 60, 59);
      await sleep(250);
      await cancel(s, dialog);
      await s.finished();
      const zip = await s.zip();
      const files = [...zip.values()].filter((e) => !e.directory);
      check(files.length === 0, `no file in the ZIP (${[...zip.keys()].join(", ")})`);
      const progress = (await s.events()).filter((e) => e.event === "text" && /^Extract/.test(e.text))
        .map((e) => e.text);
      check(progress.length > 0 && !progress.includes("Extract100%"),
            `the cancel came mid-member (progress shown: ${progress.slice(-3).join(", ")})`);
    }]),
  ["the auto-start timer runs in real time and extracts without a click", async (s, images, check) => {
    await s.load(images.auto);
    const start = Date.now();
    await s.page.click("#run");
    await s.window("Auto");
    await s.finished();
    const waited = Date.now() - start;
    check(waited >= 700, `the dialog waited its 700 ms (${waited} ms)`);
    const zip = await s.zip();
    check(zip.has("AUTO.TXT") && zip.get("AUTO.TXT").data.toString() === "started by itself\r\n",
          "the member was extracted");
  }],
  ["a damaged image shows the program's box and one error line", async (s, images, check) => {
    await s.load(images.damaged);
    await runDemo(s);
    // The program's own box about the damage, a window of its own.
    await s.window("Quorvane Demo", 2);
    for (let i = 0; i < 20 && (await s.text("#result")) === ""; i++) {
      await s.page.keyboard.press("Enter");
      await sleep(150);
    }
    await s.finished();
    const error = await s.text("#error");
    check(/\S/.test(error) && !error.includes("\n"), `one error line: '${error}'`);
    check((await s.events()).some((e) => e.event === "box" && /NUMBERS/i.test(e.text)),
          "the program's box names the damaged member");
  }],
  ["a file dropped on the page is opened as the file button opens it", async (s, images, check) => {
    await s.drop(DEMO);
    check(/NUMBERS\.CSV/.test(await s.text("#members")), "the listing names the dropped image's members");
    check(!/\S/.test(await s.text("#error")), "no error line");
    await runDemo(s);
    await s.finished();
    check((await s.zip()).has("README.TXT"), "the dropped image runs and extracts");
  }],
  ["the Browse dialog opens over the main dialog and closes back to it", async (s, images, check) => {
    await s.load(DEMO);
    const dialog = await openDemoDialog(s);
    await s.clickDialogUnits(dialog, 168, 24);
    await s.page.waitForFunction(() => [...document.querySelectorAll("canvas.window")]
      .some((c) => !c.hidden && /^Browse/.test(c.getAttribute("aria-label"))), { timeout: 20000 });
    const browse = (await s.page.$$("canvas.window")).at(-1);
    await sleep(200);
    const drawn = await browse.evaluate((c) => {
      const px = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      const colours = new Set();
      for (let i = 0; i < px.length; i += 4) colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      return colours.size;
    });
    check(drawn >= 3, `the Browse dialog is drawn (${drawn} colours)`);
    check((await s.windowTitles()).includes("Quorvane Demo"), "the main dialog stays beneath it");
    await s.page.keyboard.press("Escape");
    await s.page.waitForFunction((c) => !c.isConnected, { timeout: 20000 }, browse);
    const titles = await s.windowTitles();
    check(!titles.some((t) => /^Browse/.test(t)) && titles.includes("Quorvane Demo"),
          `back to the main dialog (${titles.join(", ")})`);
    await s.clickDialogUnits(dialog, 60, 59);
    await s.finished();
    check((await s.zip()).has("README.TXT"), "the main dialog still extracts after the Browse dialog");
  }],
  ["an image larger than the page can hold is refused before it runs", async (s, images, check) => {
    await s.load(images.huge);
    check(/larger than this page can hold/.test(await s.text("#error")), "the page says so");
    check((await s.text("#image")) === "", "nothing is listed or offered to run");
  }],
  ["at two device pixels per CSS pixel the canvas holds twice the CSS size, in whole-scale dots",
    async (s, images, check) => {
      await s.load(DEMO);
      await s.page.click("#run");
      const notice = await s.window("Quorvane Demo");
      await sleep(300);
      const scale = await s.scale();
      const shown = await notice.evaluate((c, scale) => {
        const rect = c.getBoundingClientRect();
        const px = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        const words = new Uint32Array(px.buffer);
        const colour = (x, y) => words[y * c.width + x];
        // Every device pixel lies in a square of scale x scale pixels of its colour: whole dots,
        // no smoothing and no line thinner than a dot (a centred text may start between dots).
        const uniform = new Uint8Array(c.width * c.height);
        for (let y = 0; y + scale <= c.height; y++) {
          for (let x = 0; x + scale <= c.width; x++) {
            const first = colour(x, y);
            let same = true;
            for (let dy = 0; dy < scale && same; dy++) {
              for (let dx = 0; dx < scale && same; dx++) same = colour(x + dx, y + dy) === first;
            }
            uniform[y * c.width + x] = same ? 1 : 0;
          }
        }
        let blurred = 0;
        const where = [];
        for (let y = 0; y < c.height; y++) {
          for (let x = 0; x < c.width; x++) {
            let covered = false;
            for (let dy = 0; dy < scale && !covered; dy++) {
              for (let dx = 0; dx < scale && !covered; dx++) {
                covered = x >= dx && y >= dy && uniform[(y - dy) * c.width + (x - dx)] === 1;
              }
            }
            if (!covered && blurred++ < 8) where.push(`${x},${y}`);
          }
        }
        return { width: c.width, height: c.height, cssWidth: rect.width, cssHeight: rect.height,
                 blurred, where, dpr: window.devicePixelRatio };
      }, scale);
      check(shown.dpr === 2, `the page sees devicePixelRatio ${shown.dpr}`);
      check(scale >= 2, `the scale counts device pixels (${scale})`);
      check(shown.width === 2 * shown.cssWidth && shown.height === 2 * shown.cssHeight,
            `backing store ${shown.width} x ${shown.height} for ${shown.cssWidth} x ${shown.cssHeight} CSS`);
      check(shown.width % scale === 0 && shown.height % scale === 0 && shown.blurred === 0,
            `whole dots of ${scale} (${shown.blurred} pixels off their dot: ${shown.where.join(" ")})`);
      await s.page.keyboard.press("Escape");
    }, { pixelRatio: 2 }],
  ["a file that is not an image is refused by the page", async (s, images, check) => {
    await s.load(images.text);
    check(/not a self-extracting image/.test(await s.text("#error")), "the page says so");
    check((await s.text("#image")) === "", "nothing is offered to run");
  }],
];

async function main() {
  const images = makeImages();
  const site = await serve(path.resolve(SITE));
  const files = new Set(fs.readdirSync(SITE).map((f) => `/${f}`));
  files.add("/");
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: "new",
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
           "--disable-background-networking", "--disable-component-update"],
    env: Object.assign({}, process.env, { TZ: "UTC" }),
  });
  let failures = 0;
  const requests = [];
  for (const [name, body, options = {}] of CASES) {
    if (process.env.CHECK_WEB_ONLY && !name.includes(process.env.CHECK_WEB_ONLY)) continue;
    const s = await new Session(browser, site.origin).open(options.pixelRatio);
    const problems = [];
    const check = (ok, what) => { if (!ok) problems.push(what); };
    try {
      await Promise.race([body(s, images, check),
        sleep(CASE_TIMEOUT_MS).then(() => { throw new Error("timed out"); })]);
    } catch (e) {
      problems.push(`stopped: ${e.message}`);
    }
    if (s.pageError) problems.push(`page error: ${s.pageError}`);
    requests.push(...s.requests);
    await s.close();
    console.log(`${problems.length ? "FAIL" : "ok"}: ${name}${problems.map((p) => `\n    ${p}`).join("")}`);
    failures += problems.length ? 1 : 0;
  }
  // Nothing but the site's own files was asked for, by the page or from the server.
  const foreign = requests.filter((u) => !u.startsWith(`${site.origin}/`) && !u.startsWith("blob:") &&
                                         !u.startsWith("data:"));
  const unknown = site.asked.filter((p) => !files.has(p));
  const network = foreign.length === 0 && unknown.length === 0;
  console.log(`${network ? "ok" : "FAIL"}: no request beyond the site's files` +
              (network ? "" : `\n    ${[...foreign, ...unknown].join("\n    ")}`));
  failures += network ? 0 : 1;
  await browser.close();
  site.server.close();
  process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
