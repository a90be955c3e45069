// The window table: creation and lookup, text, enabled and visible state, focus, geometry, and
// the views the displays read.
#include "user/window_system.h"

#include "base/machine_tables.h"
#include "kernel/handle_table.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace host {
namespace {

struct WindowTable {
    std::unordered_map<HWND, std::unique_ptr<Window>>
        windows;               // looked up for every control touched
    std::vector<HWND> dialogs; // open dialogs, first to topmost
    HWND focus = 0;
    HWND nextHandle = 0x0100;
};

WindowTable& Table() {
    return MachineTable<WindowTable>();
}

bool IsChildOf(HWND child, HWND dialog) {
    Window* window = FindWindow(child);
    return window != nullptr && window->parent == dialog;
}

} // namespace

Window* FindWindow(HWND hwnd) {
    if (hwnd == 0) {
        return nullptr;
    }
    auto it = Table().windows.find(hwnd);
    return it == Table().windows.end() ? nullptr : it->second.get();
}

Window* DialogOf(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr || window->kind == WindowKind::Dialog) {
        return window;
    }
    return FindWindow(window->parent);
}

const std::vector<HWND>& DialogStack() {
    return Table().dialogs;
}

HWND TopDialog() {
    return Table().dialogs.empty() ? 0 : Table().dialogs.back();
}

bool AcceptsInput(HWND hwnd) {
    for (Window* window = FindWindow(hwnd); window != nullptr;
         window = FindWindow(window->parent)) {
        if (!window->enabled) {
            return false;
        }
    }
    return FindWindow(hwnd) != nullptr;
}

// Beside the window table rather than with the list controls: GetWindowText of a combo box and
// the views need it, and the table stays below the controls.
std::optional<std::string> ListSelectedText(HWND hwnd) {
    Window* list = FindWindow(hwnd);
    if (list == nullptr || list->list.selected < 0) {
        return std::nullopt;
    }
    return list->list.items[static_cast<size_t>(list->list.selected)];
}

Window* CreateWindowEntry(WindowKind kind, WindowProc classProc) {
    WindowTable& table = Table();
    const HWND hwnd = AllocateHandle(table.windows, table.nextHandle);
    if (hwnd == 0) {
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->hwnd = hwnd;
    window->kind = kind;
    window->classProc = classProc;
    Window& entry = *window;
    table.windows.emplace(hwnd, std::move(window));
    if (kind == WindowKind::Dialog) {
        table.dialogs.push_back(hwnd);
    }
    return &entry;
}

void DestroyWindowEntry(HWND hwnd) {
    WindowTable& table = Table();
    Window* window = FindWindow(hwnd);
    if (window == nullptr) {
        return;
    }
    std::vector<HWND> children = window->children;
    for (HWND child : children) {
        if (table.focus == child) {
            table.focus = 0;
        }
        table.windows.erase(child);
    }
    if (table.focus == hwnd) {
        table.focus = 0;
    }
    std::erase(table.dialogs, hwnd);
    table.windows.erase(hwnd);
}

bool IsPushButton(const Window& window) {
    return window.kind == WindowKind::Button && IsPushButtonStyle(window.style);
}

void NotifyChanged(HWND hwnd) {
    Window* dialog = DialogOf(hwnd);
    if (dialog != nullptr && dialog->shown) {
        CurrentDisplay().DialogChanged(dialog->hwnd);
    }
}

namespace {

// The view a text set hands the display: one kept for the whole run, so that its strings and its
// list of one control keep their storage; a set made while a display still handles another
// (a display that sets a text itself) gets one of its own.
class TextSetView {
  public:
    TextSetView() : usesKept_(!keptInUse) {
        if (usesKept_) {
            keptInUse = true;
        }
    }
    ~TextSetView() {
        if (usesKept_) {
            keptInUse = false;
        }
    }
    TextSetView(const TextSetView&) = delete;
    TextSetView& operator=(const TextSetView&) = delete;

    DialogView& View() { return usesKept_ ? Kept() : own_; }

  private:
    static DialogView& Kept() {
        static DialogView kept;
        return kept;
    }
    static inline bool keptInUse = false;
    bool usesKept_;
    DialogView own_;
};

} // namespace

void ChangeTextKeepingCaret(HWND hwnd, const std::string& text) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr) {
        return;
    }
    bool changed = window->text != text;
    window->text = text;
    Window* dialog = DialogOf(hwnd);
    if (dialog != nullptr && dialog->shown && (window == dialog || window->visible)) {
        // The progress sets texts for every member: the view holds the dialog's own fields and
        // only the control whose text was set, not a copy of every control, and is refilled in
        // place from one set to the next.
        TextSetView kept;
        DialogView& view = kept.View();
        FillDialogFrameView(*dialog, &view);
        view.controls.resize(window != dialog ? 1 : 0);
        if (window != dialog) {
            FillControlView(*window, &view.controls.front());
        }
        CurrentDisplay().TextSet(view, window == dialog ? 0 : window->id, text, changed);
    }
}

void SetText(HWND hwnd, const std::string& text) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr) {
        return;
    }
    std::string value = text;
    if (window->kind == WindowKind::Edit) {
        if ((window->style & ES_UPPERCASE) != 0) {
            value.push_back('\0');
            AnsiUpper(value.data());
            value.pop_back();
        }
        window->edit.anchor = 0;
        window->edit.caret = 0;
        window->edit.pendingLead = -1;
    }
    ChangeTextKeepingCaret(hwnd, value);
}

// Keeps the default-button look where the dialog manager puts it: on the push button that has
// the focus, else on the dialog's default button.
void CheckDefaultButton(Window& dialog, HWND focus) {
    Window* focused = FindWindow(focus);
    bool focusOnButton =
        focused != nullptr && focused->parent == dialog.hwnd && IsPushButton(*focused);
    for (HWND child : dialog.children) {
        Window* control = FindWindow(child);
        if (control == nullptr || !IsPushButton(*control)) {
            continue;
        }
        bool isDefault = focusOnButton ? child == focus : control->id == dialog.defId;
        control->style =
            (control->style & ~BS_TYPEMASK) | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
}

void DialogSetFocus(HWND hwnd) {
    SetFocus(hwnd);
    Window* window = FindWindow(hwnd);
    if (window != nullptr && window->kind == WindowKind::Edit) {
        window->edit.anchor = 0;
        window->edit.caret = static_cast<uint16_t>(window->text.size());
        NotifyChanged(hwnd);
    }
}

void FillDialogFrameView(const Window& dialog, DialogView* out) {
    DialogView& view = *out;
    view.hwnd = dialog.hwnd;
    view.templateName = dialog.templateName;
    view.caption = dialog.text;
    view.rect = dialog.rect;
    GetClientRect(dialog.hwnd, &view.client);
    int16_t left = static_cast<int16_t>(dialog.rect.left + DIALOG_FRAME_X);
    int16_t top = static_cast<int16_t>(dialog.rect.top + DIALOG_FRAME_Y + CAPTION_HEIGHT);
    view.client = {left, top, static_cast<int16_t>(left + view.client.right),
                   static_cast<int16_t>(top + view.client.bottom)};
    view.enabled = dialog.enabled;
    view.iconic = dialog.iconic;
}

DialogView DialogFrameView(const Window& dialog) {
    DialogView view;
    FillDialogFrameView(dialog, &view);
    return view;
}

std::optional<DialogView> ViewDialog(HWND hwnd) {
    Window* dialog = FindWindow(hwnd);
    if (dialog == nullptr || dialog->kind != WindowKind::Dialog) {
        return std::nullopt;
    }
    DialogView view = DialogFrameView(*dialog);
    for (HWND child : dialog->children) {
        view.controls.push_back(ControlViewOf(*FindWindow(child)));
    }
    return view;
}

void FillControlView(const Window& control, ControlView* out) {
    ControlView& item = *out;
    item.hwnd = control.hwnd;
    item.id = control.id;
    item.kind = control.kind;
    item.style = control.style;
    item.text = control.text;
    item.rect = control.rect;
    item.enabled = control.enabled;
    item.visible = control.visible;
    item.focused = Table().focus == control.hwnd;
    item.isDefault =
        control.kind == WindowKind::Button && (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    item.checked = control.checked;
    item.items = control.list.items;
    item.selected = control.list.selected;
    if (control.kind == WindowKind::ComboBox && control.list.selected >= 0) {
        item.text = control.list.items[static_cast<size_t>(control.list.selected)];
    }
    item.selStart = std::min(control.edit.anchor, control.edit.caret);
    item.selEnd = std::max(control.edit.anchor, control.edit.caret);
    item.caret = control.edit.caret;
    item.limit = control.edit.limit;
}

ControlView ControlViewOf(const Window& control) {
    ControlView item;
    FillControlView(control, &item);
    return item;
}

std::vector<DialogView> ShownDialogs() {
    std::vector<DialogView> views;
    for (HWND hwnd : Table().dialogs) {
        if (FindWindow(hwnd)->shown) {
            views.push_back(*ViewDialog(hwnd));
        }
    }
    return views;
}

HWND WindowAtPoint(int16_t x, int16_t y) {
    for (auto it = Table().dialogs.rbegin(); it != Table().dialogs.rend(); ++it) {
        Window* dialog = FindWindow(*it);
        if (!dialog->shown) {
            continue;
        }
        const RECT& r = dialog->rect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
            return 0;
        }
        int16_t cx = static_cast<int16_t>(x - r.left - DIALOG_FRAME_X);
        int16_t cy = static_cast<int16_t>(y - r.top - DIALOG_FRAME_Y - CAPTION_HEIGHT);
        for (HWND child : dialog->children) {
            const Window& control = *FindWindow(child);
            const RECT& c = control.rect;
            if (control.visible && cx >= c.left && cx < c.right && cy >= c.top && cy < c.bottom) {
                return child;
            }
        }
        return dialog->hwnd;
    }
    return 0;
}

} // namespace host

using host::FindWindow;
using host::Window;

// The first control with that id in the dialog's template order; 0 when it has none.
HWND GetDlgItem(HWND hDlg, int16_t id) {
    Window* dialog = FindWindow(hDlg);
    if (dialog == nullptr) {
        return 0;
    }
    auto it = dialog->childById.find(id);
    return it == dialog->childById.end() ? 0 : it->second;
}

int16_t GetDlgCtrlID(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    return window == nullptr ? 0 : window->id;
}

// Text of any length; a null text counts as empty.
void SetWindowText(HWND hwnd, LPCSTR text) {
    host::SetText(hwnd, text == nullptr ? "" : text);
}

// Copies at most size - 1 bytes and terminates; 0 and nothing written for size 0.
int16_t GetWindowText(HWND hwnd, LPSTR text, int16_t size) {
    Window* window = FindWindow(hwnd);
    if (size <= 0 || text == nullptr) {
        return 0;
    }
    std::string value = window == nullptr ? std::string() : window->text;
    if (window != nullptr && window->kind == host::WindowKind::ComboBox) {
        value = host::ListSelectedText(hwnd).value_or("");
    }
    size_t count = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, value.data(), count);
    text[count] = '\0';
    return static_cast<int16_t>(count);
}

void SetDlgItemText(HWND hDlg, int16_t id, LPCSTR text) {
    SetWindowText(GetDlgItem(hDlg, id), text);
}

int16_t GetDlgItemText(HWND hDlg, int16_t id, LPSTR text, int16_t size) {
    HWND item = GetDlgItem(hDlg, id);
    if (item == 0) {
        if (size > 0 && text != nullptr) {
            text[0] = '\0';
        }
        return 0;
    }
    return GetWindowText(item, text, size);
}

// Disabling the window that has the focus leaves no focus, as Windows does.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    bool wasDisabled = !window->enabled;
    window->enabled = enable != FALSE;
    if (!window->enabled && GetFocus() == hwnd) {
        SetFocus(0);
    }
    if (wasDisabled == window->enabled) {
        host::NotifyChanged(hwnd);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    return window != nullptr && window->enabled ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr || !window->visible) {
        return FALSE;
    }
    Window* dialog = host::DialogOf(hwnd);
    return dialog->visible ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) {
    return FindWindow(hwnd) != nullptr ? TRUE : FALSE;
}

// Sends WM_KILLFOCUS and WM_SETFOCUS and moves the default-button look; returns the old focus.
HWND SetFocus(HWND hwnd) {
    host::WindowTable& table = host::Table();
    HWND old = table.focus;
    if (hwnd != 0 && FindWindow(hwnd) == nullptr) {
        return old;
    }
    if (old == hwnd) {
        return old;
    }
    table.focus = hwnd;
    if (FindWindow(old) != nullptr) {
        SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    }
    if (hwnd != 0) {
        SendMessage(hwnd, WM_SETFOCUS, old, 0);
    }
    if (Window* dialog = host::DialogOf(hwnd != 0 ? hwnd : old); dialog != nullptr) {
        host::CheckDefaultButton(*dialog, table.focus);
    }
    host::NotifyChanged(old);
    host::NotifyChanged(hwnd);
    return old;
}

HWND GetFocus() {
    return host::Table().focus;
}

// The screen of the machine: 640 x 480 pixels with the dialog frame metrics of display.h.
int16_t GetSystemMetrics(int16_t index) {
    switch (index) {
    case SM_CXSCREEN:
        return host::SCREEN_WIDTH;
    case SM_CYSCREEN:
        return host::SCREEN_HEIGHT;
    case SM_CYCAPTION:
        return host::CAPTION_HEIGHT;
    case SM_CXDLGFRAME:
        return host::DIALOG_FRAME_X;
    case SM_CYDLGFRAME:
        return host::DIALOG_FRAME_Y;
    default:
        return 0;
    }
}

// Dialogs: on the screen; controls: on the screen too (their dialog's client origin added).
void GetWindowRect(HWND hwnd, RECT* rect) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr || rect == nullptr) {
        return;
    }
    *rect = window->rect;
    if (window->kind != host::WindowKind::Dialog) {
        Window* dialog = FindWindow(window->parent);
        int16_t dx = static_cast<int16_t>(dialog->rect.left + host::DIALOG_FRAME_X);
        int16_t dy =
            static_cast<int16_t>(dialog->rect.top + host::DIALOG_FRAME_Y + host::CAPTION_HEIGHT);
        *rect = {static_cast<int16_t>(rect->left + dx), static_cast<int16_t>(rect->top + dy),
                 static_cast<int16_t>(rect->right + dx), static_cast<int16_t>(rect->bottom + dy)};
    }
}

void GetClientRect(HWND hwnd, RECT* rect) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr || rect == nullptr) {
        return;
    }
    int16_t width = static_cast<int16_t>(window->rect.right - window->rect.left);
    int16_t height = static_cast<int16_t>(window->rect.bottom - window->rect.top);
    if (window->kind == host::WindowKind::Dialog) {
        width = static_cast<int16_t>(std::max(0, width - 2 * host::DIALOG_FRAME_X));
        height = static_cast<int16_t>(
            std::max(0, height - 2 * host::DIALOG_FRAME_Y - host::CAPTION_HEIGHT));
    }
    *rect = {0, 0, width, height};
}

// Dialogs move on the screen, controls within their dialog's client area.
BOOL MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    window->rect = {x, y, static_cast<int16_t>(x + width), static_cast<int16_t>(y + height)};
    if (repaint) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    host::NotifyChanged(hwnd);
    return TRUE;
}

BOOL IsIconic(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    return window != nullptr && window->iconic ? TRUE : FALSE;
}

// Returns TRUE when the window was visible before.
BOOL ShowWindow(HWND hwnd, int16_t showCmd) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    bool wasVisible = window->visible;
    window->visible = showCmd != SW_HIDE;
    if (!window->visible && GetFocus() == hwnd) {
        SetFocus(0);
    }
    if (window->visible) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    host::NotifyChanged(hwnd);
    return wasVisible ? TRUE : FALSE;
}

// Marks the window (its dialog, for a control) for a WM_PAINT once the queue is empty.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
    Window* dialog = host::DialogOf(hwnd);
    if (dialog == nullptr) {
        return FALSE;
    }
    dialog->needsPaint = true;
    dialog->needsErase = dialog->needsErase || erase != FALSE;
    return TRUE;
}

namespace host {
bool IsDialogChild(HWND child, HWND dialog) {
    return IsChildOf(child, dialog);
}
} // namespace host

// Calls the procedure of the window's class at once; 0 for a window that does not exist.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr || window->classProc == nullptr) {
        return 0;
    }
    return window->classProc(*window, message, wParam, lParam);
}
