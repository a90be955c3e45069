#include "display/gui/gui_display.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/code_page.h"
#include "base/host_notes.h"
#include "base/stop_signals.h"
#include "base/terminal_text.h"
#include "base/written_files.h"
#include "display/gui/icons.h"
#include "display/run_question.h"
#include "kernel/machine.h"

namespace host::gui {
namespace {

constexpr int SCALE_STEP_WIDTH = 800;
constexpr int SCALE_STEP_HEIGHT = 600;
constexpr WORD PROGRAM_ICON = 101; // the icon a window of the program shows
constexpr int WHEEL_STEP = 3;
// While the program is busy it looks for input at every step of its progress; asking the
// display server each time would cost more than the extraction, so it is asked at most this often.
constexpr uint32_t BUSY_PUMP_MS = 10;
// A wait for input looks at the display server's state at least this often.
constexpr int WAIT_SLICE_MS = 100;

// Linear search is enough for a box's handful of buttons.
bool Has(const std::vector<int16_t>& buttons, int16_t id) {
    return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
}

// Whether Escape (or closing its window) answers a box: it has Cancel, No, or one button only.
bool EscapeAnswers(const std::vector<int16_t>& buttons) {
    return Has(buttons, IDCANCEL) || Has(buttons, IDNO) || buttons.size() == 1;
}

// The pointer leads into the caller's vector and is good just as long as that vector is; null when
// the dialog is not among those shown.
const DialogView* FindDialog(const std::vector<DialogView>& dialogs, HWND hwnd) {
    for (const DialogView& dialog : dialogs) {
        if (dialog.hwnd == hwnd) {
            return &dialog;
        }
    }
    return nullptr;
}

// Null when the dialog has no such control. The drag code leans on this: a handle left over from
// another dialog finds nothing and the move is ignored.
const ControlView* FindControl(const DialogView& dialog, HWND hwnd) {
    for (const ControlView& control : dialog.controls) {
        if (control.hwnd == hwnd) {
            return &control;
        }
    }
    return nullptr;
}

// The part of a window's own caption bar that moves it: all of it but the system-menu box.
Rect DragArea(int width, int height, int s) {
    WindowParts parts = PartsOf(width, height, s);
    return {parts.systemMenu.x1, parts.caption.y0, parts.caption.x1, parts.caption.y1};
}

// A caption (ANSI) as a window title (UTF-8).
std::string TitleOf(const std::string& caption) {
    return AnsiToUtf8(TrimmedCaption(caption));
}

// The program's icon at the scale, for the windows' own icon.
std::optional<Surface> ProgramIconImage() {
    const ICONDEF* icon = FindIconResource(PROGRAM_ICON);
    if (icon == nullptr || icon->imageCount == 0) {
        return std::nullopt;
    }
    const ICONIMAGEDEF& image = icon->images[0];
    // The ground is black because the callers name black as the transparent colour when they hand
    // the picture to SetIcon.
    Surface surface(image.width, image.height, colour::BLACK);
    DrawIconImage(surface, 0, 0, image, 1);
    return surface;
}

} // namespace

// The largest whole scale that fits both ways, and at least 1: 2560 by 1440 allows 3 across and 2
// down, so 2; 1920 by 1080 gives 1.
int DefaultScale(int screenWidth, int screenHeight) {
    return std::max(1, std::min(screenWidth / SCALE_STEP_WIDTH, screenHeight / SCALE_STEP_HEIGHT));
}

int FittingScale(int requested, int screenWidth, int screenHeight) {
    int fits = std::min(screenWidth / SCREEN_WIDTH, screenHeight / SCREEN_HEIGHT);
    return std::max(1, std::min(requested, fits));
}

// The refresh rate is read through the member desktop_, since the parameter has been moved from by
// then; desktop_ therefore has to be declared before frameMs_. At 60 frames a second a frame is 16
// ms, and a rate of 0 counts as 1.
GuiDisplay::GuiDisplay(std::unique_ptr<Desktop> desktop, std::unique_ptr<Font> font, int scale)
    : desktop_(std::move(desktop)), font_(std::move(font)), s_(scale),
      start_(std::chrono::steady_clock::now()),
      frameMs_(static_cast<uint32_t>(1000 / std::max(1, desktop_->RefreshRate()))) {}

GuiDisplay::~GuiDisplay() {
    // Harmless after TaskEnded, as Finish does its work once. It runs here while desktop_ still
    // exists, which destroying the windows needs.
    Finish();
}

// Milliseconds since the display was made, cut to 32 bits. The value wraps after about 49 days, so
// times are to be compared by their difference, not by which is larger.
uint32_t GuiDisplay::Now() {
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The margin that centres the program's screen on the host's: 1920 pixels with a scaled width of
// 1280 leave 320. A program screen wider than the host's starts at 0.
int GuiDisplay::OriginX() const {
    return std::max(0, (desktop_->ScreenWidth() - SCREEN_WIDTH * s_) / 2);
}

int GuiDisplay::OriginY() const {
    return std::max(0, (desktop_->ScreenHeight() - SCREEN_HEIGHT * s_) / 2);
}

void GuiDisplay::SyncWindows(const std::vector<DialogView>& dialogs) {
    bool closed = false;
    for (auto it = windows_.begin(); it != windows_.end();) {
        // A window made for a dialog still in WM_INITDIALOG waits to be shown.
        bool waiting = !it->second.shown && ViewDialog(it->first).has_value();
        if (FindDialog(dialogs, it->first) == nullptr && !waiting) {
            desktop_->Destroy(it->second.id);
            it = windows_.erase(it);
            closed = true;
        } else {
            ++it;
        }
    }
    // The keys go back to the window that is now on top, as they would to a modal window's
    // owner under a window manager.
    if (closed && !dialogs.empty()) {
        auto top = windows_.find(dialogs.back().hwnd);
        if (top != windows_.end()) {
            desktop_->Raise(top->second.id);
        }
    }
    uint32_t below = 0;
    for (const DialogView& dialog : dialogs) {
        auto it = windows_.find(dialog.hwnd);
        if (it == windows_.end()) {
            it = MakeWindow(dialog, below);
            if (it == windows_.end()) {
                // Nothing the user could answer would show: the run ends as if Close was chosen,
                // as when the display server goes away.
                std::fprintf(stderr,
                             "quorvane: cannot create a window (%s); ending as if Close was "
                             "chosen\n",
                             desktop_->LastError().c_str());
                windowFailed_ = true;
                return;
            }
        }
        HostWindow& window = it->second;
        std::string title = TitleOf(dialog.caption);
        if (window.caption != title) {
            desktop_->SetTitle(window.id, title);
            window.caption = title;
        }
        RECT& r = window.rect;
        if (r.left != dialog.rect.left || r.top != dialog.rect.top ||
            r.right != dialog.rect.right || r.bottom != dialog.rect.bottom) {
            Rect bounds = DialogBounds(dialog, s_);
            auto [x, y] = ScreenPosition(dialog);
            desktop_->SetGeometry(window.id, x, y, bounds.Width(), bounds.Height());
            r = dialog.rect;
        }
        if (!window.shown) {
            desktop_->Show(window.id);
            desktop_->Raise(window.id);
            window.shown = true;
        }
        below = window.id;
    }
}

std::pair<int, int> GuiDisplay::ScreenPosition(const DialogView& dialog) const {
    // The upper limit is held at 0 or more because std::clamp needs its limits in order; a window
    // wider than the screen then starts at 0. On a 1920 pixel screen a window 400 wide lands at
    // 1520 at most.
    Rect bounds = DialogBounds(dialog, s_);
    // A window that would stick out of the screen is moved in as a whole.
    int x = std::clamp(OriginX() + dialog.rect.left * s_, 0,
                       std::max(0, desktop_->ScreenWidth() - bounds.Width()));
    int y = std::clamp(OriginY() + dialog.rect.top * s_, 0,
                       std::max(0, desktop_->ScreenHeight() - bounds.Height()));
    return {x, y};
}

// The dialog's window, hidden until the dialog shows; windows_.end() when it cannot be made.
std::map<HWND, GuiDisplay::HostWindow>::iterator GuiDisplay::MakeWindow(const DialogView& dialog,
                                                                        uint32_t below) {
    Rect bounds = DialogBounds(dialog, s_);
    auto [x, y] = ScreenPosition(dialog);
    std::string title = TitleOf(dialog.caption);
    uint32_t id = desktop_->Create(title, x, y, bounds.Width(), bounds.Height(), below,
                                   below != 0 || dialog.box.has_value(),
                                   DragArea(bounds.Width(), bounds.Height(), s_));
    if (id == 0) {
        return windows_.end();
    }
    if (std::optional<Surface> icon = ProgramIconImage()) {
        desktop_->SetIcon(id, *icon, colour::BLACK);
    }
    HostWindow window;
    window.id = id;
    window.caption = title;
    window.rect = dialog.rect;
    return windows_.insert_or_assign(dialog.hwnd, std::move(window)).first;
}

bool GuiDisplay::PrepareDialog(const DialogView& dialog, std::string* why) {
    if (Unusable()) {
        return true; // nothing shows any more: the dialog is closed as soon as it waits
    }
    // The new dialog is not in this list yet, so its last entry is the dialog that will lie
    // beneath it. The window stays hidden until SyncWindows meets the dialog among the shown ones.
    std::vector<DialogView> dialogs = ShownDialogs();
    auto owner = dialogs.empty() ? windows_.end() : windows_.find(dialogs.back().hwnd);
    if (MakeWindow(dialog, owner == windows_.end() ? 0 : owner->second.id) == windows_.end()) {
        *why = "the display server made no window for it (" + desktop_->LastError() + ")";
        return false;
    }
    return true;
}

void GuiDisplay::Paint() {
    if (Unusable() || ending_) {
        return;
    }
    lastPaint_ = Now();
    std::vector<DialogView> dialogs = ShownDialogs();
    SyncWindows(dialogs);
    for (size_t i = 0; i < dialogs.size(); ++i) {
        const DialogView& dialog = dialogs[i];
        auto it = windows_.find(dialog.hwnd);
        if (it != windows_.end()) {
            PaintWindow(it->second, dialog, i + 1 == dialogs.size() && dialog.enabled);
        }
    }
    dirty_ = false;
    damage_.clear();
}

// The whole window when anything but a control's text changed, else only the changed part:
// drawing and presenting the whole dialog for every step of the progress would cost the
// extraction more than it does itself.
void GuiDisplay::PaintWindow(HostWindow& window, const DialogView& dialog, bool active) {
    if (dialog.box) {
        PaintBoxWindow(window, dialog, active);
        return;
    }
    Rect bounds = DialogBounds(dialog, s_);
    bool whole =
        dirty_ || !window.picture || window.picture->Bounds() != bounds || window.active != active;
    Rect area = bounds;
    if (!whole) {
        auto damaged = damage_.find(dialog.hwnd);
        if (damaged == damage_.end()) {
            return; // nothing in it changed
        }
        area = damaged->second.Intersect(bounds);
    } else {
        window.picture.emplace(bounds.Width(), bounds.Height());
        window.active = active;
    }
    Surface& picture = *window.picture;
    picture.SetClip(area);
    PaintDialog(picture, dialog, active, *font_, s_, state_);
    picture.ResetClip();
    desktop_->Present(window.id, picture, area);
}

// While the program is busy (an extraction reporting its progress), at most one frame per
// refresh of the screen.
void GuiDisplay::PaintIfDue() {
    // A change that comes too soon is not lost: dirty_ and damage_ stay set, and a later call
    // paints them together. At 16 ms a frame, reports 2 ms apart share one painting.
    if ((dirty_ || !damage_.empty()) && Now() - lastPaint_ >= frameMs_) {
        Paint();
    }
}

void GuiDisplay::PushKey(WPARAM key, bool shift, bool alt) {
    InputEvent input;
    input.kind = InputKind::Key;
    input.key = key;
    input.shift = shift;
    input.alt = alt;
    Push(std::move(input));
}

// Closing goes to the program as the system command, so the dialog itself decides what it means.
// With a dialog given, exactly one event is queued, which LostInput relies on.
void GuiDisplay::PushClose(HWND dialog) {
    if (dialog == 0) {
        return;
    }
    InputEvent input;
    input.kind = InputKind::SysCommand;
    input.target = dialog;
    input.command = SC_CLOSE;
    Push(std::move(input));
}

// The edit control places its caret with its keys: Home and Right from the start, or Shift with
// Left or Right from where a drag has got to.
void GuiDisplay::MoveCaretTo(const ControlView& edit, uint16_t offset, bool select) {
    // A plain click starts from a known place, so the caret's former position need not be known.
    // Clicking after the second letter of 'abc' queues Home, Right, Right; dragging back to the
    // start then queues Left twice with Shift.
    if (!select) {
        PushKey(VK_HOME);
        dragCaret_ = 0;
    }
    // Offsets are in bytes but an arrow key moves by a character, so both ends are converted;
    // crossing one two-byte kanji takes one key.
    int from = CharIndex(edit.text, dragCaret_);
    int to = CharIndex(edit.text, offset);
    for (int i = from; i < to; ++i) {
        PushKey(VK_RIGHT, select);
    }
    for (int i = to; i < from; ++i) {
        PushKey(VK_LEFT, select);
    }
    dragCaret_ = offset;
}

// A message box's buttons lie where the box layout draws them, so it takes the mouse as every
// dialog does.
void GuiDisplay::Mouse(const DesktopEvent& event, const DialogView& dialog) {
    Hit hit = HitTest(dialog, event.x, event.y, s_, state_);
    switch (event.kind) {
    case DesktopEvent::Kind::MouseMove:
        MouseMove(event, dialog, hit);
        return;
    case DesktopEvent::Kind::MouseUp:
        MouseUp();
        return;
    default:
        MousePress(event, dialog, hit);
        return;
    }
}

// A dragged thumb moves its list, a held push button looks pressed while the mouse is over it,
// a drag in an edit box selects.
void GuiDisplay::MouseMove(const DesktopEvent& event, const DialogView& dialog, const Hit& hit) {
    if (const ControlView* list = FindControl(dialog, state_.draggedThumb)) {
        int first = FirstForThumbAt(dialog, *list, event.y - state_.thumbGrab, s_);
        int& top = state_.listTop[list->hwnd];
        dirty_ = dirty_ || first != top;
        top = first;
    } else if (state_.pressed != 0) {
        bool inside = hit.control == state_.pressed && hit.part == Hit::Part::Control;
        dirty_ = dirty_ || inside != state_.pressedInside;
        state_.pressedInside = inside;
    } else if (const ControlView* edit = FindControl(dialog, dragging_)) {
        MoveCaretTo(*edit, EditOffsetAt(dialog, *edit, event.x, *font_, s_, state_), true);
    }
}

// A held push button is clicked when the mouse is let go over it.
void GuiDisplay::MouseUp() {
    dragging_ = 0;
    state_.draggedThumb = 0;
    if (state_.pressed != 0) {
        if (state_.pressedInside) {
            InputEvent click;
            click.kind = InputKind::Click;
            click.target = state_.pressed;
            Push(std::move(click));
        }
        state_.pressed = 0;
        state_.pressedInside = false;
        dirty_ = true;
    }
}

// A press on the window's parts. An open drop-down list closes with any press; on its item it
// also chooses.
void GuiDisplay::MousePress(const DesktopEvent& event, const DialogView& dialog, const Hit& hit) {
    const ControlView* control = FindControl(dialog, hit.control);
    HWND wasDropped = state_.dropped;
    if (wasDropped != 0 && hit.part != Hit::Part::DropItem) {
        state_.dropped = 0;
        dirty_ = true;
        if (hit.control == wasDropped) {
            return; // a press on the field closes the list it opened
        }
    }
    switch (hit.part) {
    case Hit::Part::None:
        return;
    case Hit::Part::SystemMenu:
        PushClose(dialog.hwnd);
        return;
    case Hit::Part::DropItem: {
        state_.dropped = 0;
        dirty_ = true;
        InputEvent click;
        click.kind = InputKind::Click;
        click.target = hit.control;
        click.item = static_cast<int16_t>(hit.item);
        Push(std::move(click));
        return;
    }
    case Hit::Part::ScrollUp:
    case Hit::Part::ScrollDown:
    case Hit::Part::PageUp:
    case Hit::Part::PageDown: {
        int page = control != nullptr ? VisibleItems(dialog, *control, s_) : 1;
        int step = hit.part == Hit::Part::ScrollUp     ? -1
                   : hit.part == Hit::Part::ScrollDown ? 1
                   : hit.part == Hit::Part::PageUp     ? -page
                                                       : page;
        state_.listTop[hit.control] += step;
        dirty_ = true;
        return;
    }
    case Hit::Part::Thumb: {
        if (control == nullptr || !control->enabled) {
            return;
        }
        Rect thumb = ListThumb(dialog, *control, state_.listTop[hit.control], s_);
        state_.draggedThumb = hit.control;
        state_.thumbGrab = event.y - thumb.y0;
        return;
    }
    case Hit::Part::Control:
        PressControl(event, dialog, hit);
        return;
    }
}

// A press on a control, as each kind takes it.
void GuiDisplay::PressControl(const DesktopEvent& event, const DialogView& dialog, const Hit& hit) {
    const ControlView* control = FindControl(dialog, hit.control);
    if (control == nullptr || !control->enabled) {
        return;
    }
    InputEvent click;
    click.kind = InputKind::Click;
    click.target = hit.control;
    int16_t count = static_cast<int16_t>(control->items.size());
    switch (control->kind) {
    case WindowKind::Button:
        if (IsPushButton(*control)) {
            state_.pressed = control->hwnd; // pushed when the button is let go over it
            state_.pressedInside = true;
            dirty_ = true;
            return;
        }
        Push(std::move(click));
        return;
    case WindowKind::Edit:
        Push(std::move(click));
        MoveCaretTo(*control, EditOffsetAt(dialog, *control, event.x, *font_, s_, state_), false);
        dragging_ = control->hwnd;
        return;
    case WindowKind::ListBox:
        click.item = hit.item >= 0 ? static_cast<int16_t>(hit.item) : count;
        if (hit.item >= 0 && event.clicks >= 2) {
            click.kind = InputKind::DoubleClick;
        }
        Push(std::move(click));
        return;
    case WindowKind::ComboBox:
        click.item = control->selected >= 0 ? control->selected : count;
        Push(std::move(click));
        state_.dropped = control->hwnd;
        dirty_ = true;
        return;
    case WindowKind::Static:
    case WindowKind::Dialog:
        return;
    }
}

void GuiDisplay::Key(const DesktopEvent& event, const InputWait& wait) {
    if (state_.dropped != 0 && (event.key == KeyCode::Escape || event.key == KeyCode::Enter)) {
        state_.dropped = 0; // closes the open list, nothing more
        dirty_ = true;
        return;
    }
    // Ctrl+C closes the active dialog, as it would end a program in a terminal. It has to come
    // before the plain letter case, which would drop it.
    if (event.ctrl && event.key == KeyCode::Letter && event.letter == 'C') {
        state_.dropped = 0;
        PushClose(wait.activeDialog);
        return;
    }
    if (event.key == KeyCode::Letter) {
        if (event.alt) {
            // The platform may also send the letter as text after the key. Remembering it here
            // lets Handle drop that text, so Alt with a letter does not type into an edit control
            // as well.
            swallowText_ = std::string(1, event.letter);
            PushKey(static_cast<WPARAM>(event.letter), event.shift, true);
        }
        return; // plain letters come as text
    }
    // Keys with the same meaning on both sides. A key that is not in the table, KeyCode::Other
    // among them, is ignored.
    static constexpr std::pair<KeyCode, WPARAM> KEYS[] = {
        {KeyCode::Tab, VK_TAB},        {KeyCode::Enter, VK_RETURN},  {KeyCode::Escape, VK_ESCAPE},
        {KeyCode::Up, VK_UP},          {KeyCode::Down, VK_DOWN},     {KeyCode::Left, VK_LEFT},
        {KeyCode::Right, VK_RIGHT},    {KeyCode::Home, VK_HOME},     {KeyCode::End, VK_END},
        {KeyCode::Backspace, VK_BACK}, {KeyCode::Delete, VK_DELETE}, {KeyCode::Space, VK_SPACE},
    };
    for (const auto& [code, vk] : KEYS) {
        if (code == event.key) {
            if (code == KeyCode::Space) {
                swallowText_ = " "; // the key makes its own character
            }
            PushKey(vk, event.shift);
        }
    }
}

void GuiDisplay::Handle(const DesktopEvent& event, const InputWait& wait) {
    if (event.kind == DesktopEvent::Kind::Key) {
        // A new key ends the wait for the text of the one before; if that text never came, it must
        // not swallow what is typed next.
        swallowText_.clear();
    }
    if (event.kind == DesktopEvent::Kind::Expose) {
        dirty_ = true;
        return;
    }
    if (event.kind == DesktopEvent::Kind::Text) {
        // Letters of key events are capitals while the text follows the keyboard's state, so a
        // single character is compared after raising it: Alt+F leaves 'F' behind and drops an 'f'.
        bool swallowed =
            !swallowText_.empty() &&
            (event.text == swallowText_ ||
             (event.text.size() == 1 && std::toupper(event.text[0]) == swallowText_[0]));
        swallowText_.clear();
        if (!swallowed) {
            InputEvent input;
            input.kind = InputKind::Text;
            input.text = Utf8ToAnsi(event.text);
            Push(std::move(input));
        }
        return;
    }
    if (event.kind == DesktopEvent::Kind::Key) {
        Key(event, wait);
        return;
    }
    // The rest belongs to a window: only the topmost dialog's takes input.
    std::vector<DialogView> dialogs = ShownDialogs();
    const DialogView* dialog = nullptr;
    // Events name the host window; this leads back to the dialog. A message box's window is not in
    // windows_, so late events for one that has closed find no dialog and are dropped.
    for (const auto& [hwnd, window] : windows_) {
        if (window.id == event.window) {
            dialog = FindDialog(dialogs, hwnd);
        }
    }
    if (dialog == nullptr || dialog->hwnd != wait.activeDialog) {
        return;
    }
    switch (event.kind) {
    case DesktopEvent::Kind::Close:
        state_.dropped = 0;
        PushClose(dialog->hwnd);
        return;
    case DesktopEvent::Kind::Minimised:
    case DesktopEvent::Kind::Restored: {
        InputEvent input;
        input.kind = InputKind::SysCommand;
        input.target = dialog->hwnd;
        input.command = event.kind == DesktopEvent::Kind::Minimised ? SC_MINIMIZE : SC_RESTORE;
        Push(std::move(input));
        return;
    }
    case DesktopEvent::Kind::Wheel:
        // The wheel scrolls the list under the pointer, whether or not it has the focus. Two steps
        // away from the user lower its top by 6 items, without any input to the program.
        for (const ControlView& control : dialog->controls) {
            if (control.visible && control.kind == WindowKind::ListBox &&
                ControlRect(*dialog, control, s_).Contains(event.x, event.y)) {
                state_.listTop[control.hwnd] -= event.wheel * WHEEL_STEP;
                dirty_ = true;
            }
        }
        return;
    // Only the three mouse kinds get here; the others have been dealt with above.
    default:
        Mouse(event, *dialog);
        return;
    }
}

// Gives the program its next input. With wait.wait set it stays until there is input or the timer
// is due; without it, it looks briefly and returns nothing when there is none. One desktop event
// may queue several inputs or none, so the loop goes round again after Handle and hands them out
// one per call.
std::optional<InputEvent> GuiDisplay::NextInput(const InputWait& wait) {
    for (;;) {
        StopIfSignalled();
        if (Unusable()) {
            return LostInput(wait);
        }
        if (!pending_.empty()) {
            InputEvent input = std::move(pending_.front());
            pending_.pop_front();
            return input;
        }
        // Before a wait a full repaint is done at once, since the user is looking at the result;
        // smaller damage still keeps to the frame rate.
        if (wait.wait && dirty_) {
            Paint();
        } else {
            PaintIfDue();
        }
        if (!wait.wait) {
            uint32_t now = Now();
            // Nearly every call from a busy program ends here, without asking the window system.
            if (now - lastPump_ < BUSY_PUMP_MS) {
                return std::nullopt;
            }
            lastPump_ = now;
        }
        int timeout = 0;
        if (wait.wait) {
            timeout = WAIT_SLICE_MS;
            if (wait.timerDue) {
                // The difference is taken as signed, so a due time already past shows as negative
                // even across the clock's wrap. Due at 5000 with the clock at 4970 leaves 30 ms,
                // shorter than the usual slice.
                int32_t left = static_cast<int32_t>(*wait.timerDue - Now());
                if (left <= 0) {
                    return std::nullopt;
                }
                timeout = std::min(timeout, static_cast<int>(left));
            }
        }
        std::optional<DesktopEvent> event = desktop_->Next(timeout);
        if (event) {
            Handle(*event, wait);
            continue;
        }
        if (!wait.wait) {
            return std::nullopt;
        }
    }
}

// With the display server gone the user can do nothing more: every window that waits for
// input is closed, and a busy program is told so once (a running extraction then cancels).
std::optional<InputEvent> GuiDisplay::LostInput(const InputWait& wait) {
    pending_.clear();
    state_ = PaintState{};
    if (wait.activeDialog == 0 || (!wait.wait && closedWhenLost_ == wait.activeDialog)) {
        return std::nullopt;
    }
    closedWhenLost_ = wait.activeDialog;
    std::optional<DialogView> dialog = ViewDialog(wait.activeDialog);
    if (dialog && dialog->box && !EscapeAnswers(dialog->box->buttons)) {
        InputEvent enter; // a box that Close cannot answer takes its focused button
        enter.kind = InputKind::Key;
        enter.key = VK_RETURN;
        return enter;
    }
    PushClose(wait.activeDialog);
    InputEvent close = std::move(pending_.front());
    pending_.clear();
    return close;
}

BoxModel GuiDisplay::ModelOf(const DialogView& dialog) const {
    const MessageBoxView& view = *dialog.box;
    BoxModel box;
    box.caption = dialog.caption;
    box.text = view.text;
    box.icon = BoxIconOf(view.style);
    box.buttons = view.buttons;
    for (const ControlView& control : dialog.controls) {
        auto at = std::find(view.buttons.begin(), view.buttons.end(), control.id);
        if (control.kind != WindowKind::Button || at == view.buttons.end()) {
            continue;
        }
        size_t index = static_cast<size_t>(at - view.buttons.begin());
        if (control.hwnd == state_.pressed && state_.pressedInside) {
            box.pressed = static_cast<int>(index);
        }
        if (control.focused) {
            box.focus = index;
        }
    }
    if (box.pressed >= 0) {
        box.focus = static_cast<size_t>(box.pressed); // the pressed button takes the focus look
    }
    return box;
}

void GuiDisplay::PaintBoxWindow(HostWindow& window, const DialogView& dialog, bool active) {
    BoxModel box = ModelOf(dialog);
    BoxLayout layout = LayoutBox(box, *font_, s_);
    window.picture.emplace(layout.width, layout.height);
    window.active = active;
    PaintBox(*window.picture, box, layout, active, *font_, s_);
    desktop_->Present(window.id, *window.picture, window.picture->Bounds());
}

bool GuiDisplay::ConsentToRun(const RunRequest& request) {
    consent_ = AskHostQuestion(HostBoxCaption(ShownDialogs()), RunQuestion(request)) == IDYES;
    return *consent_;
}

TextExtent GuiDisplay::MeasureText(const std::string& ansi, int16_t wrapWidth) {
    return MeasureBoxText(ansi, wrapWidth, *font_, s_);
}

void GuiDisplay::DialogShown(const DialogView& dialog) {
    if (hostCaption_.empty() || ShownDialogs().size() == 1) {
        hostCaption_ = HostBoxCaption(ShownDialogs());
    }
    if (dialog.box) {
        if (dialog.box->cause) {
            causes_.push_back(AnsiToUtf8(dialog.box->text) + "; cause: " + *dialog.box->cause);
        }
        state_.dropped = 0; // the owner takes no input while the box is open
        state_.pressed = 0;
    }
    state_.Forget(dialog);
    Paint();
}

void GuiDisplay::TextSet(const DialogView& dialog, int16_t id, const std::string&, bool changed) {
    if (!changed) {
        return; // it looks as it did
    }
    const ControlView* control = nullptr;
    for (const ControlView& candidate : dialog.controls) {
        if (candidate.id == id && candidate.visible) {
            control = &candidate;
        }
    }
    // A caption, or a drop-down list (whose open list lies outside its rectangle), repaints all.
    if (control == nullptr || control->kind == WindowKind::ComboBox) {
        dirty_ = true;
    } else {
        Rect rect = ControlRect(dialog, *control, s_);
        // Each dialog keeps one rectangle, grown to cover what has changed. Changes at
        // (10,10)-(50,20) and (10,40)-(80,50) make (10,10)-(80,50); whatever lies between is
        // redrawn with them.
        auto [it, fresh] = damage_.emplace(dialog.hwnd, rect);
        if (!fresh) {
            Rect& area = it->second;
            area = {std::min(area.x0, rect.x0), std::min(area.y0, rect.y0),
                    std::max(area.x1, rect.x1), std::max(area.y1, rect.y1)};
        }
    }
    PaintIfDue();
}

void GuiDisplay::DialogChanged(HWND) {
    // Marks and does not paint, so a run of changes costs one repaint at the next look for input.
    dirty_ = true;
}

void GuiDisplay::DialogEnded(const std::string&, HWND dialog, int16_t) {
    // The open list is let go when the ended dialog can no longer be viewed; its control would not
    // exist any more. The Paint that follows removes the window.
    if (state_.dropped != 0 && ViewDialog(dialog) == std::nullopt) {
        state_.dropped = 0;
    }
    Paint();
}

void GuiDisplay::RunReported(const RunRequest& request, bool started) {
    notes_.push_back(RunNote(request, started, consent_));
    // An answer belongs to one run; kept, it would show up in the note of a later run that was not
    // asked about.
    consent_.reset();
}

void GuiDisplay::TaskEnded(int) {
    if (!finished_ && !Unusable() && !TerminalAttached()) {
        ShowSummary();
    }
    Finish();
}

// Started from the desktop, nobody reads standard error: what the launcher is about to print
// there (the causes behind the error boxes, the command's note, the folders that received
// files) is said in a last box of the host's, once the program's windows are gone.
// The summary's own window: a box of one button, drawn like the program's boxes, that any of
// Enter, Space, Escape, Close or a click on OK ends. It is the one box the display runs itself,
// as it comes after the program's windows are gone.
void GuiDisplay::RunSummaryBox(BoxModel box) {
    box.focus = 0;
    BoxLayout layout = LayoutBox(box, *font_, s_);
    uint32_t window = desktop_->Create(TitleOf(box.caption), OriginX() + layout.x * s_,
                                       OriginY() + layout.y * s_, layout.width, layout.height, 0,
                                       true, DragArea(layout.width, layout.height, s_));
    if (window == 0) {
        return; // the launcher's lines on standard error still say it
    }
    if (std::optional<Surface> icon = ProgramIconImage()) {
        desktop_->SetIcon(window, *icon, colour::BLACK);
    }
    desktop_->Show(window);
    desktop_->Raise(window);
    bool done = false;
    bool paint = true;
    while (!done && !Unusable()) {
        if (paint) {
            Surface surface(layout.width, layout.height);
            PaintBox(surface, box, layout, true, *font_, s_);
            desktop_->Present(window, surface, surface.Bounds());
            paint = false;
        }
        StopIfSignalled();
        std::optional<DesktopEvent> event = desktop_->Next(WAIT_SLICE_MS);
        if (!event || event->window != window) {
            continue;
        }
        switch (event->kind) {
        case DesktopEvent::Kind::Expose:
            paint = true;
            break;
        case DesktopEvent::Kind::Close:
            done = true;
            break;
        case DesktopEvent::Kind::Key:
            done = event->key == KeyCode::Enter || event->key == KeyCode::Space ||
                   event->key == KeyCode::Escape;
            break;
        case DesktopEvent::Kind::MouseDown:
            box.pressed = BoxButtonAt(layout, event->x, event->y);
            paint = true;
            break;
        case DesktopEvent::Kind::MouseUp:
            done = box.pressed >= 0 && BoxButtonAt(layout, event->x, event->y) == box.pressed;
            box.pressed = -1;
            paint = true;
            break;
        default:
            break;
        }
    }
    desktop_->Destroy(window);
}

void GuiDisplay::ShowSummary() {
    ending_ = true; // the program's windows stay gone
    for (const auto& [hwnd, window] : windows_) {
        desktop_->Destroy(window.id);
    }
    windows_.clear();
    BoxModel box;
    box.caption = hostCaption_.empty() ? RUN_QUESTION_CAPTION : hostCaption_;
    std::vector<std::string> written;
    for (const std::string& line : WrittenFilesSummary()) {
        written.push_back(line);
    }
    box.text = Utf8ToAnsi(RunSummary(causes_, notes_, written));
    box.icon = BoxIcon::Information;
    box.buttons = {IDOK};
    RunSummaryBox(std::move(box));
}

// Closes the windows, then prints the notes gathered during the run. Both TaskEnded and the
// destructor come here, and finished_ keeps the second call from doing anything.
void GuiDisplay::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    for (const auto& [hwnd, window] : windows_) {
        // With the display unusable the window system is left alone and the entries are just
        // forgotten.
        if (!Unusable()) {
            desktop_->Destroy(window.id);
        }
    }
    windows_.clear();
    for (const std::string& note : notes_) {
        std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(note).c_str());
    }
    notes_.clear();
}

} // namespace host::gui
