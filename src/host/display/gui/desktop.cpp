#include "display/gui/desktop.h"

#include <SDL.h>

#include <cstdlib>

#include "display/gui/x11_connection.h"
#include "display/gui/x11_frame.h"

namespace host::gui {
namespace {

constexpr int FALLBACK_REFRESH_RATE = 60;
constexpr int OPEN_ATTEMPTS = 3;
constexpr Uint32 OPEN_RETRY_MS = 150;
// For the tests only: QUORVANE_GUI_TEST_WINDOWS=N lets the first N windows be made and refuses
// the rest, the way a display server refuses a window it cannot make, so that the paths of a
// window that cannot be created can be run for real.
constexpr const char* TEST_WINDOWS_VARIABLE = "QUORVANE_GUI_TEST_WINDOWS";

bool WindowAllowedByTest() {
    static const char* limit = std::getenv(TEST_WINDOWS_VARIABLE);
    static long left = limit != nullptr ? std::strtol(limit, nullptr, 10) : -1;
    if (left < 0) {
        return true;
    }
    if (left == 0) {
        SDL_SetError("refused for the test by %s", TEST_WINDOWS_VARIABLE);
        return false;
    }
    --left;
    return true;
}

// A press in the caption bar moves the window, as the window manager's own caption would. On
// an X server without a window manager nobody would: the press goes on to MoveByCaption.
SDL_HitTestResult CaptionHitTest(SDL_Window* window, const SDL_Point* point, void* data) {
    auto* area = static_cast<Desktop::DragArea*>(data);
    area->ours = false;
    if (!area->caption.Contains(point->x, point->y)) {
        return SDL_HITTEST_NORMAL;
    }
    if (WindowManagerRunning(window)) {
        return SDL_HITTEST_DRAGGABLE;
    }
    area->ours = true;
    return SDL_HITTEST_NORMAL;
}

// None once the connection is lost: SDL would wait for the server's answers for ever.
SDL_Window* WindowOf(uint32_t id) {
    return id == 0 || X11ConnectionLost() ? nullptr : SDL_GetWindowFromID(id);
}

std::optional<KeyCode> KeyOf(SDL_Keycode sym, char* letter) {
    switch (sym) {
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Enter;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_UP:
        return KeyCode::Up;
    case SDLK_DOWN:
        return KeyCode::Down;
    case SDLK_LEFT:
        return KeyCode::Left;
    case SDLK_RIGHT:
        return KeyCode::Right;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_SPACE:
        return KeyCode::Space;
    default:
        break;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        *letter = static_cast<char>('A' + (sym - SDLK_a));
        return KeyCode::Letter;
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        *letter = static_cast<char>('0' + (sym - SDLK_0));
        return KeyCode::Letter;
    }
    return std::nullopt;
}

std::optional<DesktopEvent> Translate(const SDL_Event& event) {
    DesktopEvent out;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        out.window = event.window.windowID;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.kind = DesktopEvent::Kind::Expose;
            return out;
        case SDL_WINDOWEVENT_CLOSE:
            out.kind = DesktopEvent::Kind::Close;
            return out;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.kind = DesktopEvent::Kind::Minimised;
            return out;
        case SDL_WINDOWEVENT_RESTORED:
            out.kind = DesktopEvent::Kind::Restored;
            return out;
        default:
            return std::nullopt;
        }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) {
            return std::nullopt;
        }
        out.kind = event.type == SDL_MOUSEBUTTONDOWN ? DesktopEvent::Kind::MouseDown
                                                     : DesktopEvent::Kind::MouseUp;
        out.window = event.button.windowID;
        out.x = event.button.x;
        out.y = event.button.y;
        out.clicks = event.button.clicks;
        return out;
    case SDL_MOUSEMOTION:
        if ((event.motion.state & SDL_BUTTON_LMASK) == 0) {
            return std::nullopt;
        }
        out.kind = DesktopEvent::Kind::MouseMove;
        out.window = event.motion.windowID;
        out.x = event.motion.x;
        out.y = event.motion.y;
        return out;
    case SDL_MOUSEWHEEL: {
        out.kind = DesktopEvent::Kind::Wheel;
        out.window = event.wheel.windowID;
        out.wheel =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        out.x = x;
        out.y = y;
        return out;
    }
    case SDL_KEYDOWN: {
        std::optional<KeyCode> key = KeyOf(event.key.keysym.sym, &out.letter);
        if (!key) {
            return std::nullopt;
        }
        out.kind = DesktopEvent::Kind::Key;
        out.window = event.key.windowID;
        out.key = *key;
        SDL_Keymod mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
        out.shift = (mod & KMOD_SHIFT) != 0;
        out.alt = (mod & KMOD_ALT) != 0;
        out.ctrl = (mod & KMOD_CTRL) != 0;
        return out;
    }
    case SDL_TEXTINPUT:
        out.kind = DesktopEvent::Kind::Text;
        out.window = event.text.windowID;
        out.text = event.text.text;
        return out;
    default:
        return std::nullopt;
    }
}

} // namespace

std::unique_ptr<Desktop> Desktop::Open(std::string* error) {
    // The program keeps its own signal handling (Ctrl+C is Close, not the end of the process);
    // closing the last window is Close too, never a quit request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The pixels are ours: the window system's own framebuffer presents them, without the
    // OpenGL renderer SDL would put behind a window surface (a software one on most servers
    // without a GPU, slow to start and large).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Dialogs that wait for the user have no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Only a desktop's display server will do: SDL would otherwise fall back to drawing on a
    // console or into nothing.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        *error = "quorvane: no display server for --ui gui (DISPLAY and WAYLAND_DISPLAY are not "
                 "set)";
        return nullptr;
    }
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER,
                    std::getenv("WAYLAND_DISPLAY") != nullptr ? "wayland,x11" : "x11");
    }
    FilterX11Errors();
    // A busy server can refuse a connection for a moment; it is asked again before giving up.
    int attempt = 0;
    while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (++attempt == OPEN_ATTEMPTS) {
            *error = std::string("quorvane: cannot open the display server for --ui gui (") +
                     SDL_GetError() + ")";
            return nullptr;
        }
        SDL_Delay(OPEN_RETRY_MS);
    }
    auto desktop = std::make_unique<Desktop>(OpenKey{});
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        desktop->screenWidth_ = mode.w;
        desktop->screenHeight_ = mode.h;
        desktop->refreshRate_ = mode.refresh_rate > 0 ? mode.refresh_rate : FALLBACK_REFRESH_RATE;
    }
    SDL_StartTextInput();
    return desktop;
}

Desktop::~Desktop() {
    // All of SDL, its connection to the session bus included; nothing else in the process uses
    // it. Not once the server is gone: SDL would wait for its answers.
    if (!X11ConnectionLost()) {
        SDL_Quit();
    }
}

uint32_t Desktop::Create(const std::string& title, int x, int y, int width, int height,
                         uint32_t modalFor, bool dialog, const Rect& drag) {
    if (X11ConnectionLost() || !WindowAllowedByTest()) {
        return 0;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (window == nullptr) {
        return 0;
    }
    WatchX11Connection(window);
    SDL_Window* owner = WindowOf(modalFor);
    if (owner != nullptr) {
        SDL_SetWindowModalFor(window, owner);
    }
    AskForNoFrame(window, dialog || owner != nullptr);
    uint32_t id = SDL_GetWindowID(window);
    auto& area = dragAreas_[id];
    area = std::make_unique<DragArea>();
    area->caption = drag;
    SDL_SetWindowHitTest(window, CaptionHitTest, area.get());
    return id;
}

void Desktop::Show(uint32_t id) {
    SDL_Window* window = WindowOf(id);
    if (window != nullptr && MapUnderManager(window)) {
        SDL_ShowWindow(window);
    }
}

void Desktop::Destroy(uint32_t id) {
    if (SDL_Window* window = WindowOf(id)) {
        SDL_DestroyWindow(window);
    }
    dragAreas_.erase(id);
    if (drag_ && drag_->window == id) {
        drag_.reset();
    }
}

void Desktop::SetTitle(uint32_t id, const std::string& title) {
    if (SDL_Window* window = WindowOf(id)) {
        SDL_SetWindowTitle(window, title.c_str());
    }
}

void Desktop::SetGeometry(uint32_t id, int x, int y, int width, int height) {
    if (SDL_Window* window = WindowOf(id)) {
        SDL_SetWindowPosition(window, x, y);
        SDL_SetWindowSize(window, width, height);
    }
}

void Desktop::SetIcon(uint32_t id, const Surface& image, Pixel transparent) {
    SDL_Window* window = WindowOf(id);
    if (window == nullptr) {
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, image.Width(), image.Height(), 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) {
        return;
    }
    for (int y = 0; y < image.Height(); ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < image.Width(); ++x) {
            Pixel p = image.At(x, y);
            row[x] = p == transparent ? 0 : (0xFF000000u | p);
        }
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void Desktop::Present(uint32_t id, const Surface& pixels, const Rect& area) {
    SDL_Window* window = WindowOf(id);
    if (window == nullptr) {
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Pixel*>(pixels.Data()), pixels.Width(), pixels.Height(), 32,
        pixels.Width() * static_cast<int>(sizeof(Pixel)), SDL_PIXELFORMAT_RGB888);
    if (target == nullptr || source == nullptr) {
        SDL_FreeSurface(source);
        return;
    }
    SDL_Rect rect{area.x0, area.y0, area.Width(), area.Height()};
    SDL_Rect to = rect;
    SDL_BlitSurface(source, &rect, target, &to);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(window, &rect, 1);
}

void Desktop::Raise(uint32_t id) {
    if (SDL_Window* window = WindowOf(id)) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
}

std::string Desktop::LastError() const {
    return SDL_GetError();
}

bool Desktop::Lost() const {
    return X11ConnectionLost();
}

bool Desktop::MoveByCaption(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
        auto area = dragAreas_.find(event.button.windowID);
        SDL_Window* window = WindowOf(event.button.windowID);
        if (event.button.button != SDL_BUTTON_LEFT || area == dragAreas_.end() ||
            !area->second->ours || window == nullptr ||
            !area->second->caption.Contains(event.button.x, event.button.y)) {
            return false;
        }
        Drag drag;
        drag.window = event.button.windowID;
        PointerOnScreen(window, &drag.pointerX, &drag.pointerY);
        SDL_GetWindowPosition(window, &drag.windowX, &drag.windowY);
        drag_ = drag;
        return true;
    }
    case SDL_MOUSEMOTION:
        if (drag_) {
            FollowPointer();
            return true;
        }
        return false;
    case SDL_MOUSEBUTTONUP:
        // SDL reports no motion to where the window has just been moved under the pointer,
        // so the last step may only show at the release.
        if (drag_ && event.button.button == SDL_BUTTON_LEFT) {
            FollowPointer();
            drag_.reset();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void Desktop::FollowPointer() {
    if (SDL_Window* window = WindowOf(drag_->window)) {
        int x = 0;
        int y = 0;
        PointerOnScreen(window, &x, &y);
        SDL_SetWindowPosition(window, drag_->windowX + x - drag_->pointerX,
                              drag_->windowY + y - drag_->pointerY);
    }
}

std::optional<DesktopEvent> Desktop::Next(int timeoutMs) {
    Uint32 start = SDL_GetTicks();
    for (;;) {
        if (X11ConnectionLost()) {
            return std::nullopt;
        }
        SDL_Event event;
        int left = std::max(0, timeoutMs - static_cast<int>(SDL_GetTicks() - start));
        int got = left == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, left);
        if (got == 0) {
            return std::nullopt;
        }
        if (MoveByCaption(event)) {
            continue;
        }
        if (std::optional<DesktopEvent> out = Translate(event)) {
            return out;
        }
    }
}

} // namespace host::gui
