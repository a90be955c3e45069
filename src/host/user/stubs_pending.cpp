// Placeholders until the real services land; each is replaced by its implementation.

#include "host/win16.h"

#include <cstdlib>

// Every function here ignores its arguments and has no side effects; those with a result return
// its zero value, which callers read as 0, FALSE or a null handle. Output buffers and structures
// are left as the caller had them. A program may hold just one definition of each signature, so a
// body here cannot be linked beside another one.
void RegisterModuleResources(HINSTANCE, const MODULERESOURCES*) {}
int16_t MessageBox(HWND, LPCSTR, LPCSTR, UINT) { return {}; }
int16_t DialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC) { return {}; }
BOOL EndDialog(HWND, int16_t) { return {}; }
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM) { return {}; }
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM) { return {}; }
// Zero is what GetMessage returns for WM_QUIT, so a usual message loop ends at once, with the MSG
// unfilled.
BOOL GetMessage(MSG*, HWND, UINT, UINT) { return {}; }
BOOL PeekMessage(MSG*, HWND, UINT, UINT, UINT) { return {}; }
BOOL IsDialogMessage(HWND, MSG*) { return {}; }
BOOL TranslateMessage(const MSG*) { return {}; }
LRESULT DispatchMessage(const MSG*) { return {}; }
// Zero tells the caller that no timer was created.
UINT SetTimer(HWND, UINT, UINT, FARPROC) { return {}; }
BOOL KillTimer(HWND, UINT) { return {}; }
HWND GetDlgItem(HWND, int16_t) { return {}; }
int16_t GetDlgCtrlID(HWND) { return {}; }
void SetDlgItemText(HWND, int16_t, LPCSTR) {}
// Not even a terminator is written, so the buffer holds text only if the caller put it there.
int16_t GetDlgItemText(HWND, int16_t, LPSTR, int16_t) { return {}; }
void SetWindowText(HWND, LPCSTR) {}
int16_t GetWindowText(HWND, LPSTR, int16_t) { return {}; }
LRESULT SendDlgItemMessage(HWND, int16_t, UINT, WPARAM, LPARAM) { return {}; }
BOOL EnableWindow(HWND, BOOL) { return {}; }
BOOL IsWindowEnabled(HWND) { return {}; }
BOOL IsWindowVisible(HWND) { return {}; }
BOOL IsWindow(HWND) { return {}; }
HWND SetFocus(HWND) { return {}; }
HWND GetFocus() { return {}; }
int16_t GetSystemMetrics(int16_t) { return {}; }
// The rectangle keeps its earlier contents, so callers need to initialise it before using the
// coordinates.
void GetWindowRect(HWND, RECT*) {}
void GetClientRect(HWND, RECT*) {}
BOOL MoveWindow(HWND, int16_t, int16_t, int16_t, int16_t, BOOL) { return {}; }
BOOL IsIconic(HWND) { return {}; }
BOOL ShowWindow(HWND, int16_t) { return {}; }
BOOL InvalidateRect(HWND, const RECT*, BOOL) { return {}; }
HICON LoadIcon(HINSTANCE, LPCSTR) { return {}; }
BOOL DestroyIcon(HICON) { return {}; }
BOOL DrawIcon(HDC, int16_t, int16_t, HICON) { return {}; }
HDC BeginPaint(HWND, PAINTSTRUCT*) { return {}; }
void EndPaint(HWND, const PAINTSTRUCT*) {}
LRESULT DefDlgProc(HWND, UINT, WPARAM, LPARAM) { return {}; }
int16_t SetMapMode(HDC, int16_t) { return {}; }
int16_t GetMapMode(HDC) { return {}; }
BOOL GetOpenFileName(OPENFILENAME*) { return {}; }
int16_t GetFileTitle(LPCSTR, LPSTR, UINT) { return {}; }
// ShellExecute reports success with values above 32, so zero reads as a failed launch.
HINSTANCE ShellExecute(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, int16_t) { return {}; }
