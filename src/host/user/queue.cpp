// The one message queue of the task: posted messages and the user's input in order, then
// WM_PAINT, then WM_TIMER, as Windows hands them out; the display is asked for input only when
// nothing else is waiting.
#include "user/window_system.h"

#include "base/machine_tables.h"
#include "base/stop_signals.h"

#include <deque>

namespace host {
namespace {

// The modifier state travels with each message, so GetKeyState answers for the message being
// handled, not for whatever the user presses by then.
struct QueuedMessage {
    MSG msg{};
    bool shift = false; // key state when the message was input
    bool alt = false;
};

// A tick is never stored as a message: TakeTimer makes WM_TIMER on demand once the clock reaches
// due, an absolute time, and elapse is the period added for the next one.
struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT elapse = 0;
    uint32_t due = 0;
};

// shiftDown and altDown hold the state of the message last removed by TakePosted.
struct Queue {
    std::deque<QueuedMessage> messages;
    std::vector<Timer> timers;
    bool shiftDown = false;
    bool altDown = false;
};

Queue& TheQueue() {
    return MachineTable<Queue>();
}

// A zero hwnd accepts messages for every window; otherwise the window itself and its dialog
// children match. Both filter bounds at zero mean no range, else the range includes both ends.
bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd != 0 && msg.hwnd != hwnd && !IsDialogChild(msg.hwnd, hwnd)) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = CurrentDisplay().Now();
    return msg;
}

void PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool shift, bool alt) {
    TheQueue().messages.push_back({MakeMessage(hwnd, message, wParam, lParam), shift, alt});
}

// Keys go to the focus, or to the topmost dialog when nothing has it.
HWND KeyTarget() {
    HWND focus = GetFocus();
    return focus != 0 ? focus : TopDialog();
}

constexpr int16_t LIST_ITEM_HEIGHT = CELL_HEIGHT;

// Turns one user event into the messages a program expects. An event whose target does not accept
// input is dropped whole, so no key-up or button-up arrives without its counterpart.
void PostInput(const InputEvent& input) {
    switch (input.kind) {
    case InputKind::Text: {
        HWND target = KeyTarget();
        if (!AcceptsInput(target)) {
            return;
        }
        // Each byte becomes its own WM_CHAR, so a double-byte character arrives as lead byte, then
        // trail byte. The cast keeps bytes from 0x80 up from being sign-extended where char is
        // signed.
        for (char byte : input.text) {
            PostInputMessage(target, WM_CHAR, static_cast<unsigned char>(byte), 1, false, false);
        }
        return;
    }
    case InputKind::Key: {
        HWND target = KeyTarget();
        if (!AcceptsInput(target)) {
            return;
        }
        if (input.alt) {
            PostInputMessage(target, WM_SYSKEYDOWN, input.key, KF_ALTDOWN_LPARAM | 1, input.shift,
                             true);
            PostInputMessage(target, WM_SYSKEYUP, input.key, KF_ALTDOWN_LPARAM | 1, input.shift,
                             true);
        } else {
            PostInputMessage(target, WM_KEYDOWN, input.key, 1, input.shift, false);
            PostInputMessage(target, WM_KEYUP, input.key, 1, input.shift, false);
        }
        return;
    }
    case InputKind::Click:
    case InputKind::DoubleClick: {
        if (!AcceptsInput(input.target)) {
            return; // a click on a disabled window goes nowhere
        }
        // The item's row as the y coordinate; above the first row when no item is meant.
        int16_t row =
            input.item < 0 ? int16_t{-1} : static_cast<int16_t>(input.item * LIST_ITEM_HEIGHT + 1);
        // Item 2 gives y = 2 * LIST_ITEM_HEIGHT + 1, just inside the third row; no item gives -1,
        // carried as 0xFFFF in the high word.
        LPARAM at = MAKELONG(1, static_cast<WORD>(row));
        PostInputMessage(input.target, WM_LBUTTONDOWN, 0, at, false, false);
        PostInputMessage(input.target, WM_LBUTTONUP, 0, at, false, false);
        // As in Windows, the second press of a double click comes as WM_LBUTTONDBLCLK in place of
        // another WM_LBUTTONDOWN.
        if (input.kind == InputKind::DoubleClick) {
            PostInputMessage(input.target, WM_LBUTTONDBLCLK, 0, at, false, false);
            PostInputMessage(input.target, WM_LBUTTONUP, 0, at, false, false);
        }
        return;
    }
    case InputKind::SysCommand:
        if (!AcceptsInput(input.target)) {
            return;
        }
        PostInputMessage(input.target, WM_SYSCOMMAND, input.command, 0, false, false);
        return;
    }
}

// The earliest due time over all timers, whatever the caller's filter; empty when none is set.
std::optional<uint32_t> NextTimerDue() {
    std::optional<uint32_t> due;
    for (const Timer& timer : TheQueue().timers) {
        if (!due || timer.due < *due) {
            due = timer.due;
        }
    }
    return due;
}

// Takes the oldest matching message; those the filter refuses keep their place in the queue.
bool TakePosted(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    Queue& queue = TheQueue();
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        // A window may be destroyed after a message was queued for it, hence the check at fetch
        // time and not only in PostMessage.
        if (FindWindow(it->msg.hwnd) == nullptr) {
            it = queue.messages.erase(it);
            if (it == queue.messages.end()) {
                break;
            }
            --it;
            continue;
        }
        if (!Matches(it->msg, hwnd, filterMin, filterMax)) {
            continue;
        }
        *msg = it->msg;
        // Only removal makes the message current. A mere peek leaves the state behind GetKeyState
        // untouched.
        if (remove) {
            queue.shiftDown = it->shift;
            queue.altDown = it->alt;
            queue.messages.erase(it);
        }
        return true;
    }
    return false;
}

// WM_PAINT is made from the dialog's flags and never queued. Clearing needsPaint on removal
// matters because Fetch tries painting before timers and input: a program that never calls
// BeginPaint would otherwise get WM_PAINT endlessly.
bool TakePaint(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    for (HWND dialogHandle : DialogStack()) {
        Window* dialog = FindWindow(dialogHandle);
        if (!dialog->shown || !dialog->needsPaint) {
            continue;
        }
        MSG paint = MakeMessage(dialogHandle, WM_PAINT, 0, 0);
        if (!Matches(paint, hwnd, filterMin, filterMax)) {
            continue;
        }
        *msg = paint;
        if (remove) {
            dialog->needsPaint = false; // handed out once, validated or not
        }
        return true;
    }
    return false;
}

// Hands out the first due timer in table order, not the one longest overdue.
bool TakeTimer(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    uint32_t now = CurrentDisplay().Now();
    for (Timer& timer : TheQueue().timers) {
        if (timer.due > now) {
            continue;
        }
        MSG tick = MakeMessage(timer.hwnd, WM_TIMER, static_cast<WPARAM>(timer.id), 0);
        if (!Matches(tick, hwnd, filterMin, filterMax)) {
            continue;
        }
        *msg = tick;
        if (remove) {
            // Re-arming counts from now, so missed ticks collapse into one: with a period of 100
            // and due at 1000, a fetch at 1350 gives one tick and the next is due at 1450.
            timer.due = now + timer.elapse;
        }
        return true;
    }
    return false;
}

// Tries the three sources in priority order and asks the display only when all have nothing that
// matches. With wait set it returns only with a message.
bool Fetch(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove, bool wait) {
    for (;;) {
        if (TakePosted(msg, hwnd, filterMin, filterMax, remove) ||
            TakePaint(msg, hwnd, filterMin, filterMax, remove) ||
            TakeTimer(msg, hwnd, filterMin, filterMax, remove)) {
            return true;
        }
        StopIfSignalled();
        InputWait request;
        request.wait = wait;
        request.timerDue = NextTimerDue();
        request.activeDialog = TopDialog();
        std::optional<InputEvent> input = CurrentDisplay().NextInput(request);
        // New input is queued and the sources are tried again, since the event may have been
        // dropped or may not pass the filter. Without input a peek gives up, while a wait goes
        // round again, as a timer may have come due.
        if (input) {
            PostInput(*input);
        } else if (!wait) {
            return false;
        }
    }
}

} // namespace

// Needed when a window goes away, because TakeTimer does not check that a timer's window still
// exists.
void RemoveTimersOf(HWND hwnd) {
    std::erase_if(TheQueue().timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

} // namespace host

using host::FindWindow;
using host::Window;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (FindWindow(hwnd) == nullptr) {
        return FALSE;
    }
    // A posted message inherits the modifier state of the message last removed, so handling it
    // later sees the keys as they were at posting.
    host::TheQueue().messages.push_back({host::MakeMessage(hwnd, message, wParam, lParam),
                                         host::TheQueue().shiftDown, host::TheQueue().altDown});
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    host::Fetch(msg, hwnd, filterMin, filterMax, true, true);
    return TRUE; // the machine has no WM_QUIT
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    bool remove = (removeFlags & PM_REMOVE) != 0;
    return host::Fetch(msg, hwnd, filterMin, filterMax, remove, false) ? TRUE : FALSE;
}

// Down is the sign bit, so callers test for a negative result, as the edit control does for Shift.
// Keys other than Shift and Alt read as up.
int16_t GetKeyState(int16_t virtKey) {
    bool down = (virtKey == static_cast<int16_t>(VK_SHIFT) && host::TheQueue().shiftDown) ||
                (virtKey == static_cast<int16_t>(VK_MENU) && host::TheQueue().altDown);
    return down ? static_cast<int16_t>(0x8000) : 0;
}

// The characters of the keys that have one; they are handed out right after the key.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) {
        return FALSE;
    }
    if (msg->message == WM_SYSKEYDOWN) {
        WPARAM key = msg->wParam;
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
            // Letters are given in lower case even with Shift held: Alt+F yields 'f'. Digits pass
            // unchanged.
            WPARAM ch = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
            host::TheQueue().messages.push_front(
                {host::MakeMessage(msg->hwnd, WM_SYSCHAR, ch, msg->lParam),
                 host::TheQueue().shiftDown, true});
            return TRUE;
        }
        return FALSE;
    }
    // Plain letters and digits yield nothing here; typed text already comes as WM_CHAR from
    // PostInput.
    if (msg->message != WM_KEYDOWN) {
        return FALSE;
    }
    WPARAM ch = 0;
    switch (msg->wParam) {
    case VK_BACK:
        ch = 0x08;
        break;
    case VK_TAB:
        ch = '\t';
        break;
    case VK_RETURN:
        ch = '\r';
        break;
    case VK_ESCAPE:
        ch = 0x1B;
        break;
    case VK_SPACE:
        ch = ' ';
        break;
    default:
        return FALSE;
    }
    // The key-up is usually queued already, so the character goes to the front to arrive between
    // key-down and key-up.
    host::TheQueue().messages.push_front({host::MakeMessage(msg->hwnd, WM_CHAR, ch, msg->lParam),
                                          host::TheQueue().shiftDown, false});
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Timers tick on the display's clock; a new SetTimer with the same window and id re-arms it.
UINT SetTimer(HWND hwnd, UINT idEvent, UINT elapse, FARPROC) {
    if (hwnd == 0 || FindWindow(hwnd) == nullptr) {
        return 0;
    }
    KillTimer(hwnd, idEvent);
    // A period of 0 would leave the timer due again at once after each tick, and Fetch would keep
    // finding it before asking for input.
    UINT period = elapse == 0 ? 1 : elapse;
    host::TheQueue().timers.push_back(
        {hwnd, idEvent, period, host::CurrentDisplay().Now() + period});
    return idEvent;
}

// No stale WM_TIMER from this timer is left in the queue, since ticks are made only when fetched.
// FALSE means there was no such timer.
BOOL KillTimer(HWND hwnd, UINT idEvent) {
    auto& timers = host::TheQueue().timers;
    size_t before = timers.size();
    std::erase_if(timers, [&](const host::Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    return timers.size() != before ? TRUE : FALSE;
}
