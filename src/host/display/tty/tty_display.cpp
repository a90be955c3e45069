#include "display/tty/tty_display.h"

#include <algorithm>
#include <cstdio>
#include <curses.h>

#include "base/stop_signals.h"
#include "base/task_exit.h"
#include "base/terminal_text.h"
#include "display/run_question.h"
#include "display/tty/keys.h"
#include "kernel/machine.h"

namespace host::tty {
namespace {

constexpr int POLL_MS = 100; // how often a blocking wait looks at SIGINT
constexpr uint32_t DOUBLE_CLICK_MS = 400;
constexpr int WHEEL_STEP = 3;

std::optional<int16_t> EscapeAnswer(const BoxModel& box) {
    auto has = [&](int16_t id) {
        return std::find(box.buttons.begin(), box.buttons.end(), id) != box.buttons.end();
    };
    if (has(IDCANCEL)) {
        return IDCANCEL;
    }
    if (has(IDNO)) {
        return IDNO;
    }
    if (box.buttons.size() == 1) {
        return box.buttons.front();
    }
    return std::nullopt;
}

wint_t Upper(wint_t ch) {
    return ch >= L'a' && ch <= L'z' ? ch - L'a' + L'A' : ch;
}

} // namespace

TtyDisplay::TtyDisplay() : start_(std::chrono::steady_clock::now()) {}

TtyDisplay::~TtyDisplay() {
    Finish();
}

uint32_t TtyDisplay::Now() {
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void TtyDisplay::Begin() {
    if (terminal_.Start() || terminal_.Stopped()) {
        return;
    }
    std::fprintf(stderr, "quorvane: cannot draw on this terminal; use --ui script\n");
    ExitTask(1);
}

void TtyDisplay::Finish() {
    terminal_.Stop();
    for (const std::string& note : notes_) {
        std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(note).c_str());
    }
    notes_.clear();
}

std::optional<CellRect> TtyDisplay::OwnerFrame(HWND owner) const {
    if (owner == 0) {
        return std::nullopt;
    }
    for (const DialogView& dialog : ShownDialogs()) {
        if (dialog.hwnd == owner) {
            return PlaceDialog(dialog, terminal_.Cells()).frame;
        }
    }
    return std::nullopt;
}

void TtyDisplay::Paint() {
    if (!terminal_.Active()) {
        return;
    }
    dirty_ = false;
    Size size = terminal_.Cells();
    StartFrame();
    std::vector<DialogView> dialogs = ShownDialogs();
    for (const DialogView& dialog : dialogs) {
        Size needed = DialogCells(dialog);
        if (!dialog.iconic && (needed.cols > size.cols || needed.rows > size.rows)) {
            PaintTooSmall(size, needed);
            curs_set(0);
            refresh();
            return;
        }
    }
    Cursor cursor;
    for (size_t i = 0; i < dialogs.size(); ++i) {
        bool active = !box_ && i + 1 == dialogs.size() && dialogs[i].enabled;
        PaintDialog(dialogs[i], active, size, scroll_, &cursor);
    }
    if (dropped_ != 0) {
        bool found = false;
        if (!dialogs.empty() && !box_) {
            const DialogView& top = dialogs.back();
            for (const ControlView& control : top.controls) {
                if (control.hwnd == dropped_ && control.visible && control.enabled) {
                    CellRect field = PlaceControl(control, top, PlaceDialog(top, size));
                    PaintDropDown(control, DropDownRect(control, field, size));
                    found = true;
                }
            }
        }
        if (!found) {
            dropped_ = 0;
        }
    }
    if (box_) {
        PaintBox(*box_, PlaceBoxModel(*box_, OwnerFrame(box_->owner), size));
        cursor = {};
    }
    if (cursor.show) {
        curs_set(1);
        move(cursor.row, cursor.col);
    } else {
        curs_set(0);
        move(size.rows - 1, size.cols - 1);
    }
    refresh();
}

std::optional<InputEvent> TtyDisplay::CloseInput(HWND dialog) const {
    if (dialog == 0) {
        return std::nullopt;
    }
    InputEvent input;
    input.kind = InputKind::SysCommand;
    input.target = dialog;
    input.command = SC_CLOSE;
    return input;
}

std::optional<InputEvent> TtyDisplay::NextInput(const InputWait& wait) {
    Begin();
    if (!terminal_.Active()) {
        return std::nullopt;
    }
    if (dirty_) {
        Paint();
    }
    for (;;) {
        StopIfSignalled();
        if (Terminal::TakeInterrupt()) {
            dropped_ = 0;
            if (std::optional<InputEvent> close = CloseInput(wait.activeDialog)) {
                return close;
            }
        }
        int timeout = 0;
        if (wait.wait) {
            timeout = POLL_MS;
            if (wait.timerDue) {
                int32_t left = static_cast<int32_t>(*wait.timerDue - Now());
                if (left <= 0) {
                    return std::nullopt;
                }
                timeout = std::min(timeout, static_cast<int>(left));
            }
        }
        wtimeout(stdscr, timeout);
        wint_t ch = 0;
        int status = wget_wch(stdscr, &ch);
        if (status == ERR) {
            if (!wait.wait) {
                return std::nullopt;
            }
            continue;
        }
        std::optional<InputEvent> input = Interpret(status, ch, wait);
        if (dirty_) {
            Paint();
        }
        if (input) {
            return input;
        }
    }
}

std::optional<InputEvent> TtyDisplay::Interpret(int status, wint_t ch, const InputWait& wait) {
    if (status == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {
            dirty_ = true;
            return std::nullopt;
        }
        if (ch == KEY_MOUSE) {
            return Mouse();
        }
        if (dropped_ != 0 && ch == KEY_ENTER) {
            dropped_ = 0;
            dirty_ = true;
            return std::nullopt;
        }
        return KeyInput(true, ch);
    }
    if (ch == CONTROL_C) {
        dropped_ = 0;
        return CloseInput(wait.activeDialog);
    }
    if (ch == ESCAPE) {
        // Whatever came with the Escape at once: a letter makes it Alt+letter.
        wtimeout(stdscr, 0);
        wint_t next = 0;
        int nextStatus = wget_wch(stdscr, &next);
        if (nextStatus == OK) {
            if (std::optional<InputEvent> alt = AltInput(next)) {
                return alt;
            }
            unget_wch(static_cast<wchar_t>(next));
        } else if (nextStatus == KEY_CODE_YES) {
            ungetch(static_cast<int>(next));
        }
        if (dropped_ != 0) {
            dropped_ = 0;
            dirty_ = true;
            return std::nullopt;
        }
        return KeyEvent(VK_ESCAPE);
    }
    if (dropped_ != 0 && (ch == L'\r' || ch == L'\n')) {
        dropped_ = 0;
        dirty_ = true;
        return std::nullopt;
    }
    return KeyInput(false, ch);
}

std::optional<InputEvent> TtyDisplay::Mouse() {
    MEVENT event{};
    if (getmouse(&event) != OK) {
        return std::nullopt;
    }
    std::vector<DialogView> dialogs = ShownDialogs();
    if (dialogs.empty()) {
        return std::nullopt;
    }
    const DialogView& top = dialogs.back();
    Size size = terminal_.Cells();
    DialogPlace place = PlaceDialog(top, size);
    int row = event.y;
    int col = event.x;

    if ((event.bstate & (BUTTON4_PRESSED | BUTTON5_PRESSED)) != 0) {
        for (const ControlView& control : top.controls) {
            if (control.visible && control.kind == WindowKind::ListBox &&
                PlaceControl(control, top, place).Contains(row, col)) {
                scroll_.listTop[control.hwnd] +=
                    (event.bstate & BUTTON4_PRESSED) != 0 ? -WHEEL_STEP : WHEEL_STEP;
                dirty_ = true;
            }
        }
        return std::nullopt;
    }
    if ((event.bstate & BUTTON1_PRESSED) == 0) {
        return std::nullopt;
    }
    uint32_t now = Now();
    bool doubleClick = row == lastRow_ && col == lastCol_ && now - lastPress_ < DOUBLE_CLICK_MS;
    lastRow_ = row;
    lastCol_ = col;
    lastPress_ = doubleClick ? now - DOUBLE_CLICK_MS : now; // a third press starts afresh

    InputEvent input;
    input.kind = InputKind::Click;
    if (dropped_ != 0) {
        HWND combo = dropped_;
        dropped_ = 0;
        dirty_ = true;
        for (const ControlView& control : top.controls) {
            if (control.hwnd != combo) {
                continue;
            }
            CellRect list = DropDownRect(control, PlaceControl(control, top, place), size);
            if (!list.Contains(row, col)) {
                break; // a click elsewhere closes the list and goes on as usual
            }
            int item = DropDownTop(control, list) + row - list.row0 - 1;
            if (row <= list.row0 || row >= list.row1 ||
                item >= static_cast<int>(control.items.size())) {
                return std::nullopt;
            }
            input.target = combo;
            input.item = static_cast<int16_t>(item);
            return input;
        }
    }
    if (!place.frame.Contains(row, col)) {
        return std::nullopt;
    }
    CellRect inside = place.Interior();
    if (row == place.captionRow && col >= inside.col1 - 3 && col <= inside.col1 - 1) {
        return CloseInput(top.hwnd);
    }
    for (const ControlView& control : top.controls) {
        if (!control.visible) {
            continue;
        }
        CellRect cells = PlaceControl(control, top, place);
        if (cells.Empty() || !cells.Contains(row, col)) {
            continue;
        }
        input.target = control.hwnd;
        int16_t count = static_cast<int16_t>(control.items.size());
        if (control.kind == WindowKind::ListBox) {
            int item = scroll_.listTop[control.hwnd] + row - cells.row0 - 1;
            bool onItem = row > cells.row0 && row < cells.row1 && col < cells.col1 && item < count;
            input.item = onItem ? static_cast<int16_t>(item) : count; // past the items: focus
            if (onItem && doubleClick) {
                input.kind = InputKind::DoubleClick;
            }
        } else if (control.kind == WindowKind::ComboBox) {
            input.item = control.selected >= 0 ? control.selected : count;
            if (control.enabled) {
                dropped_ = control.hwnd;
                dirty_ = true;
            }
        }
        return input;
    }
    return std::nullopt;
}

std::optional<int16_t> TtyDisplay::BoxKey(BoxModel* model, const BoxPlace& place, bool function,
                                          wint_t ch) {
    const BoxModel& box = *model;
    size_t* focus = &model->focus;
    size_t count = box.buttons.size();
    if (function && place.Scrolls()) {
        // A text taller than the box: the vertical keys scroll it, the others move the focus.
        size_t first = place.FirstLine(box.firstLine);
        size_t page = static_cast<size_t>(std::max(1, place.textRows - 1));
        switch (ch) {
        case KEY_UP:
            model->firstLine = first > 0 ? first - 1 : 0;
            return std::nullopt;
        case KEY_DOWN:
            model->firstLine = place.FirstLine(first + 1);
            return std::nullopt;
        case KEY_PPAGE:
            model->firstLine = first > page ? first - page : 0;
            return std::nullopt;
        case KEY_NPAGE:
            model->firstLine = place.FirstLine(first + page);
            return std::nullopt;
        case KEY_HOME:
            model->firstLine = 0;
            return std::nullopt;
        case KEY_END:
            model->firstLine = place.FirstLine(SIZE_MAX);
            return std::nullopt;
        default:
            break;
        }
    }
    if (function) {
        switch (ch) {
        case KEY_BTAB:
        case KEY_LEFT:
        case KEY_UP:
            *focus = (*focus + count - 1) % count;
            return std::nullopt;
        case KEY_RIGHT:
        case KEY_DOWN:
            *focus = (*focus + 1) % count;
            return std::nullopt;
        case KEY_ENTER:
            return box.buttons[*focus];
        default:
            return std::nullopt;
        }
    }
    switch (ch) {
    case L'\t':
        *focus = (*focus + 1) % count;
        return std::nullopt;
    case L'\r':
    case L'\n':
    case L' ':
        return box.buttons[*focus];
    case ESCAPE:
    case CONTROL_C:
        return EscapeAnswer(box);
    default:
        break;
    }
    for (int16_t id : box.buttons) {
        if (Upper(ch) == static_cast<wint_t>(ButtonLabel(id)[0])) {
            return id;
        }
    }
    return std::nullopt;
}

int16_t TtyDisplay::RunBox(BoxModel box) {
    Begin();
    if (!terminal_.Active() || box.buttons.empty()) {
        return box.buttons.empty() ? int16_t{IDOK} : box.buttons[box.focus];
    }
    box.focus = std::min(box.focus, box.buttons.size() - 1);
    dropped_ = 0;
    box_ = box;
    Paint();
    std::optional<int16_t> answer;
    while (!answer) {
        StopIfSignalled();
        if (Terminal::TakeInterrupt()) {
            answer = EscapeAnswer(*box_);
            if (answer) {
                break;
            }
        }
        wtimeout(stdscr, POLL_MS);
        wint_t ch = 0;
        int status = wget_wch(stdscr, &ch);
        if (status == ERR) {
            continue;
        }
        bool function = status == KEY_CODE_YES;
        if (function && ch == KEY_RESIZE) {
            Paint();
            continue;
        }
        BoxPlace place = PlaceBoxModel(*box_, OwnerFrame(box_->owner), terminal_.Cells());
        if (function && ch == KEY_MOUSE) {
            MEVENT event{};
            if (getmouse(&event) == OK && (event.bstate & BUTTON1_PRESSED) != 0) {
                for (size_t i = 0; i < place.buttons.size(); ++i) {
                    if (place.buttons[i].Contains(event.y, event.x)) {
                        answer = box_->buttons[i];
                    }
                }
            } else if ((event.bstate & (BUTTON4_PRESSED | BUTTON5_PRESSED)) != 0 &&
                       place.Scrolls()) {
                size_t first = place.FirstLine(box_->firstLine);
                box_->firstLine = (event.bstate & BUTTON4_PRESSED) != 0
                                      ? first - std::min<size_t>(first, WHEEL_STEP)
                                      : place.FirstLine(first + WHEEL_STEP);
                Paint();
            }
            continue;
        }
        if (!function && ch == ESCAPE) {
            // Alt with a button's letter presses it, as the letter alone does.
            wtimeout(stdscr, 0);
            wint_t next = 0;
            int nextStatus = wget_wch(stdscr, &next);
            if (nextStatus == OK && AltInput(next)) {
                ch = next;
            } else if (nextStatus == OK) {
                unget_wch(static_cast<wchar_t>(next));
            } else if (nextStatus == KEY_CODE_YES) {
                ungetch(static_cast<int>(next));
            }
        }
        answer = BoxKey(&*box_, place, function, ch);
        if (!answer) {
            Paint();
        }
    }
    box_.reset();
    dirty_ = true;
    Paint();
    return *answer;
}

int16_t TtyDisplay::RunMessageBox(const MessageBoxView& view) {
    BoxModel box;
    box.caption = view.caption;
    box.text = view.text;
    box.icon = view.style & MB_ICONMASK;
    box.buttons = view.buttons;
    box.owner = view.owner;
    auto at = std::find(view.buttons.begin(), view.buttons.end(), view.defaultButton);
    box.focus = at == view.buttons.end() ? 0 : static_cast<size_t>(at - view.buttons.begin());
    return RunBox(std::move(box));
}

bool TtyDisplay::ConsentToRun(const RunRequest& request) {
    BoxModel box;
    box.caption = RUN_QUESTION_CAPTION;
    box.text = RunQuestion(request);
    box.icon = MB_ICONQUESTION;
    box.buttons = {IDYES, IDNO};
    box.focus = 1; // No unless the user says otherwise
    std::vector<DialogView> dialogs = ShownDialogs();
    box.owner = dialogs.empty() ? 0 : dialogs.back().hwnd;
    consent_ = RunBox(std::move(box)) == IDYES;
    return *consent_;
}

void TtyDisplay::DialogShown(const DialogView& dialog) {
    Begin();
    scroll_.Forget(dialog);
    Paint();
}

// A text set while the program is busy (the progress of an extraction) shows at once.
void TtyDisplay::TextSet(const DialogView&, int16_t, const std::string&, bool) {
    Paint();
}

void TtyDisplay::DialogChanged(HWND) {
    dirty_ = true;
}

void TtyDisplay::DialogEnded(const std::string&, HWND dialog, int16_t) {
    if (dropped_ != 0 && ViewDialog(dialog) == std::nullopt) {
        dropped_ = 0;
    }
    dirty_ = true;
    Paint();
}

void TtyDisplay::RunReported(const RunRequest& request, bool started) {
    notes_.push_back(RunNote(request, started, consent_));
    consent_.reset();
}

void TtyDisplay::TaskEnded(int) {
    Finish();
}

} // namespace host::tty
