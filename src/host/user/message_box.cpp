// Message boxes are dialogs: MessageBox builds one from an internal template (the icon, the
// text, the buttons of MB_TYPEMASK with the default of MB_DEFMASK), sizes it by the display's
// measure of its text and runs it with the ordinary modal loop, so that its keys (Tab, the
// arrows, Enter, Escape, the buttons' letters) are the dialog manager's.
#include "user/box_cause.h"
#include "user/window_system.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/host_notes.h"

namespace host {
namespace {

// The layout of Windows' own boxes, in pixels: margins around the icon and the text and
// between the text and the buttons, buttons of 40 x 14 dialog units, longer lines wrapped.
constexpr int16_t MARGIN = 16;
constexpr int16_t BUTTON_WIDTH = 80;
constexpr int16_t BUTTON_HEIGHT = 28;
constexpr int16_t BUTTON_GAP = 16;
constexpr int16_t ICON_SIZE = 32;
constexpr int16_t MAX_TEXT_WIDTH = 400;
constexpr DWORD SS_ICON = 0x0003;
constexpr int16_t STATIC_ID = -1;

std::vector<int16_t> ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

bool HasIcon(UINT style) {
    UINT icon = style & MB_ICONMASK;
    return icon == MB_ICONHAND || icon == MB_ICONQUESTION || icon == MB_ICONEXCLAMATION ||
           icon == MB_ICONASTERISK;
}

bool Has(const std::vector<int16_t>& buttons, int16_t id) {
    return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
}

// What Escape and Close answer: Cancel, else No, else a lone button; none for Abort, Retry,
// Ignore.
std::optional<int16_t> EscapeAnswer(const std::vector<int16_t>& buttons) {
    if (Has(buttons, IDCANCEL)) {
        return IDCANCEL;
    }
    if (Has(buttons, IDNO)) {
        return IDNO;
    }
    if (buttons.size() == 1) {
        return buttons.front();
    }
    return std::nullopt;
}

RECT Rect(int x, int y, int width, int height) {
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
            static_cast<int16_t>(y + height)};
}

// Where the parts of a box go: the client area's size and the controls in it, in pixels.
struct BoxGeometry {
    int width = 0;
    int height = 0;
    RECT icon{};
    RECT text{};
    std::vector<RECT> buttons;
};

BoxGeometry LayOut(const MessageBoxView& box) {
    Display& display = CurrentDisplay();
    TextExtent text = display.MeasureText(box.text, MAX_TEXT_WIDTH);
    int textWidth = text.width + 1; // room for the last column of the last glyph
    bool icon = HasIcon(box.style);
    int iconSpace = icon ? ICON_SIZE + MARGIN : 0;
    int count = static_cast<int>(box.buttons.size());
    int buttonsWidth = count * BUTTON_WIDTH + std::max(0, count - 1) * BUTTON_GAP;
    int captionWidth = display.MeasureText(box.caption, 0).width + 2 * CAPTION_HEIGHT;
    BoxGeometry geometry;
    geometry.width = std::max(
        {MARGIN + iconSpace + textWidth + MARGIN, buttonsWidth + 2 * MARGIN, captionWidth});
    int body = std::max<int>(text.height, icon ? ICON_SIZE : 0);
    geometry.height = MARGIN + body + MARGIN + BUTTON_HEIGHT + MARGIN / 2;
    geometry.icon = Rect(MARGIN, MARGIN, icon ? ICON_SIZE : 0, icon ? ICON_SIZE : 0);
    geometry.text =
        Rect(MARGIN + iconSpace, MARGIN + (body - text.height) / 2, textWidth, text.height);
    int x = (geometry.width - buttonsWidth) / 2;
    int y = MARGIN + body + MARGIN;
    for (int i = 0; i < count; ++i) {
        geometry.buttons.push_back(
            Rect(x + i * (BUTTON_WIDTH + BUTTON_GAP), y, BUTTON_WIDTH, BUTTON_HEIGHT));
    }
    return geometry;
}

// The template: the icon, the text (no mnemonics in it) and the buttons, one group of tab
// stops with the default one marked. Its places are given in pixels afterwards.
struct BoxTemplate {
    DLGDEF dialog{};
    std::vector<DLGITEMDEF> items;
};

BoxTemplate TemplateOf(const MessageBoxView& box) {
    BoxTemplate made;
    if (HasIcon(box.style)) {
        made.items.push_back(
            {STATIC_ID, "static", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0, ""});
    }
    made.items.push_back({STATIC_ID, "static", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0,
                          0, 0, box.text.c_str()});
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        int16_t id = box.buttons[i];
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                      (id == box.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        made.items.push_back({id, "button", style, 0, 0, 0, 0, BoxButtonText(id)});
    }
    made.dialog.name = MESSAGE_BOX_TEMPLATE;
    made.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    made.dialog.caption = box.caption.c_str();
    made.dialog.items = made.items.data();
    made.dialog.itemCount = static_cast<WORD>(made.items.size());
    return made;
}

// Centred on the screen, as Windows places its boxes.
void Place(Window& dialog, const BoxGeometry& geometry) {
    int width = geometry.width + 2 * DIALOG_FRAME_X;
    int height = geometry.height + 2 * DIALOG_FRAME_Y + CAPTION_HEIGHT;
    dialog.rect = Rect(std::max(0, (SCREEN_WIDTH - width) / 2),
                       std::max(0, (SCREEN_HEIGHT - height) / 2), width, height);
    size_t next = 0;
    std::vector<RECT> places;
    if (HasIcon(dialog.box->style)) {
        places.push_back(geometry.icon);
    }
    places.push_back(geometry.text);
    places.insert(places.end(), geometry.buttons.begin(), geometry.buttons.end());
    for (HWND child : dialog.children) {
        FindWindow(child)->rect = places[next++];
    }
}

BOOL BoxProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    Window* dialog = FindWindow(hDlg);
    if (dialog == nullptr || !dialog->box) {
        return FALSE; // still being made
    }
    const MessageBoxView box = *dialog->box;
    switch (message) {
    case WM_INITDIALOG:
        DialogSetFocus(GetDlgItem(hDlg, box.defaultButton));
        return FALSE;
    case WM_COMMAND: {
        int16_t id = static_cast<int16_t>(wParam);
        if (Has(box.buttons, id)) {
            EndDialog(hDlg, id);
        } else if (std::optional<int16_t> escape = EscapeAnswer(box.buttons);
                   id == IDCANCEL && escape) {
            EndDialog(hDlg, *escape);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

std::string OneLine(const std::string& ansi) {
    std::string text = AnsiToUtf8(ansi);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The box as a modal dialog over its owner's dialog, which it disables meanwhile; 0 when it
// cannot be shown (its words are noted, so that they are not lost).
int16_t RunBox(MessageBoxView box) {
    Window* ownerDialog = DialogOf(box.owner);
    HWND disabled = ownerDialog != nullptr ? ownerDialog->hwnd : 0;
    BoxTemplate made = TemplateOf(box);
    HWND hwnd = CreateDialogWindows(made.dialog, disabled, BoxProc);
    if (hwnd == 0) {
        return 0;
    }
    Window& dialog = *FindWindow(hwnd);
    dialog.box = box;
    Place(dialog, LayOut(box));
    std::string why;
    if (!CurrentDisplay().PrepareDialog(*ViewDialog(hwnd), &why)) {
        Note("window", "cannot show the message box '" + OneLine(box.caption) + "': " + why +
                           "; it said: " + OneLine(box.text));
        DestroyWindowEntry(hwnd);
        CurrentDisplay().DialogEnded(MESSAGE_BOX_TEMPLATE, hwnd, 0);
        return 0;
    }
    int16_t answer = RunCreatedDialog(hwnd, disabled, 0);
    return Has(box.buttons, answer) ? answer : box.defaultButton;
}

MessageBoxView ViewOf(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    MessageBoxView box;
    box.owner = owner;
    if (Window* dialog = DialogOf(owner); dialog != nullptr) {
        box.ownerTemplate = dialog->templateName;
    }
    box.style = style;
    box.caption = caption;
    box.text = text;
    box.buttons = ButtonsOf(style);
    size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    box.defaultButton = box.buttons[defaultIndex < box.buttons.size() ? defaultIndex : 0];
    return box;
}

} // namespace

std::optional<DialogView> WaitingBox(const InputWait& wait) {
    if (!wait.wait) {
        return std::nullopt;
    }
    std::optional<DialogView> dialog = ViewDialog(wait.activeDialog);
    return dialog && dialog->box ? dialog : std::nullopt;
}

InputEvent ClickButton(HWND dialog, int16_t id) {
    InputEvent click;
    click.kind = InputKind::Click;
    click.target = GetDlgItem(dialog, id);
    return click;
}

const char* BoxButtonText(int16_t id) {
    switch (id) {
    case IDOK:
        return "&OK";
    case IDCANCEL:
        return "&Cancel";
    case IDABORT:
        return "&Abort";
    case IDRETRY:
        return "&Retry";
    case IDIGNORE:
        return "&Ignore";
    case IDYES:
        return "&Yes";
    case IDNO:
        return "&No";
    default:
        return "?";
    }
}

bool BoxButtonShowsMnemonic(int16_t id) {
    return id != IDOK && id != IDCANCEL;
}

int16_t AskHostQuestion(const std::string& caption, const std::string& text) {
    MessageBoxView box =
        ViewOf(TopDialog(), text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    box.hostQuestion = true;
    return RunBox(std::move(box)) == IDYES ? IDYES : IDNO;
}

} // namespace host

// A null caption is "Error", as on Windows; the answer is one of the box's buttons, or 0 when the
// display cannot show the box.
int16_t MessageBox(HWND hwndOwner, LPCSTR text, LPCSTR caption, UINT style) {
    host::MessageBoxView box = host::ViewOf(hwndOwner, text != nullptr ? text : "",
                                            caption != nullptr ? caption : "Error", style);
    box.cause = host::CauseForErrorBox(box);
    return host::RunBox(std::move(box));
}
