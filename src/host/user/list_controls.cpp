// List boxes and drop-down list combo boxes: sorted items, one selection, the arrow keys, and
// clicks on items (an item's index comes as its row: y / CELL_HEIGHT).
#include "user/window_system.h"

#include <algorithm>
#include <strings.h>

namespace host {
namespace {

// Serves list boxes and drop-down combo boxes from the same list state in Window: the items and
// one selected index, where -1 means no selection. ListBoxProc and ComboBoxProc answer their own
// messages and pass the rest to CommonListMessage. Clicks and arrow keys end in UserSelect, which
// may notify the parent; the program's own changes go through ListAddString, ListReset and
// ListSetSelection, which report a change with NotifyChanged but send the parent no selection
// code.
constexpr LRESULT LB_ERR_RESULT = -1;

// The style word must be read by kind: the sort bit of a list box has another meaning in a combo
// box's style.
bool IsSorted(const Window& list) {
    return list.kind == WindowKind::ListBox ? (list.style & LBS_SORT) != 0
                                            : (list.style & CBS_SORT) != 0;
}

bool Notifies(const Window& list) {
    return list.kind == WindowKind::ComboBox || (list.style & LBS_NOTIFY) != 0;
}

UINT SelectionChangeCode(const Window& list) {
    return list.kind == WindowKind::ListBox ? LBN_SELCHANGE : CBN_SELCHANGE;
}

int16_t Count(const Window& list) {
    return static_cast<int16_t>(list.list.items.size());
}

// Moves the selection as the user does; notifies when it changed.
void UserSelect(Window& list, int16_t index) {
    // Choosing the selected item again sends nothing. An empty list is covered too, since every
    // index fails against a count of 0.
    if (index < 0 || index >= Count(list) || index == list.list.selected) {
        return;
    }
    // Stored before the parent is notified, so that a handler asking for the current selection
    // gets the new index.
    list.list.selected = index;
    NotifyChanged(list.hwnd);
    if (Notifies(list)) {
        NotifyParent(list, SelectionChangeCode(list));
    }
}

int16_t ItemAt(LPARAM lParam) {
    int16_t y = static_cast<int16_t>(HIWORD(lParam));
    // The sign is tested before dividing: -1 / CELL_HEIGHT truncates to 0 and would pick the first
    // item.
    return y < 0 ? int16_t{-1} : static_cast<int16_t>(y / CELL_HEIGHT);
}

bool ArrowKey(Window& list, WPARAM key) {
    int16_t selected = list.list.selected;
    int16_t last = static_cast<int16_t>(Count(list) - 1);
    switch (key) {
    case VK_UP:
        UserSelect(list, selected <= 0 ? int16_t{0} : static_cast<int16_t>(selected - 1));
        return true;
    case VK_DOWN:
        // With no selection (-1) Down starts at item 0; on the last item min() keeps the index and
        // UserSelect drops it as unchanged.
        UserSelect(list, selected < 0
                             ? int16_t{0}
                             : std::min<int16_t>(last, static_cast<int16_t>(selected + 1)));
        return true;
    case VK_HOME:
        UserSelect(list, 0);
        return true;
    case VK_END:
        UserSelect(list, last);
        return true;
    default:
        return false;
    }
}

LRESULT CommonListMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        ArrowKey(list, wParam);
        return 0;
    case WM_LBUTTONDOWN: {
        HWND hwnd = list.hwnd;
        SetFocus(hwnd);
        // Looked up again by handle, because the focus change may run other code first; a window
        // that no longer exists is skipped.
        if (Window* self = FindWindow(hwnd); self != nullptr) {
            UserSelect(*self, ItemAt(lParam));
        }
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

int16_t ListAddString(HWND hwnd, const std::string& item) {
    Window* list = FindWindow(hwnd);
    if (list == nullptr) {
        return -1;
    }
    auto& items = list->list.items;
    size_t at = items.size();
    if (IsSorted(*list)) {
        at = 0;
        // Steps past equal items too, so equal ones keep their order of arrival. Adding "apple" to
        // "Apple", "cat" compares 0, then above 0, and inserts at 1.
        while (at < items.size() && strcasecmp(items[at].c_str(), item.c_str()) <= 0) {
            ++at;
        }
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
    // Keeps the selection on the same item: with item 1 selected, an insert at 1 moves it to 2. No
    // selection (-1) stays below any position and is left alone.
    if (list->list.selected >= static_cast<int16_t>(at)) {
        ++list->list.selected;
    }
    NotifyChanged(hwnd);
    return static_cast<int16_t>(at);
}

void ListReset(HWND hwnd) {
    Window* list = FindWindow(hwnd);
    if (list == nullptr) {
        return;
    }
    list->list.items.clear();
    list->list.selected = -1;
    NotifyChanged(hwnd);
}

void ListSetSelection(HWND hwnd, int16_t index) {
    Window* list = FindWindow(hwnd);
    if (list == nullptr) {
        return;
    }
    // An index out of range clears the selection instead of leaving the old one.
    list->list.selected = index >= 0 && index < Count(*list) ? index : int16_t{-1};
    NotifyChanged(hwnd);
}

// An exact match wins at once; a match that ignores case counts only when it is the only one. With
// "Red" and "RED", "RED" gives 1 but "red" gives -1.
int16_t ListFind(HWND hwnd, const std::string& text) {
    Window* list = FindWindow(hwnd);
    if (list == nullptr) {
        return -1;
    }
    const auto& items = list->list.items;
    int16_t folded = -1;
    int foldedCount = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            return static_cast<int16_t>(i);
        }
        if (strcasecmp(items[i].c_str(), text.c_str()) == 0) {
            folded = static_cast<int16_t>(i);
            ++foldedCount;
        }
    }
    return foldedCount == 1 ? folded : int16_t{-1};
}

LRESULT ListBoxProc(Window& list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDBLCLK: {
        int16_t item = ItemAt(lParam);
        if (item < 0 || item >= Count(list)) {
            return 0;
        }
        UserSelect(list, item);
        if (Window* self = FindWindow(list.hwnd); self != nullptr && Notifies(*self)) {
            NotifyParent(*self, LBN_DBLCLK);
        }
        return 0;
    }
    case LB_GETCURSEL:
        return list.list.selected < 0 ? LB_ERR_RESULT : list.list.selected;
    case LB_SETCURSEL:
        // The cast turns 0xFFFF into -1, so the program can clear the selection this way; the
        // answer is then LB_ERR_RESULT.
        ListSetSelection(list.hwnd, static_cast<int16_t>(wParam));
        return list.list.selected < 0 ? LB_ERR_RESULT : list.list.selected;
    case LB_GETCOUNT:
        return Count(list);
    case LB_RESETCONTENT:
        ListReset(list.hwnd);
        return 0;
    default:
        return CommonListMessage(list, message, wParam, lParam);
    }
}

LRESULT ComboBoxProc(Window& combo, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDBLCLK: {
        HWND hwnd = combo.hwnd;
        SetFocus(hwnd);
        if (Window* self = FindWindow(hwnd); self != nullptr) {
            // A double click on a combo box only selects, as a single press does; no separate
            // double-click code is sent.
            UserSelect(*self, ItemAt(lParam));
        }
        return 0;
    }
    case CB_GETCURSEL:
        return combo.list.selected < 0 ? LB_ERR_RESULT : combo.list.selected;
    case CB_SETCURSEL:
        ListSetSelection(combo.hwnd, static_cast<int16_t>(wParam));
        return combo.list.selected < 0 ? LB_ERR_RESULT : combo.list.selected;
    case CB_GETCOUNT:
        return Count(combo);
    case CB_RESETCONTENT:
        ListReset(combo.hwnd);
        return 0;
    default:
        return CommonListMessage(combo, message, wParam, lParam);
    }
}

} // namespace host
