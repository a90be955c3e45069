// The window system's own state and the host-side calls that the dialog manager, the controls,
// the common dialog and the displays share. The program sees none of this; it uses win16.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fs/dos_names.h"
#include "gdi/device_contexts.h"
#include "user/display.h"
#include "win16.h"

namespace host {

// A host-side dialog procedure: the program's DLGPROC, or the common dialog's own one.
using DialogProc = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;

constexpr uint16_t EDIT_DEFAULT_LIMIT = 30000; // what a new edit control lets the user type
constexpr uint16_t EDIT_NO_LIMIT = 0xFFFF;     // EM_LIMITTEXT 0

struct EditState {
    uint16_t anchor = 0; // the fixed end of the selection
    uint16_t caret = 0;  // the moving end
    uint16_t limit = EDIT_DEFAULT_LIMIT;
    int pendingLead = -1; // a double-byte lead byte typed, waiting for its trail byte
};

struct ListState {
    std::vector<std::string> items;
    int16_t selected = -1;
};

struct Window;
// The procedure of a window class (the dialog's, or a control's); SendMessage calls it.
using WindowProc = LRESULT (*)(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

struct Window {
    HWND hwnd = 0;
    WindowKind kind = WindowKind::Static;
    WindowProc classProc = nullptr; // set by the dialog manager, which creates every window
    HWND parent = 0;                // controls: their dialog
    HWND owner = 0;                 // dialogs: the owner window (0: none)
    int16_t id = 0;
    DWORD style = 0;
    std::string text;
    RECT rect{}; // dialogs: on the screen; controls: relative to the dialog's client area
    bool enabled = true;
    bool visible = false;
    bool iconic = false;
    bool needsPaint = false;
    bool needsErase = false;

    // Dialogs.
    std::string templateName;
    DialogProc proc;
    std::vector<HWND> children; // template order
    // The first child of each id, as GetDlgItem finds it; filled with children, which keep
    // their ids and go only with the dialog.
    std::unordered_map<int16_t, HWND> childById;
    int16_t defId = IDOK;
    bool shown = false; // initialised and visible: changes are reported to the display
    bool ended = false;
    int16_t result = 0;
    std::optional<MessageBoxView> box; // a message box: what it was made from

    // Controls.
    EditState edit;
    ListState list;
    bool checked = false;
    bool spacePressed = false;
};

// Creates an empty window of the kind with its class's procedure (a dialog goes on top of the
// dialog stack; null when no handle is left) and removes one with its controls.
Window* CreateWindowEntry(WindowKind kind, WindowProc classProc);
void DestroyWindowEntry(HWND hwnd);
// Drops the timers of a window that goes away.
void RemoveTimersOf(HWND hwnd);
// The window behind a handle; null when there is none.
Window* FindWindow(HWND hwnd);
// The dialog a window belongs to (itself for a dialog); null when none.
Window* DialogOf(HWND hwnd);
// The open dialogs from the first to the topmost.
const std::vector<HWND>& DialogStack();
HWND TopDialog();
// A window and all its ancestors are enabled (input reaches it).
bool AcceptsInput(HWND hwnd);

// The display everything is shown on, as InstallDisplay set it (user/display.h); ending the
// process with an internal error when none was installed.
Display& CurrentDisplay();

// Looks up a dialog template of the instance; null when it has none of that name (or id).
const DLGDEF* FindDialogTemplate(HINSTANCE instance, LPCSTR name);
// Every dialog template of the registered modules, module by module in template order.
std::vector<const DLGDEF*> RegisteredDialogTemplates();
// Creates the dialog, runs WM_INITDIALOG and its modal loop, destroys it and returns the
// EndDialog result (-1: it could not be made or shown). The owner is disabled meanwhile.
int16_t RunModalDialog(const DLGDEF& dialogTemplate, HWND owner, DialogProc proc, LPARAM init);
// Its two halves, for a dialog that is adjusted in between (a message box): the windows from the
// template, hidden (0 when no handle is left), and, once the display has accepted the dialog,
// everything from WM_INITDIALOG to its end.
HWND CreateDialogWindows(const DLGDEF& dialogTemplate, HWND owner, DialogProc proc);
int16_t RunCreatedDialog(HWND hwnd, HWND owner, LPARAM init);

// Sets a window's text as WM_SETTEXT does (edit controls apply ES_UPPERCASE) and reports it.
void SetText(HWND hwnd, const std::string& text);
// Stores a text as typed (the control has already applied its rules) and reports it.
void ChangeTextKeepingCaret(HWND hwnd, const std::string& text);
// The dialog's own part of its view (identity, caption, geometry, state), without its controls.
DialogView DialogFrameView(const Window& dialog);
// The same, written over every field of *out but its controls (its strings keep their storage).
void FillDialogFrameView(const Window& dialog, DialogView* out);
// One control's part of a dialog's view.
ControlView ControlViewOf(const Window& control);
// The same, written over every field of *out.
void FillControlView(const Window& control, ControlView* out);
// Reports a change of anything but text to the display when the window's dialog is shown.
void NotifyChanged(HWND hwnd);
// Moves the default-button look to the focused push button, else to the dialog's default id.
void CheckDefaultButton(Window& dialog, HWND focus);
bool IsDialogChild(HWND child, HWND dialog);
// Gives the focus as the dialog manager does: an edit control gets all its text selected.
void DialogSetFocus(HWND hwnd);

// List and combo boxes (both keep their items in Window::list).
int16_t ListAddString(HWND hwnd, const std::string& item);
void ListReset(HWND hwnd);
void ListSetSelection(HWND hwnd, int16_t index);
std::optional<std::string> ListSelectedText(HWND hwnd);

// The window procedures of the built-in classes.
LRESULT DialogWindowProc(Window& dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(Window& control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(Window& control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(Window& control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(Window& control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(Window& control, UINT message, WPARAM wParam, LPARAM lParam);

// Sends WM_COMMAND with a notification from a control to its dialog.
void NotifyParent(const Window& control, UINT code);

// The mnemonic letter of a label, upper case; 0 when it has none.
char MnemonicOf(const std::string& text, bool noPrefix);

// True for a push button (plain or default).
bool IsPushButton(const Window& window);

} // namespace host
