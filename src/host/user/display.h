// The interface between the window system and a display. The window system owns every window
// and its state; a display shows that state to the user and hands back the user's input, which
// the window system turns into its own messages. A display never changes a window directly.
//
// Reading: the views below are snapshots taken through ShownDialogs() / ViewDialog(); a display
// may take them at any time, typically when it is told that something changed. Texts are bytes
// in the machine's ANSI code page (convert with host::AnsiToUtf8 for the user); they keep their
// mnemonic marks ('&' and the 0x1E letter 0x1F groups), which LabelForDisplay() resolves.
//
// Coordinates are pixels on a 640 x 480 screen; dialog units map to pixels with the System
// font's base units (8 x 16 pixels per character cell, so x * 2 and y * 2). A dialog's window
// rectangle is its client area plus a frame of DIALOG_FRAME_X / DIALOG_FRAME_Y on each side and
// a caption bar of CAPTION_HEIGHT above the client area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win16.h"

namespace host {

constexpr int16_t SCREEN_WIDTH = 640;
constexpr int16_t SCREEN_HEIGHT = 480;
constexpr int16_t CELL_WIDTH = 8;   // pixels per character cell
constexpr int16_t CELL_HEIGHT = 16; // also the height of one list item
constexpr int16_t CAPTION_HEIGHT = 16;
constexpr int16_t DIALOG_FRAME_X = 8;
constexpr int16_t DIALOG_FRAME_Y = 8;

enum class WindowKind : uint8_t { Dialog, Static, Edit, Button, ListBox, ComboBox };

struct ControlView {
    HWND hwnd = 0;
    int16_t id = 0;
    WindowKind kind = WindowKind::Static;
    DWORD style = 0;      // the full style: WS_*, and SS_*, ES_*, BS_*, LBS_* or CBS_* bits
    std::string text;     // window text; for a combo box the selected item
    RECT rect{};          // relative to the dialog's client area
    bool enabled = false; // the control itself (a disabled dialog disables all its controls)
    bool visible = false;
    bool focused = false;
    bool isDefault = false; // a push button drawn as the default button
    bool checked = false;   // check boxes
    // List and combo boxes: the items in their order (sorted when the style says so) and the
    // selected index, -1 for none.
    std::vector<std::string> items;
    int16_t selected = -1;
    // Edit controls: the selection runs from selStart to selEnd (byte offsets, selStart <=
    // selEnd); the caret stands at caret, which is one of the two ends.
    uint16_t selStart = 0;
    uint16_t selEnd = 0;
    uint16_t caret = 0;
    uint16_t limit = 0; // the most bytes the user may type
};

// What a message box is, as MessageBox was asked for it. A dialog that is a message box carries
// this in its view; displays draw it from here in their own box layout.
struct MessageBoxView {
    HWND owner = 0;
    std::optional<std::string> ownerTemplate; // template of the owning dialog; none: no owner
    UINT style = 0;                           // MB_* bits as the program passed them
    std::string caption;
    std::string text;
    std::vector<int16_t> buttons; // IDOK, IDCANCEL, IDYES, IDNO, ... in their order on the box
    int16_t defaultButton = IDOK; // the button that has the focus when the box opens
    // What the host knows of the failure behind an error box (UTF-8): the last DOS call, when it
    // failed just before the box ("cannot create D:\OUT\A.TXT (out/OUT/A.TXT): ..."); none else.
    std::optional<std::string> cause;
    bool hostQuestion = false; // the host's own question (AskHostQuestion), not the program's
};

// The template name a message box's dialog goes by.
constexpr const char* MESSAGE_BOX_TEMPLATE = "MessageBox";

struct DialogView {
    HWND hwnd = 0;
    std::string templateName; // "SfxDialog", "GetDirDialog", ...
    std::string caption;
    RECT rect{};          // the window on the screen, frame and caption included
    RECT client{};        // the client area on the screen
    bool enabled = false; // false while a message box it owns (or a dialog above it) is open
    bool iconic = false;  // minimised: only its icon shows
    std::vector<ControlView> controls; // template order, which is also the tab order
    // A message box: what it was made from (its controls are the icon, the text and the
    // buttons, in that order); none for every other dialog.
    std::optional<MessageBoxView> box;
};

// The command after extraction as ShellExecute received it, before anything is started.
struct RunRequest {
    std::string file;                  // the program or document word, ANSI
    std::optional<std::string> params; // none: the program passed a null pointer
    std::string dir;                   // the working directory, ANSI DOS path
    std::string hostPath;              // what the file resolved to on the host; empty: nothing
    bool executable = false;           // a host executable (else a document for xdg-open)
    // Filled by ShellExecute for the report: why it could not start (empty: it started or was
    // declined), and where a started program's output goes (" (its output: PATH)" or empty).
    std::string failure;
    std::string outputNote;
};

struct TextExtent {
    int16_t width = 0;
    int16_t height = 0;
};

enum class InputKind : uint8_t {
    Text,        // text: one WM_CHAR per byte to the focused control
    Key,         // key (+ shift, alt): WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN with alt
    Click,       // target: a mouse click on the window (ignored when it or its dialog is
                 // disabled); item >= 0 clicks that item of a list or combo box
    DoubleClick, // target and item: a double click on an item of a list or combo box
    SysCommand,  // target (a dialog) and command: SC_CLOSE, SC_MINIMIZE or SC_RESTORE
};

struct InputEvent {
    InputKind kind = InputKind::Text;
    std::string text;
    WPARAM key = 0; // a VK_* code; for Alt+letter the upper-case letter
    bool shift = false;
    bool alt = false;
    HWND target = 0;
    int16_t item = -1;
    WPARAM command = 0;
};

// What the program is doing when it asks for input.
struct InputWait {
    bool wait = false; // GetMessage (a message loop that blocks) rather than PeekMessage
    // When the next armed timer falls due on the display's clock; none: no timer is armed.
    std::optional<uint32_t> timerDue;
    HWND activeDialog = 0; // the topmost open dialog (0: none)
};

class Display {
  public:
    virtual ~Display() = default;

    // The clock timers run on, in milliseconds.
    virtual uint32_t Now() = 0;
    // The user's next input. With wait false the display answers at once (none: no input is
    // waiting). With wait true it blocks until there is input or, when a timer is armed, until
    // its clock has reached timerDue; it then returns none and the timer fires.
    virtual std::optional<InputEvent> NextInput(const InputWait& wait) = 0;
    // Whether the command after extraction may be started. A display with a person in front of
    // it asks them, through AskHostQuestion; the others decide by their options.
    virtual bool ConsentToRun(const RunRequest& request) = 0;
    // The size in pixels of a text drawn in the display's font ('\n' breaks lines), wrapped at
    // blanks to wrapWidth pixels (0: no wrapping): the width of its widest line and the height
    // of all lines. Message boxes are sized by it. By default: one character cell a byte.
    virtual TextExtent MeasureText(const std::string& ansi, int16_t wrapWidth);

    // Whether a dialog can be shown, asked when its windows exist and before WM_INITDIALOG (the
    // view has the template's position and texts). false, with why (UTF-8, one line), refuses
    // it: the dialog is destroyed unseen and DialogBox fails with -1.
    virtual bool PrepareDialog(const DialogView& dialog, std::string* why) {
        (void)dialog, (void)why;
        return true;
    }

    // Notifications. DialogShown comes once a dialog has been initialised and is visible.
    virtual void DialogShown(const DialogView& dialog) { (void)dialog; }
    // Every text set on a visible control of a shown dialog, or on its caption (id 0), changed
    // or not (typing into an edit control sets its text too). The view holds the dialog's own
    // fields and, in its controls, only the control whose text was set (none for the caption):
    // texts are set per member while extracting. A display that needs the others takes
    // ViewDialog(dialog.hwnd).
    virtual void TextSet(const DialogView& dialog, int16_t id, const std::string& text,
                         bool changed) {
        (void)dialog, (void)id, (void)text, (void)changed;
    }
    // Anything else about a shown dialog that looks different now: enabled state, focus,
    // selection, caret, list contents, style, position, minimised state.
    virtual void DialogChanged(HWND dialog) { (void)dialog; }
    // The dialog is gone. A message box that PrepareDialog refused ends too, with 0, so that
    // whoever tells of boxes tells of that one.
    virtual void DialogEnded(const std::string& templateName, HWND dialog, int16_t result) {
        (void)templateName, (void)dialog, (void)result;
    }
    // DrawIcon on a dialog's device context, with the context's mapping mode at that moment.
    virtual void IconDrawn(HWND window, HICON icon, int16_t x, int16_t y, int16_t mapMode) {
        (void)window, (void)icon, (void)x, (void)y, (void)mapMode;
    }
    // What ShellExecute did with the request.
    virtual void RunReported(const RunRequest& request, bool started) {
        (void)request, (void)started;
    }
    // The task ends with this exit code (on every path).
    virtual void TaskEnded(int code) { (void)code; }
};

// A button style that makes a push button, plain or default (the window system and every
// display tell push buttons from check boxes by this).
inline bool IsPushButtonStyle(DWORD style) {
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The index of the item of a list or combo box equal to text (exactly, else ignoring ASCII case
// when that is unique); -1 when there is none, or no such control.
int16_t ListFind(HWND hwnd, const std::string& text);

// The host's own Yes/No question (ANSI caption and text, lines separated by '\n') as a message
// box over the topmost dialog, run like the program's boxes, with No as its default: IDYES or
// IDNO (IDNO also when it cannot be shown).
int16_t AskHostQuestion(const std::string& caption, const std::string& text);

// A message box button's text, "&" before its mnemonic: every first letter presses its button.
const char* BoxButtonText(int16_t id);
// Whether the button shows that mnemonic: OK and Cancel, which Enter and Escape answer, show none.
bool BoxButtonShowsMnemonic(int16_t id);

// The message box a wait is for: the active dialog when the loop blocks and that dialog is a
// message box; none else. A display without a person answers it with ClickButton.
std::optional<DialogView> WaitingBox(const InputWait& wait);
// A click on the button id of a dialog.
InputEvent ClickButton(HWND dialog, int16_t id);

// Hands the display to the window system for the rest of the run; it also hears of the task's
// end (TaskEnded) on every path.
void InstallDisplay(std::unique_ptr<Display> display);

// The open dialogs, bottom (the first opened) to top; hidden ones (still being initialised)
// are left out.
std::vector<DialogView> ShownDialogs();
// A dialog for every template of the registered modules, as DialogBox would make it without an
// owner but not yet made (name, caption and window rectangle, no controls): what a display can
// know of the dialogs a run may show before any is shown.
std::vector<DialogView> RegisteredDialogViews();
// One dialog (shown or not); none when hwnd is no dialog.
std::optional<DialogView> ViewDialog(HWND dialog);
// The control of the topmost shown dialog at a screen position, or that dialog itself when the
// point is inside it but on no visible control; 0 when the point is outside it.
HWND WindowAtPoint(int16_t x, int16_t y);
// An icon resource of any registered module by its id (a window's own icon); null: none.
const ICONDEF* FindIconResource(WORD id);

// A label as the user sees it: the mnemonic marks removed ('&&' becomes '&'; '&X' and the
// group 0x1E X 0x1F leave X), and the byte offset of the mnemonic letter in the result (-1:
// none). noPrefix (SS_NOPREFIX) keeps '&' as written.
struct DisplayLabel {
    std::string text;
    int mnemonic = -1;
};
DisplayLabel LabelForDisplay(const std::string& text, bool noPrefix);

} // namespace host
