// The page: opens an image, shows the batch list of it, tests it, runs it with the program's
// windows drawn into the page, and hands the extracted tree back as a ZIP or into a folder.
// Every action runs in a fresh instance of the module (a machine of its own); the compiled code
// and the glyph table are fetched once. Nothing leaves the computer.
"use strict";

const IMAGE_DIR = "/image";
const DRIVE_C = "/C";
const DRIVE_D = "/D";
const TRANSCRIPT = "/run/transcript.jsonl";
// The module's memory grows up to 2 GiB and the page keeps the image and the tree as well: an
// image larger than this is refused before it runs.
const LARGEST_IMAGE = 512 * 1024 * 1024;
const MB_ICONHAND = 0x10;

const $ = (id) => document.getElementById(id);
const state = { code: null, batchCode: null, image: null, tree: null, busy: false };

function showError(text) {
  $("error").textContent = text;
  $("error").hidden = !text;
}

// The module that runs the program's windows (it can wait for input) and the glyph table.
async function loadCode() {
  if (!state.code) {
    state.code = Promise.all([
      WebAssembly.compileStreaming(fetch("quorvane.wasm")),
      fetch("glyphs.bin").then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b)),
    ]);
  }
  return state.code;
}

// The module for the listing and the Test: the same program built without the rewriting that
// waiting needs, so its decoder runs at full speed. It draws no window.
async function loadBatchCode() {
  if (!state.batchCode) {
    state.batchCode = WebAssembly.compileStreaming(fetch("quorvane-batch.wasm"));
  }
  return state.batchCode;
}

// A fresh machine. ends resolves with the exit code once the program has ended.
async function instance(extra, batchMode = false) {
  const [code, glyphs] = batchMode
    ? [await loadBatchCode(), new Uint8Array(0)]
    : await loadCode();
  const factory = batchMode ? QuorvaneBatchModule : QuorvaneModule;
  const out = [];
  const err = [];
  let ended;
  const ends = new Promise((resolve) => { ended = resolve; });
  const module = await factory(Object.assign({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(code, imports).then((inst) => receive(inst));
      return {};
    },
    print: (line) => out.push(line),
    printErr: (line) => err.push(line),
    onExit: (status) => ended(status),
    onAbort: (what) => { err.push(`quorvane: the page's machine stopped (${what})`); ended(-1); },
  }, extra));
  const fs = module.FS;
  for (const dir of [IMAGE_DIR, DRIVE_C, DRIVE_D, "/font", "/run"]) fs.mkdir(dir);
  if (!batchMode) fs.writeFile("/font/glyphs.bin", glyphs);
  fs.writeFile(`${IMAGE_DIR}/${state.image.name}`, state.image.bytes);
  return { module, fs, out, err, ends };
}

async function batch(mode) {
  const run = await instance({}, true);
  const args = [mode, "--json", `${IMAGE_DIR}/${state.image.name}`];
  try {
    run.module.callMain(args);
  } catch (e) {
    run.err.push(String(e));
  }
  await run.ends;
  try {
    return JSON.parse(run.out.join("\n"));
  } catch (e) {
    return { error: run.err.join(" ") || "the listing could not be read" };
  }
}

// A DOS file name as the page shows it: keeps what the program names; ASCII otherwise.
function safeName(name) {
  return name.replace(/[\u0000-\u001f]/g, "?");
}

function showListing(report) {
  const body = $("members").querySelector("tbody");
  body.textContent = "";
  for (const m of report.members || []) {
    const row = body.insertRow();
    for (const text of [safeName(m.name), m.size, m.packed, m.method, m.time]) {
      row.insertCell().textContent = String(text);
    }
  }
  $("notice").hidden = !report.notice;
  $("notice").textContent = report.notice ? `Notice: ${report.notice}` : "";
  const caption = report.config && report.config.caption;
  $("image-name").textContent = caption ? `${state.image.name} — ${caption}` : state.image.name;
}

async function openImage(file) {
  if (state.busy) return;
  showError("");
  $("result").hidden = true;
  $("test-result").textContent = "";
  if (file.size > LARGEST_IMAGE) {
    showError(`${file.name} is ${Math.round(file.size / 1048576)} MiB: larger than this page can ` +
              `hold (at most ${LARGEST_IMAGE / 1048576} MiB). Nothing was run.`);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (bytes.length < 2 || bytes[0] !== 0x4d || bytes[1] !== 0x5a) {
    $("image").hidden = true;
    showError(`${file.name} is not a self-extracting image (no DOS or Windows program); ` +
              "nothing was run.");
    return;
  }
  // The image's name as a DOS-side file name: the file's own, or a plain one.
  const name = /^[A-Za-z0-9_.-]{1,64}$/.test(file.name) ? file.name : "IMAGE.EXE";
  state.image = { name, bytes };
  state.tree = null;
  $("image-size").textContent = `${bytes.length} bytes`;
  setBusy(true);
  const report = await batch("-l");
  setBusy(false);
  $("image").hidden = false;
  showListing(report);
  if (report.error) {
    showError(`${file.name}: ${report.error}`);
  }
}

function setBusy(busy) {
  state.busy = busy;
  $("run").disabled = busy;
  $("test").disabled = busy;
  $("file").disabled = busy;
}

async function testImage() {
  setBusy(true);
  $("test-result").textContent = "Testing…";
  const report = await batch("-t");
  setBusy(false);
  const failed = (report.members || []).filter((m) => m.status === "failed");
  $("test-result").textContent = report.error ? `Test failed: ${report.error}`
    : failed.length ? `Test failed: ${failed.map((m) => `${m.name} (${m.cause})`).join(", ")}`
    : `Test passed: ${(report.members || []).length} members, every CRC matches.`;
}

// The extracted tree: path (with '/') -> { data, mtime, readOnly, directory }.
function readTree(fs, root) {
  const tree = new Map();
  const walk = (dir, prefix) => {
    for (const name of fs.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = `${dir}/${name}`;
      const info = fs.stat(path);
      const key = prefix + name;
      if (fs.isDir(info.mode)) {
        tree.set(`${key}/`, { directory: true, mtime: info.mtime });
        walk(path, `${key}/`);
      } else {
        tree.set(key, { data: fs.readFile(path), mtime: info.mtime, readOnly: (info.mode & 0o222) === 0 });
      }
    }
  };
  walk(root, "");
  return tree;
}

// Puts a tree back on a drive, for a second run into the same folder.
function writeTree(fs, root, tree) {
  for (const [key, entry] of tree) {
    const path = `${root}/${key.replace(/\/$/, "")}`;
    if (entry.directory) {
      fs.mkdirTree(path);
    } else {
      fs.writeFile(path, entry.data);
      if (entry.readOnly) fs.chmod(path, 0o444);
    }
    fs.utime(path, entry.mtime.getTime(), entry.mtime.getTime());
  }
}

function transcriptEvents(fs) {
  try {
    return fs.readFile(TRANSCRIPT, { encoding: "utf8" }).split("\n").filter(Boolean)
      .map((line) => JSON.parse(line));
  } catch (e) {
    return [];
  }
}

async function runImage() {
  setBusy(true);
  showError("");
  $("result").hidden = true;
  const screen = $("screen");
  const desktop = makeDesktop(screen, $("keys"), screenScale(screen.parentElement.clientWidth));
  const run = await instance({ desktop });
  if (state.tree) writeTree(run.fs, DRIVE_D, state.tree);
  const args = ["--ui", "gui", "--scale", String(desktop.scale()), "--machine", DRIVE_C,
                "-C", DRIVE_D, "--transcript", TRANSCRIPT, `${IMAGE_DIR}/${state.image.name}`];
  try {
    run.module.callMain(args);
  } catch (e) {
    run.err.push(String(e));
  }
  const status = await run.ends;
  desktop.clear();
  const events = transcriptEvents(run.fs);
  state.events = events;
  state.tree = readTree(run.fs, DRIVE_D);
  setBusy(false);
  showResult(status, events, run.err);
}

function showResult(status, events, errors) {
  const files = [...state.tree.values()].filter((e) => !e.directory).length;
  $("result-text").textContent = status === 1 || files > 0
    ? `The program ended (exit code ${status}); the folder holds ${files} files.`
    : `The program ended (exit code ${status}) without extracting.`;
  const command = events.find((e) => e.event === "run");
  $("command").hidden = !command;
  if (command) {
    $("command").textContent = `The archive names a command to run after extracting: ` +
      `${command.file}${command.params ? ` ${command.params}` : ""} (in ${command.dir}). ` +
      "The page does not start it.";
  }
  const stop = events.filter((e) => e.event === "box" && (e.style & 0xf0) === MB_ICONHAND).pop();
  // What the host says after a run (files written, notes) is no error; a run the launcher
  // refused (exit code 2, or 255 without a main dialog) is.
  const said = status === 0 || status === 1 ? ""
    : errors.filter((line) => line.startsWith("quorvane:")).join(" ") || `The run failed (exit code ${status}).`;
  if (stop || said) {
    showError(stop ? `The program stopped: ${stop.text.replace(/\s+/g, " ")}` : said);
  }
  $("zip").disabled = state.tree.size === 0;
  $("folder").hidden = typeof window.showDirectoryPicker !== "function";
  $("result").hidden = false;
}

function zipTree(tree) {
  const files = {};
  for (const [key, entry] of tree) {
    // Directories as entries of their own, so that empty ones are kept.
    const attrs = entry.directory ? 0x10 : entry.readOnly ? 0x01 : 0x20;
    files[key] = [entry.directory ? new Uint8Array(0) : entry.data,
                  { mtime: entry.mtime, os: 0, attrs, level: entry.directory ? 0 : 6 }];
  }
  return fflate.zipSync(files);
}

function downloadZip() {
  const blob = new Blob([zipTree(state.tree)], { type: "application/zip" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = state.image.name.replace(/\.[^.]*$/, "") + ".zip";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Writes the tree into a folder the person picks. The folder API sets no time stamps: the ZIP
// keeps them.
async function saveIntoFolder() {
  let root;
  try {
    root = await window.showDirectoryPicker({ mode: "readwrite" });
  } catch (e) {
    return; // the person chose no folder
  }
  try {
    for (const [key, entry] of state.tree) {
      const parts = key.split("/").filter(Boolean);
      let dir = root;
      const last = entry.directory ? parts.length : parts.length - 1;
      for (let i = 0; i < last; i++) dir = await dir.getDirectoryHandle(parts[i], { create: true });
      if (!entry.directory) {
        const file = await dir.getFileHandle(parts[parts.length - 1], { create: true });
        const writable = await file.createWritable();
        await writable.write(entry.data);
        await writable.close();
      }
    }
    $("result-text").textContent += " Saved into the folder.";
  } catch (e) {
    showError(`Saving into the folder failed: ${e.message}`);
  }
}

$("file").addEventListener("change", (e) => {
  if (e.target.files[0]) openImage(e.target.files[0]);
  e.target.value = "";
});
document.addEventListener("dragover", (e) => e.preventDefault());
document.addEventListener("drop", (e) => {
  e.preventDefault();
  if (e.dataTransfer.files[0]) openImage(e.dataTransfer.files[0]);
});
$("test").addEventListener("click", testImage);
$("run").addEventListener("click", runImage);
$("zip").addEventListener("click", downloadZip);
$("folder").addEventListener("click", saveIntoFolder);
window.quorvanePage = { zipTree: () => zipTree(state.tree), state };
loadCode();
loadBatchCode();
