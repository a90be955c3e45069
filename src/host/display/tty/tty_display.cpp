/*
 * Shows the window system's dialogs on the terminal and turns keys and mouse presses into its
 * input events. NextInput reads curses in short slices and hands what it gets to Interpret, which
 * passes it on to Mouse, ScrollBox or the key translation. Changes set dirty_, and Paint rebuilds
 * the whole frame from ShownDialogs. Mouse presses are matched against places computed afresh with
 * the same functions Paint uses, so the two must stay in step. Finish gives the terminal back
 * before the collected notes are printed.
 */
#include "display/tty/tty_display.h"

#include <csignal>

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

} // namespace

TtyDisplay::TtyDisplay() : start_(std::chrono::steady_clock::now()) {}

TtyDisplay::~TtyDisplay() {
    Finish();
}

// Milliseconds since construction, cut to 32 bits, so the count wraps after about 49.7 days.
// Callers compare two times by subtracting them, which stays right across the wrap.
uint32_t TtyDisplay::Now() {
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void TtyDisplay::Begin() {
    // Every dialog the run can show counts from the start, so that a terminal made as large as
    // the message asks is large enough for the dialogs still to come. Message boxes are left
    // out: they are sized to the terminal and scroll their text.
    if (!templatesCounted_) {
        templatesCounted_ = true;
        for (const DialogView& dialog : RegisteredDialogViews()) {
            Size needed = DialogCellsAnywhere(dialog);
            largest_.cols = std::max(largest_.cols, needed.cols);
            largest_.rows = std::max(largest_.rows, needed.rows);
        }
    }
    // After Finish the terminal refuses to start again, but that is no error: callers go on
    // without a screen. Only a failed first start ends the task.
    if (terminal_.Start() || terminal_.Stopped()) {
        return;
    }
    std::fprintf(stderr, "quorvane: cannot draw on this terminal; use --ui script\n");
    ExitTask(1);
}

void TtyDisplay::Finish() {
    // Curses ends first, or the notes would be written into its screen. Clearing them afterwards
    // lets TaskEnded and the destructor both call Finish without printing a note twice.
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
    // The size named is the largest any window of the run needs (Begin counted the templates).
    bool tooSmall = false;
    // Message boxes and iconic dialogs neither count nor make the terminal too small. With 80 by
    // 24 cells, a dialog needing 70 by 30 stops the drawing; if a template needs 90 by 20, the
    // size named is 90 by 30, the larger of each direction.
    for (const DialogView& dialog : dialogs) {
        Size needed = DialogCells(dialog);
        if (!dialog.box && !dialog.iconic) {
            largest_.cols = std::max(largest_.cols, needed.cols);
            largest_.rows = std::max(largest_.rows, needed.rows);
            tooSmall = tooSmall || needed.cols > size.cols || needed.rows > size.rows;
        }
    }
    if (tooSmall) {
        PaintTooSmall(size, largest_);
        curs_set(0);
        refresh();
        return;
    }
    int lowestRow = -1;
    for (const DialogView& dialog : dialogs) {
        lowestRow = std::max(lowestRow, PlaceDialog(dialog, size).frame.row1);
    }
    Cursor cursor;
    for (size_t i = 0; i < dialogs.size(); ++i) {
        if (!dialogs[i].box) {
            // Only the last dialog, the topmost, can be active. When a message box is on top, no
            // dialog beneath it is.
            bool active = i + 1 == dialogs.size() && dialogs[i].enabled;
            PaintDialog(dialogs[i], active, size, scroll_, &cursor);
        }
    }
    // Drawn after the dialogs so that the open list covers them. The list is forgotten once its
    // combo box is no longer a visible, enabled control of the topmost dialog, or a message box is
    // on top.
    if (dropped_ != 0) {
        bool found = false;
        if (!dialogs.empty() && !dialogs.back().box) {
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
    // Message boxes go over everything, in their own place over their owner.
    for (const DialogView& dialog : dialogs) {
        if (dialog.box) {
            BoxModel box = ModelOf(dialog);
            BoxPlace place = PlaceBoxModel(box, OwnerFrame(box.owner), size);
            PaintBox(box, place);
            lowestRow = std::max(lowestRow, place.frame.row1);
            // Drops a cursor that a dialog beneath the box may have set.
            cursor = {};
        }
    }
    PaintKeyHint(size, lowestRow);
    if (cursor.show) {
        curs_set(1);
        move(cursor.row, cursor.col);
    } else {
        curs_set(0);
        // Parks the cursor in the corner, out of the way on a terminal that cannot hide it.
        move(size.rows - 1, size.cols - 1);
    }
    refresh();
}

// Ctrl+C, a SIGINT and a press at the right end of the caption all close a dialog through this one
// event. Handle 0 means there is nothing to close and gives no input.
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
        // Nothing can be shown any more: a box takes its focused button rather than wait.
        return WaitingBox(wait) ? std::optional<InputEvent>(KeyEvent(VK_RETURN)) : std::nullopt;
    }
    // Shows in one repaint whatever DialogChanged has marked since the last frame.
    if (dirty_) {
        Paint();
    }
    for (;;) {
        // Looked at on every pass, so a signal that arrives during an idle wait is noticed after
        // about one slice of POLL_MS.
        StopIfSignalled();
        // Taking the interrupt clears it, so with no active dialog it is dropped and the wait goes
        // on.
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
                // The signed difference survives the wrap of the clock: due at 5 with Now at
                // 4294967290 leaves 11 ms. Zero or less means the timer is due, and the caller
                // gets no input. With 250 ms left, the slices are about 100, 100 and 50 ms.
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
        // No key came within the slice. A caller that only polls returns here; a waiting one goes
        // round again to check signals and the timer.
        if (status == ERR) {
            if (!wait.wait) {
                return std::nullopt;
            }
            continue;
        }
        // Interpret may use up a key without producing input, as for a resize or a scroll. The
        // loop then repaints and reads on, even when the caller only polls, until an input results
        // or no key is left.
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
        // Comes before KeyInput, so the arrow, page, Home and End keys scroll a box whose text
        // does not fit. In other boxes ScrollBox declines them and they go on as ordinary keys.
        if (std::optional<OpenBox> box = TopBox(); box && ScrollBox(*box, ch)) {
            dirty_ = true;
            return std::nullopt;
        }
        // Enter closes the open list and goes no further, so the dialog does not see it as well.
        // This is the key code form; Return as a character is handled below.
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
    if (ch == CONTROL_Z) {
        // Stopped as the shell's job control would stop it; curses gives the terminal back first
        // and takes it again, repainted, when the job goes on.
        raise(SIGTSTP);
        dirty_ = true;
        return std::nullopt;
    }
    if (ch == ESCAPE) {
        // Whatever came with the Escape at once: a letter makes it Alt+letter.
        wtimeout(stdscr, 0);
        wint_t next = 0;
        int nextStatus = wget_wch(stdscr, &next);
        // A character that AltInput does not accept, or a key code, is put back to be read on the
        // next pass, and the Escape counts by itself. The zero timeout set above lasts until
        // NextInput sets its own again.
        if (nextStatus == OK) {
            if (std::optional<InputEvent> alt = AltInput(next)) {
                return alt;
            }
            unget_wch(static_cast<wchar_t>(next));
        } else if (nextStatus == KEY_CODE_YES) {
            ungetch(static_cast<int>(next));
        }
        // With a list open, Escape closes just the list and the dialog does not receive it.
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

// Only the topmost dialog receives the mouse. The order of the tests matters: a message box takes
// everything, then come the wheel, an open list, the caption and last the controls.
std::optional<InputEvent> TtyDisplay::Mouse() {
    MEVENT event{};
    if (getmouse(&event) != OK) {
        return std::nullopt;
    }
    std::vector<DialogView> dialogs = ShownDialogs();
    if (dialogs.empty()) {
        return std::nullopt;
    }
    if (std::optional<OpenBox> box = TopBox()) {
        return BoxMouse(*box, event.y, event.x, event.bstate);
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
                // The wheel moves what is shown and sends no event, so the selection stays where
                // it is.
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
    // The unsigned difference stays right when Now wraps. The row and column start at -1, so the
    // first press cannot match.
    bool doubleClick = row == lastRow_ && col == lastCol_ && now - lastPress_ < DOUBLE_CLICK_MS;
    lastRow_ = row;
    lastCol_ = col;
    // Setting the time back keeps a third press from pairing with the second. Presses at 1000 and
    // 1200 ms make a double click and store 800; one at 1300 ms is then 500 ms later and counts as
    // single.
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
            // The press is tested against the list as it was drawn, although dropped_ is already
            // cleared: every press closes the list, wherever it lands.
            CellRect list = DropDownRect(control, PlaceControl(control, top, place), size);
            if (!list.Contains(row, col)) {
                break; // a click elsewhere closes the list and goes on as usual
            }
            // The list's first row is its border, hence the 1. With row0 at 10 and item 4 shown
            // first, a press on row 12 is item 4 + 12 - 10 - 1 = 5. Presses on the border rows or
            // past the last item are used up without choosing anything.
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
    // The three cells before inside.col1 close the dialog: with col1 at 60 these are columns 57 to
    // 59.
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
            // A list not scrolled yet gets a first item of 0 from the map. With five items, item 2
            // shown first and row0 at 8, row 10 gives item 3, while row 13 gives 6, which is past
            // the end, so count is sent instead.
            int item = scroll_.listTop[control.hwnd] + row - cells.row0 - 1;
            bool onItem = row > cells.row0 && row < cells.row1 && col < cells.col1 && item < count;
            input.item = onItem ? static_cast<int16_t>(item) : count; // past the items: focus
            if (onItem && doubleClick) {
                input.kind = InputKind::DoubleClick;
            }
        } else if (control.kind == WindowKind::ComboBox) {
            // Opening the list reports the item already selected, or count when there is none, so
            // this press does not choose a different one.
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

// The dialog must have its box set, as it is dereferenced unchecked. The focus is the position in
// the button list of the focused button's id: with IDYES and IDNO, focus on IDNO gives 1. If no
// button has the focus, it stays 0.
BoxModel TtyDisplay::ModelOf(const DialogView& dialog) const {
    const MessageBoxView& view = *dialog.box;
    BoxModel box;
    box.caption = view.caption;
    box.text = view.text;
    box.icon = view.style & MB_ICONMASK;
    box.buttons = view.buttons;
    box.owner = view.owner;
    for (const ControlView& control : dialog.controls) {
        auto at = std::find(view.buttons.begin(), view.buttons.end(), control.id);
        if (control.focused && control.kind == WindowKind::Button && at != view.buttons.end()) {
            box.focus = static_cast<size_t>(at - view.buttons.begin());
        }
    }
    auto first = boxFirstLine_.find(dialog.hwnd);
    box.firstLine = first != boxFirstLine_.end() ? first->second : 0;
    return box;
}

std::optional<TtyDisplay::OpenBox> TtyDisplay::TopBox() const {
    std::vector<DialogView> dialogs = ShownDialogs();
    if (dialogs.empty() || !dialogs.back().box) {
        return std::nullopt;
    }
    OpenBox box{dialogs.back(), ModelOf(dialogs.back()), {}};
    // Same owner frame and size as in Paint, so that keys and presses act on the box as drawn.
    box.place = PlaceBoxModel(box.model, OwnerFrame(box.model.owner), terminal_.Cells());
    return box;
}

bool TtyDisplay::ScrollBox(const OpenBox& box, wint_t ch) {
    const BoxPlace& place = box.place;
    if (!place.Scrolls()) {
        return false;
    }
    // The remembered line is brought into range first, since a resize may have changed how many
    // lines fit.
    size_t first = place.FirstLine(box.model.firstLine);
    // A page is one row less than the text area, so one line stays in view: 10 rows move by 9. A
    // single row still moves by 1.
    size_t page = static_cast<size_t>(std::max(1, place.textRows - 1));
    size_t& shown = boxFirstLine_[box.dialog.hwnd];
    switch (ch) {
    case KEY_UP:
        shown = first > 0 ? first - 1 : 0;
        return true;
    case KEY_DOWN:
        shown = place.FirstLine(first + 1);
        return true;
    case KEY_PPAGE:
        shown = first > page ? first - page : 0;
        return true;
    case KEY_NPAGE:
        shown = place.FirstLine(first + page);
        return true;
    case KEY_HOME:
        shown = 0;
        return true;
    case KEY_END:
        // FirstLine is relied on to cut this down to the last position that can be shown.
        shown = place.FirstLine(SIZE_MAX);
        return true;
    default:
        return false;
    }
}

// A press on a button clicks it; the wheel scrolls a text taller than the terminal.
std::optional<InputEvent> TtyDisplay::BoxMouse(const OpenBox& box, int row, int col,
                                               unsigned long buttons) {
    const BoxPlace& place = box.place;
    if ((buttons & BUTTON1_PRESSED) != 0) {
        for (size_t i = 0; i < place.buttons.size(); ++i) {
            if (place.buttons[i].Contains(row, col)) {
                InputEvent click;
                click.kind = InputKind::Click;
                // The placed buttons and the model's ids share one index. GetDlgItem turns the id
                // into the button's window, which is what a click must name.
                click.target = GetDlgItem(box.dialog.hwnd, box.model.buttons[i]);
                return click;
            }
        }
    } else if ((buttons & (BUTTON4_PRESSED | BUTTON5_PRESSED)) != 0 && place.Scrolls()) {
        size_t first = place.FirstLine(box.model.firstLine);
        boxFirstLine_[box.dialog.hwnd] = (buttons & BUTTON4_PRESSED) != 0
                                             ? first - std::min<size_t>(first, WHEEL_STEP)
                                             : place.FirstLine(first + WHEEL_STEP);
        dirty_ = true;
    }
    return std::nullopt;
}

bool TtyDisplay::ConsentToRun(const RunRequest& request) {
    // Kept until RunReported writes the answer into its note and resets it, so that a later run
    // does not inherit it.
    consent_ = AskHostQuestion(HostBoxCaption(ShownDialogs()), RunQuestion(request)) == IDYES;
    return *consent_;
}

void TtyDisplay::DialogShown(const DialogView& dialog) {
    Begin();
    // Done before painting, so that scroll positions remembered under the same handles do not
    // carry over into the new dialog.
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
    // A later box that gets the same handle starts again at its first line.
    boxFirstLine_.erase(dialog);
    // dropped_ names the combo box, not its dialog, so the two handles cannot be compared. The
    // list closes when the dialog is gone; otherwise Paint decides whether its combo box still
    // qualifies.
    if (dropped_ != 0 && ViewDialog(dialog) == std::nullopt) {
        dropped_ = 0;
    }
    dirty_ = true;
    Paint();
}

void TtyDisplay::RunReported(const RunRequest& request, bool started) {
    // Held back rather than printed, because output to standard error would disturb the curses
    // screen.
    notes_.push_back(RunNote(request, started, consent_));
    consent_.reset();
}

void TtyDisplay::TaskEnded(int) {
    Finish();
}

} // namespace host::tty
