// The page's side of the web desktop (src/host/display/web/desktop_web.cpp): each host window is a
// canvas placed over the screen area, at the module's pixels (an integer scale of 640 x 480 in
// device pixels); DOM input becomes the DesktopEvents the graphical display takes, mapped as the
// SDL desktop maps its events.
"use strict";

// The order of DesktopEvent::Kind and of KeyCode.
const KIND = { Expose: 0, Close: 1, Minimised: 2, Restored: 3, MouseDown: 4, MouseUp: 5,
               MouseMove: 6, Wheel: 7, Key: 8, Text: 9 };
const KEYS = { Tab: 1, Enter: 2, Escape: 3, ArrowUp: 4, ArrowDown: 5, ArrowLeft: 6,
               ArrowRight: 7, Home: 8, End: 9, Backspace: 10, Delete: 11, " ": 12 };
const LETTER = 13;

// The largest whole number of device pixels per screen pixel with which 640 x 480 fits the
// width the page gives the screen.
function screenScale(cssWidth) {
  const dpr = window.devicePixelRatio || 1;
  return Math.max(1, Math.floor((cssWidth * dpr) / 640));
}

function makeDesktop(screen, textInput, scale) {
  const dpr = window.devicePixelRatio || 1;
  const windows = new Map();
  const queue = [];
  let nextId = 1;
  let topZ = 1;
  let focused = 0;
  screen.style.width = `${(640 * scale) / dpr}px`;
  screen.style.height = `${(480 * scale) / dpr}px`;

  const push = (event) => queue.push(Object.assign({ window: 0, x: 0, y: 0, clicks: 1, wheel: 0,
    key: 0, letter: 0, shift: 0, alt: 0, ctrl: 0, text: "" }, event));

  function at(canvas, e) {
    const rect = canvas.getBoundingClientRect();
    return { x: Math.floor(((e.clientX - rect.left) * canvas.width) / rect.width),
             y: Math.floor(((e.clientY - rect.top) * canvas.height) / rect.height) };
  }

  function place(canvas, x, y, w, h) {
    canvas.width = w;
    canvas.height = h;
    canvas.style.left = `${x / dpr}px`;
    canvas.style.top = `${y / dpr}px`;
    canvas.style.width = `${w / dpr}px`;
    canvas.style.height = `${h / dpr}px`;
  }

  function keyEvent(e) {
    let key = KEYS[e.key];
    let letter = 0;
    const code = /^(Key([A-Z])|Digit([0-9]))$/.exec(e.code || "");
    if (key === undefined && code) {
      key = LETTER;
      letter = (code[2] || code[3]).charCodeAt(0);
    }
    if (key === undefined || e.isComposing) {
      return;
    }
    // Letters and digits go on to the text input as characters, unless they are shortcuts.
    if (key !== LETTER || e.altKey || e.ctrlKey) {
      e.preventDefault();
    }
    push({ kind: KIND.Key, window: focused, key, letter, shift: e.shiftKey ? 1 : 0,
           alt: e.altKey ? 1 : 0, ctrl: e.ctrlKey ? 1 : 0 });
    if (key === KEYS[" "]) {
      push({ kind: KIND.Text, window: focused, text: " " });
    }
  }
  textInput.addEventListener("keydown", keyEvent);
  // Typed text, an input method's result included, arrives once it is final.
  textInput.addEventListener("input", (e) => {
    if (!e.isComposing && textInput.value) {
      push({ kind: KIND.Text, window: focused, text: textInput.value });
      textInput.value = "";
    }
  });
  textInput.addEventListener("compositionend", () => {
    if (textInput.value) {
      push({ kind: KIND.Text, window: focused, text: textInput.value });
      textInput.value = "";
    }
  });

  return {
    scale: () => scale,
    create(title, x, y, w, h) {
      const canvas = document.createElement("canvas");
      const id = nextId++;
      canvas.className = "window";
      canvas.dataset.window = String(id);
      canvas.setAttribute("aria-label", title);
      canvas.hidden = true;
      place(canvas, x, y, w, h);
      canvas.addEventListener("mousedown", (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        textInput.focus({ preventScroll: true });
        push(Object.assign({ kind: KIND.MouseDown, window: id, clicks: e.detail || 1 }, at(canvas, e)));
      });
      canvas.addEventListener("mouseup", (e) => {
        if (e.button !== 0) return;
        push(Object.assign({ kind: KIND.MouseUp, window: id }, at(canvas, e)));
      });
      canvas.addEventListener("mousemove", (e) => {
        if ((e.buttons & 1) === 0) return;
        push(Object.assign({ kind: KIND.MouseMove, window: id }, at(canvas, e)));
      });
      canvas.addEventListener("wheel", (e) => {
        e.preventDefault();
        push(Object.assign({ kind: KIND.Wheel, window: id, wheel: e.deltaY < 0 ? 1 : -1 }, at(canvas, e)));
      }, { passive: false });
      screen.appendChild(canvas);
      windows.set(id, canvas);
      return id;
    },
    show(id) {
      const canvas = windows.get(id);
      if (!canvas) return;
      canvas.hidden = false;
      push({ kind: KIND.Expose, window: id });
    },
    destroy(id) {
      const canvas = windows.get(id);
      if (canvas) canvas.remove();
      windows.delete(id);
    },
    title(id, title) {
      const canvas = windows.get(id);
      if (canvas) canvas.setAttribute("aria-label", title);
    },
    geometry(id, x, y, w, h) {
      const canvas = windows.get(id);
      if (!canvas) return;
      place(canvas, x, y, w, h);
      push({ kind: KIND.Expose, window: id });
    },
    present(id, heap, offset, width, x0, y0, x1, y1) {
      const canvas = windows.get(id);
      if (!canvas) return;
      const w = x1 - x0;
      const h = y1 - y0;
      const image = new ImageData(w, h);
      const rgba = new Uint32Array(image.data.buffer);
      for (let y = 0; y < h; y++) {
        let from = offset + (y0 + y) * width + x0;
        let to = y * w;
        for (let x = 0; x < w; x++, from++, to++) {
          const p = heap[from]; // 0x00RRGGBB
          rgba[to] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
        }
      }
      canvas.getContext("2d").putImageData(image, x0, y0);
    },
    raise(id) {
      const canvas = windows.get(id);
      if (!canvas) return;
      canvas.style.zIndex = String(++topZ);
      focused = id;
      textInput.focus({ preventScroll: true });
    },
    // The next event, with every field DesktopEvent has (desktop_web.cpp copies them).
    take() {
      const event = queue.shift();
      if (event && !event.window) event.window = focused;
      return event;
    },
    // Closes every window the run left (a run that ended by an error or the tab's own action).
    clear() {
      for (const canvas of windows.values()) canvas.remove();
      windows.clear();
      queue.length = 0;
    },
  };
}
