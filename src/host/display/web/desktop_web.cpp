// The desktop in a web page: each host window is a canvas the page places over its screen area
// (web/desktop.js, reached as Module.desktop). The page queues the DOM's mouse, keyboard and text
// input events as DesktopEvents; waiting for one hands control back to the browser (Asyncify's
// sleep), so the page keeps drawing and taking input while the program's loops block.
#include "display/gui/desktop.h"

#include <emscripten.h>

#include <algorithm>

namespace host::gui {
namespace {

// How often a busy program (extracting, it looks for input without waiting) lets the browser
// show its pictures and deliver input: a frame at 60 Hz.
constexpr double BUSY_YIELD_MS = 16;
// The longest sleep in a wait, so that an event the page queued is taken soon.
constexpr int WAIT_SLICE_MS = 8;
constexpr int TEXT_BYTES = 256;

// What the page fills in for one event; the field order is the page's too.
struct EventRecord {
    int32_t kind;
    int32_t window;
    int32_t x;
    int32_t y;
    int32_t clicks;
    int32_t wheel;
    int32_t key;
    int32_t letter;
    int32_t shift;
    int32_t alt;
    int32_t ctrl;
    char text[TEXT_BYTES];
};

double lastYield = 0;

// clang-format off
EM_JS(int, WebScreenScale, (), { return Module.desktop.scale(); });
EM_JS(int, WebCreate, (const char* title, int x, int y, int w, int h, int modalFor), {
    return Module.desktop.create(UTF8ToString(title), x, y, w, h, modalFor);
});
EM_JS(void, WebShow, (int id), { Module.desktop.show(id); });
EM_JS(void, WebDestroy, (int id), { Module.desktop.destroy(id); });
EM_JS(void, WebSetTitle, (int id, const char* title), {
    Module.desktop.title(id, UTF8ToString(title));
});
EM_JS(void, WebSetGeometry, (int id, int x, int y, int w, int h), {
    Module.desktop.geometry(id, x, y, w, h);
});
EM_JS(void, WebPresent, (int id, const uint32_t* pixels, int width, int x0, int y0, int x1, int y1), {
    Module.desktop.present(id, HEAPU32, pixels >> 2, width, x0, y0, x1, y1);
});
EM_JS(void, WebRaise, (int id), { Module.desktop.raise(id); });
EM_JS(int, WebTakeEvent, (EventRecord* record, int textBytes), {
    var e = Module.desktop.take();
    if (!e) return 0;
    var fields = [e.kind, e.window, e.x, e.y, e.clicks, e.wheel, e.key, e.letter, e.shift, e.alt, e.ctrl];
    for (var i = 0; i < fields.length; i++) HEAP32[(record >> 2) + i] = fields[i];
    stringToUTF8(e.text, record + fields.length * 4, textBytes);
    return 1;
});
// clang-format on

std::optional<DesktopEvent> TakeEvent() {
    EventRecord record{};
    if (WebTakeEvent(&record, TEXT_BYTES) == 0) {
        return std::nullopt;
    }
    DesktopEvent event;
    event.kind = static_cast<DesktopEvent::Kind>(record.kind);
    event.window = static_cast<uint32_t>(record.window);
    event.x = record.x;
    event.y = record.y;
    event.clicks = record.clicks;
    event.wheel = record.wheel;
    event.key = static_cast<KeyCode>(record.key);
    event.letter = static_cast<char>(record.letter);
    event.shift = record.shift != 0;
    event.alt = record.alt != 0;
    event.ctrl = record.ctrl != 0;
    record.text[TEXT_BYTES - 1] = '\0';
    event.text = record.text;
    return event;
}

} // namespace

std::unique_ptr<Desktop> Desktop::Open(std::string* error) {
    int scale = WebScreenScale();
    if (scale <= 0) {
        *error = "quorvane: the page has no screen area for the program's windows";
        return nullptr;
    }
    auto desktop = std::make_unique<Desktop>(OpenKey{});
    desktop->screenWidth_ = 640 * scale;
    desktop->screenHeight_ = 480 * scale;
    desktop->refreshRate_ = 60;
    return desktop;
}

Desktop::~Desktop() = default;

// The page has no window manager: every window is a canvas in the page's screen area, and the
// dialog kind and the drag area have no one to tell.
uint32_t Desktop::Create(const std::string& title, int x, int y, int width, int height,
                         uint32_t modalFor, bool, const Rect&) {
    return static_cast<uint32_t>(
        WebCreate(title.c_str(), x, y, width, height, static_cast<int>(modalFor)));
}

void Desktop::Show(uint32_t window) {
    WebShow(static_cast<int>(window));
}

void Desktop::Destroy(uint32_t window) {
    WebDestroy(static_cast<int>(window));
}

void Desktop::SetTitle(uint32_t window, const std::string& title) {
    WebSetTitle(static_cast<int>(window), title.c_str());
}

void Desktop::SetGeometry(uint32_t window, int x, int y, int width, int height) {
    WebSetGeometry(static_cast<int>(window), x, y, width, height);
}

// A page's canvas has no icon of its own.
void Desktop::SetIcon(uint32_t, const Surface&, Pixel) {}

void Desktop::Present(uint32_t window, const Surface& pixels, const Rect& area) {
    Rect shown = area.Intersect(pixels.Bounds());
    if (!shown.Empty()) {
        WebPresent(static_cast<int>(window), pixels.Data(), pixels.Width(), shown.x0, shown.y0,
                   shown.x1, shown.y1);
    }
}

void Desktop::Raise(uint32_t window) {
    WebRaise(static_cast<int>(window));
}

bool Desktop::Lost() const {
    return false;
}

std::string Desktop::LastError() const {
    return "the page made no canvas";
}

std::optional<DesktopEvent> Desktop::Next(int timeoutMs) {
    double start = emscripten_get_now();
    for (;;) {
        if (std::optional<DesktopEvent> event = TakeEvent()) {
            return event;
        }
        double now = emscripten_get_now();
        if (timeoutMs == 0) {
            if (now - lastYield < BUSY_YIELD_MS) {
                return std::nullopt;
            }
            lastYield = now;
            emscripten_sleep(0);
            return TakeEvent();
        }
        double left = timeoutMs - (now - start);
        if (left <= 0) {
            return std::nullopt;
        }
        lastYield = now;
        emscripten_sleep(static_cast<unsigned>(std::min<double>(left, WAIT_SLICE_MS)));
    }
}

} // namespace host::gui
