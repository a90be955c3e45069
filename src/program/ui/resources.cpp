// The program's resources: the dialog templates SfxDialog and GetDirDialog and the icon
// IDI_SFX. Japanese texts are Shift-JIS bytes; each carries its mnemonic as "(", 0x1E, the
// Latin letter, 0x1F, a half-width kana, ")".
#include "base/controls.h"
#include "program.h"

#include <array>

namespace {

constexpr DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD HIDDEN = WS_CHILD | WS_DISABLED; // hidden and disabled, left of the client area

// "解凍先ﾃﾞｨﾚｸﾄﾘ(D):" with the mnemonic group for D and the kana "ﾃ".
constexpr char DIR_LABEL_TEXT[] = "\x89\xF0\x93\x80\x90\xE6\xC3\xDE\xA8\xDA\xB8\xC4\xD8"
                                  "(\x1E"
                                  "D\x1F\xC3):";
// "ﾍﾙﾌﾟ(H)" with the kana "ﾍ".
constexpr char HELP_TEXT[] = "\xCD\xD9\xCC\xDF(\x1E"
                             "H\x1F\xCD)";
// "ファイル名(N):" with the kana "ﾌ".
constexpr char FILE_NAME_TEXT[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC(\x1E"
                                  "N\x1F\xCC):";
// "ファイルの種類(T):" with the kana "ｼ".
constexpr char FILE_TYPE_TEXT[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x8E\xED\x97\xDE(\x1E"
                                  "T\x1F\xBC):";
// "上書き禁止(R)" with the kana "ｺ".
constexpr char READ_ONLY_TEXT[] = "\x8F\xE3\x8F\x91\x82\xAB\x8B\xD6\x8E\x7E(\x1E"
                                  "R\x1F\xBA)";

constexpr DLGITEMDEF SFX_DIALOG_ITEMS[] = {
    {IDC_DIR_LABEL, "static", CHILD | SS_LEFT | WS_GROUP, 10, 7, 157, 8, DIR_LABEL_TEXT},
    {IDC_DEST_DIR, "edit",
     CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_OEMCONVERT | ES_UPPERCASE, 10, 18, 135,
     12, ""},
    {IDC_BROWSE, "button", CHILD | BS_PUSHBUTTON | WS_TABSTOP, 148, 17, 40, 14, "  &Browse... "},
    {IDC_MEMBER_NAME, "static", CHILD | SS_LEFTNOWORDWRAP | WS_GROUP, 12, 36, 130, 8, ""},
    {IDC_PERCENT, "static", CHILD | SS_LEFTNOWORDWRAP | WS_GROUP, 146, 36, 45, 8, ""},
    {IDOK, "button", CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 52, 40, 14, "OK"},
    {IDCANCEL, "button", CHILD | BS_PUSHBUTTON | WS_TABSTOP, 110, 52, 40, 14, "Close"},
};

constexpr DWORD LIST_STYLE = LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                             LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER;

constexpr DLGITEMDEF GET_DIR_DIALOG_ITEMS[] = {
    {-1, "static", CHILD | SS_LEFT | WS_GROUP, 10, 11, 92, 9, "&Directries:       "},
    {IDC_BROWSER_CURDIR, "static", CHILD | SS_NOPREFIX | WS_GROUP, 10, 22, 92, 9, ""},
    {IDC_BROWSER_DIRS, "listbox", CHILD | LIST_STYLE | WS_TABSTOP, 10, 34, 92, 68, ""},
    {stc4, "static", CHILD | SS_LEFT | WS_GROUP, 10, 106, 92, 9, "Dri&ves:       "},
    {IDC_BROWSER_DRIVES, "combobox",
     CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL | CBS_SORT | CBS_HASSTRINGS |
         WS_VSCROLL | WS_BORDER | WS_TABSTOP,
     10, 116, 92, 68, ""},
    {IDOK, "button", CHILD | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 115, 12, 50, 14, "OK"},
    {IDCANCEL, "button", CHILD | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 115, 30, 50, 14, "Close"},
    {psh15, "button", CHILD | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 115, 55, 50, 14, HELP_TEXT},
    {stc3, "static", HIDDEN | SS_LEFT | WS_GROUP, -269, 8, 76, 9, FILE_NAME_TEXT},
    {edt1, "edit", HIDDEN | ES_AUTOHSCROLL | ES_OEMCONVERT | WS_BORDER | WS_TABSTOP, -271, 20, 90,
     12, ""},
    {lst1, "listbox", HIDDEN | LIST_STYLE, -269, 37, 90, 68, ""},
    {stc2, "static", HIDDEN | SS_LEFT | WS_GROUP, -269, 109, 90, 9, FILE_TYPE_TEXT},
    {cmb1, "combobox", HIDDEN | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_VSCROLL | WS_BORDER, -268,
     121, 90, 36, ""},
    {chx1, "button", HIDDEN | BS_AUTOCHECKBOX | WS_GROUP, -263, 139, 63, 12, READ_ONLY_TEXT},
};

constexpr DLGDEF DIALOGS[] = {
    {MAIN_DIALOG_TEMPLATE, DIALOG_STYLE, 32, 32, 195, 73, "", "System", 8, SFX_DIALOG_ITEMS,
     static_cast<WORD>(std::size(SFX_DIALOG_ITEMS))},
    {"GetDirDialog", DIALOG_STYLE, 24, 24, 175, 140, "", "System", 8, GET_DIR_DIALOG_ITEMS,
     static_cast<WORD>(std::size(GET_DIR_DIALOG_ITEMS))},
};

// The icon: a box (yellow, black outline) with a red arrow pointing into it, in the 16 colours
// of the standard VGA palette, drawn at both sizes from the same shape.
template <int N>
constexpr std::array<BYTE, N * N> DrawIcon() {
    constexpr BYTE TRANSPARENT = 0; // black stands for the background
    constexpr BYTE OUTLINE = 8;     // dark grey
    constexpr BYTE BOX = 14;        // yellow
    constexpr BYTE ARROW = 12;      // red
    std::array<BYTE, N * N> pixels{};
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            BYTE colour = TRANSPARENT;
            bool inBox = y >= N / 2 && y < N - 1 && x >= 1 && x < N - 1;
            bool boxEdge = inBox && (y == N / 2 || y == N - 2 || x == 1 || x == N - 2);
            int mid = N / 2;
            int stemHalf = N / 16;
            bool stem = y < N / 2 && x >= mid - stemHalf - 1 && x <= mid + stemHalf;
            int headRow = y - (N / 2 - N / 4);
            bool head = headRow >= 0 && y < N * 3 / 4 && x >= mid - (N / 4 - headRow) - 1 &&
                        x <= mid + (N / 4 - headRow);
            if (boxEdge) {
                colour = OUTLINE;
            } else if (stem || head) {
                colour = ARROW;
            } else if (inBox) {
                colour = BOX;
            }
            pixels[static_cast<size_t>(y * N + x)] = colour;
        }
    }
    return pixels;
}

constexpr auto ICON_32 = DrawIcon<32>();
constexpr auto ICON_16 = DrawIcon<16>();

constexpr ICONIMAGEDEF ICON_IMAGES[] = {{32, 32, ICON_32.data()}, {16, 16, ICON_16.data()}};
constexpr ICONDEF ICONS[] = {{IDI_SFX, ICON_IMAGES, 2}};

} // namespace

const MODULERESOURCES ProgramResources = {DIALOGS, static_cast<WORD>(std::size(DIALOGS)), ICONS,
                                          static_cast<WORD>(std::size(ICONS))};
