// The Windows 3.1 services this machine offers to the program: KERNEL, USER, GDI, COMMDLG and
// SHELL, with their Windows names, 16-bit types and constants. The program sees the machine only
// through this header, int21.h and program.h; everything behind them is host code.
#pragma once

#include <cstdint>

// ---- Types -------------------------------------------------------------------------------------

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using BOOL = int16_t;
using LONG = int32_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using LPSTR = char*;
using LPCSTR = const char*;

// Handles are 16-bit values as on Windows 3.1; 0 is no handle.
using HANDLE = uint16_t;
using HWND = uint16_t;
using HINSTANCE = uint16_t;
using HGLOBAL = uint16_t;
using HICON = uint16_t;
using HDC = uint16_t;
using HFILE = int16_t;

// Plain macros, as the Windows headers have them (and as other C headers expect them).
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
constexpr HFILE HFILE_ERROR = -1;

using FARPROC = void (*)();
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC16 = UINT (*)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCE(id)                                                                        \
    (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD>(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi)                                                                           \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(lo)) |                                 \
                       (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))

struct POINT {
    int16_t x, y;
};

struct RECT {
    int16_t left, top, right, bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

// ---- Resources: dialog templates and icons, carried by the program and found by name ----------

struct DLGITEMDEF {
    int16_t id;
    LPCSTR className; // "static", "edit", "button", "listbox" or "combobox"
    DWORD style;
    int16_t x, y, cx, cy; // dialog units
    LPCSTR text;          // bytes in the ANSI code page
};

struct DLGDEF {
    LPCSTR name;
    DWORD style;
    int16_t x, y, cx, cy;
    LPCSTR caption;
    LPCSTR faceName;
    WORD pointSize;
    const DLGITEMDEF* items;
    WORD itemCount;
};

struct ICONIMAGEDEF {
    WORD width, height; // 32 x 32 or 16 x 16
    const BYTE* pixels; // width * height palette indexes, 16 colours, row by row from the top
};

struct ICONDEF {
    WORD id;
    const ICONIMAGEDEF* images;
    WORD imageCount;
};

// All resources of one module, as the program hands them to its loader (program.h).
struct MODULERESOURCES {
    const DLGDEF* dialogs;
    WORD dialogCount;
    const ICONDEF* icons;
    WORD iconCount;
};

// ---- KERNEL ------------------------------------------------------------------------------------

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

// Allocates from the machine's global memory budget; 0 when the budget or the host is exhausted.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Locks a block and returns its address (stable for the block's life); null for a bad handle.
void* GlobalLock(HGLOBAL hMem);
// Drops one lock; TRUE while the block stays locked.
BOOL GlobalUnlock(HGLOBAL hMem);
// Frees a block; returns 0 on success, the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL hMem);
// The handle of the block containing the address; 0 when no block holds it.
HGLOBAL GlobalHandle(const void* address);

// The program file's full DOS path, NUL-terminated within size bytes; returns its length.
int16_t GetModuleFileName(HINSTANCE hInstance, LPSTR fileName, int16_t size);
// The environment block: NAME=value entries, each NUL-terminated, ended by an empty entry.
LPCSTR GetDOSEnvironment();
// "C:\WINDOWS"; returns the length, or the size needed when the buffer is too small.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
// "C:\WINDOWS\SYSTEM"; returns the length, or the size needed when the buffer is too small.
UINT GetSystemDirectory(LPSTR buffer, UINT size);

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_PARSE = 0x0100;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_SEARCH = 0x0400;
constexpr UINT OF_EXIST = 0x4000;

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[128];
};

// OF_DELETE removes the file (HFILE_ERROR when it cannot). OF_SEARCH looks in the current
// directory, the Windows directory, the system directory and the program's directory and puts the
// full path found into szPathName; HFILE_ERROR when nothing is found.
HFILE OpenFile(LPCSTR fileName, OFSTRUCT* reOpenBuff, UINT style);
// Closes a handle that OpenFile returned; HFILE_ERROR for a bad handle.
HFILE _lclose(HFILE hFile);

// The procedure itself: the machine needs no thunks.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC proc);

// String routines on NUL-terminated bytes; lstrcpyn copies at most count - 1 bytes and always
// terminates (count 0 writes nothing).
LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int16_t count);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
int16_t lstrlen(LPCSTR str);

// ---- USER --------------------------------------------------------------------------------------

// Message box styles and results.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;

constexpr int16_t IDOK = 1;
constexpr int16_t IDCANCEL = 2;
constexpr int16_t IDABORT = 3;
constexpr int16_t IDRETRY = 4;
constexpr int16_t IDIGNORE = 5;
constexpr int16_t IDYES = 6;
constexpr int16_t IDNO = 7;

// Modal box owned by hwndOwner (0: none); the owner is disabled while it is open. Returns the
// button pressed (IDOK, IDYES, ...).
int16_t MessageBox(HWND hwndOwner, LPCSTR text, LPCSTR caption, UINT style);

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Answers to WM_GETDLGCODE: which keys a control handles itself inside a dialog.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Control messages (Windows 3.1 values, relative to WM_USER).
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;

// Notification codes, in HIWORD(lParam) of WM_COMMAND on Windows 3.1.
constexpr UINT BN_CLICKED = 0;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT EN_CHANGE = 0x0300;

// Window and control styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD BS_TYPEMASK = 0x000F; // the button's type: the low four bits of its style
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;

// Virtual keys.
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;

// lParam bit of WM_SYSKEYDOWN and WM_SYSCHAR: the Alt key is down.
constexpr LPARAM KF_ALTDOWN_LPARAM = 0x20000000;

constexpr int16_t SM_CXSCREEN = 0;
constexpr int16_t SM_CYSCREEN = 1;
constexpr int16_t SM_CYCAPTION = 4;
constexpr int16_t SM_CXDLGFRAME = 7;
constexpr int16_t SM_CYDLGFRAME = 8;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int16_t SW_HIDE = 0;
constexpr int16_t SW_SHOWNORMAL = 1;
constexpr int16_t SW_SHOW = 5;

// Runs a modal dialog from the instance's template; returns the EndDialog result, or -1 when the
// template is missing or the dialog cannot be created.
int16_t DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND hwndParent, DLGPROC dialogFunc);
// Marks a modal dialog to end with the result once its procedure returns.
BOOL EndDialog(HWND hDlg, int16_t result);

// Calls the window's procedure at once and returns its result.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message; FALSE when the window does not exist.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the next message (input, posted, timer); FALSE only for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Looks for a message without waiting; TRUE when one was found (removed with PM_REMOVE).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Handles dialog keyboard navigation for hDlg (Tab, Shift+Tab, Enter, Escape, Alt+mnemonic) and
// delivers other messages of its windows; TRUE when the message was for the dialog.
BOOL IsDialogMessage(HWND hDlg, MSG* msg);
// The state of a key when the message being handled was input: bit 15 set while it is down
// (VK_SHIFT and VK_MENU are the ones the machine tracks).
int16_t GetKeyState(int16_t virtKey);
// Turns key messages that produce characters into WM_CHAR messages.
BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window.
LRESULT DispatchMessage(const MSG* msg);

// Arms a timer that posts WM_TIMER every elapse ms on the display's clock; returns the id or 0.
UINT SetTimer(HWND hwnd, UINT idEvent, UINT elapse, FARPROC timerFunc);
BOOL KillTimer(HWND hwnd, UINT idEvent);

HWND GetDlgItem(HWND hDlg, int16_t id);
int16_t GetDlgCtrlID(HWND hwnd);
void SetDlgItemText(HWND hDlg, int16_t id, LPCSTR text);
// Copies at most size - 1 bytes of the control's text and terminates it; returns the length.
int16_t GetDlgItemText(HWND hDlg, int16_t id, LPSTR text, int16_t size);
void SetWindowText(HWND hwnd, LPCSTR text);
int16_t GetWindowText(HWND hwnd, LPSTR text, int16_t size);
LRESULT SendDlgItemMessage(HWND hDlg, int16_t id, UINT message, WPARAM wParam, LPARAM lParam);
// Returns TRUE when the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// Returns the window that had the focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
int16_t GetSystemMetrics(int16_t index);
void GetWindowRect(HWND hwnd, RECT* rect);
void GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
BOOL IsIconic(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int16_t showCmd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR iconName);
BOOL DestroyIcon(HICON hIcon);
BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON hIcon);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
void EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Default handling for dialog messages that the dialog procedure did not take.
LRESULT DefDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Formats like the Windows routine: %s %c %d %i %u %x %X %ld %li %lu %lx %lX and %%, with
// flags '-' and '0' and a width; at most 1024 bytes including the terminator. Returns the length.
int16_t wsprintf(LPSTR buffer, LPCSTR format, ...);
// Byte-wise comparison of two strings as the ANSI collation of the machine orders them.
int16_t lstrcmp(LPCSTR a, LPCSTR b);
// The start of the character before current, double-byte characters counted whole.
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);
// Converts the string to upper case in place (ASCII letters only; double-byte characters kept).
LPSTR AnsiUpper(LPSTR str);

// ---- GDI ---------------------------------------------------------------------------------------

constexpr int16_t MM_TEXT = 1;
constexpr int16_t MM_LOMETRIC = 2;

// Sets the mapping mode of the device context; returns the previous one (0 for a bad context).
int16_t SetMapMode(HDC hdc, int16_t mode);
int16_t GetMapMode(HDC hdc);

// ---- COMMDLG -----------------------------------------------------------------------------------

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    UINT nFileOffset;
    UINT nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    HOOKPROC16 lpfnHook;
    LPCSTR lpTemplateName;
};

// Control ids of the common dialogs' templates, as Windows' dlgs.h names them: a custom template
// for GetOpenFileName uses these ids for the controls the dialog fills and reads.
constexpr int16_t psh15 = 1038; // Help
constexpr int16_t chx1 = 1040;  // Read only
constexpr int16_t stc1 = 1088;  // the current directory
constexpr int16_t stc2 = 1089;  // "List Files of Type:"
constexpr int16_t stc3 = 1090;  // "File Name:"
constexpr int16_t stc4 = 1091;  // "Drives:"
constexpr int16_t lst1 = 1120;  // the file list
constexpr int16_t lst2 = 1121;  // the directory list
constexpr int16_t cmb1 = 1136;  // the file types
constexpr int16_t cmb2 = 1137;  // the drive list
constexpr int16_t edt1 = 1152;  // the file name

// Structure size the program passes: the Windows 3.1 layout of the request.
constexpr DWORD OPENFILENAME_SIZE_WIN31 = 72;

// The file-open dialog. With OFN_ENABLETEMPLATE its window comes from the template of
// hInstance; with OFN_ENABLEHOOK every message is first passed to lpfnHook. Returns nonzero when
// the user accepted (or the dialog received WM_COMMAND IDABORT), 0 when cancelled or on failure.
BOOL GetOpenFileName(OPENFILENAME* ofn);
// Copies the last component of a path into title; 0 on success, a negative value for an invalid
// name, or the size needed when the buffer is too small.
int16_t GetFileTitle(LPCSTR file, LPSTR title, UINT size);

// ---- SHELL -------------------------------------------------------------------------------------

// Opens or runs a file with the given parameters (null: none) in the directory; a result above
// 32 means it was started.
HINSTANCE ShellExecute(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, int16_t showCmd);
