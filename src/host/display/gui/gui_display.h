// The graphical display: every shown dialog (message boxes and the host's question among them)
// is a window of its own on the desktop, painted by the renderer and presented by the desktop;
// the mouse and the keys on those windows become the window system's input. Time is real, as in a
// terminal.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/gui/boxes.h"
#include "display/gui/controls.h"
#include "display/gui/desktop.h"
#include "display/gui/font.h"
#include "user/display.h"

namespace host::gui {

// The scale for a screen: the largest whole number that fits the program's 640 x 480 screen
// into it with room to spare (800 x 600 per step), at least 1.
int DefaultScale(int screenWidth, int screenHeight);
// The scale asked for, lowered to the largest at which the program's screen still fits the
// screen (at least 1).
int FittingScale(int requested, int screenWidth, int screenHeight);

class GuiDisplay : public Display {
  public:
    GuiDisplay(std::unique_ptr<Desktop> desktop, std::unique_ptr<Font> font, int scale);
    ~GuiDisplay() override;

    uint32_t Now() override;
    std::optional<InputEvent> NextInput(const InputWait& wait) override;
    bool ConsentToRun(const RunRequest& request) override;
    TextExtent MeasureText(const std::string& ansi, int16_t wrapWidth) override;
    bool PrepareDialog(const DialogView& dialog, std::string* why) override;
    void DialogShown(const DialogView& dialog) override;
    void TextSet(const DialogView& dialog, int16_t id, const std::string& text,
                 bool changed) override;
    void DialogChanged(HWND dialog) override;
    void DialogEnded(const std::string& templateName, HWND dialog, int16_t result) override;
    void RunReported(const RunRequest& request, bool started) override;
    void TaskEnded(int code) override;

  private:
    struct HostWindow {
        uint32_t id = 0;
        std::string caption;
        RECT rect{};
        // What the window shows now, so that a change to one control repaints only its part.
        std::optional<Surface> picture;
        bool active = false;
        bool shown = false; // made hidden before WM_INITDIALOG, shown with the dialog
    };
    std::pair<int, int> ScreenPosition(const DialogView& dialog) const;
    std::map<HWND, HostWindow>::iterator MakeWindow(const DialogView& dialog, uint32_t below);
    // The screen pixel of the program's screen's top left corner (it is centred).
    int OriginX() const;
    int OriginY() const;
    void Paint();
    void PaintIfDue();
    void PaintWindow(HostWindow& window, const DialogView& dialog, bool active);
    void SyncWindows(const std::vector<DialogView>& dialogs);
    void Handle(const DesktopEvent& event, const InputWait& wait);
    void Mouse(const DesktopEvent& event, const DialogView& dialog);
    void MouseMove(const DesktopEvent& event, const DialogView& dialog, const Hit& hit);
    void MouseUp();
    void MousePress(const DesktopEvent& event, const DialogView& dialog, const Hit& hit);
    void PressControl(const DesktopEvent& event, const DialogView& dialog, const Hit& hit);
    // A message box's window, drawn in the box layout.
    BoxModel ModelOf(const DialogView& dialog) const;
    void PaintBoxWindow(HostWindow& window, const DialogView& dialog, bool active);
    void Key(const DesktopEvent& event, const InputWait& wait);
    void Push(InputEvent input) { pending_.push_back(std::move(input)); }
    void PushKey(WPARAM key, bool shift = false, bool alt = false);
    void PushClose(HWND dialog);
    std::optional<InputEvent> LostInput(const InputWait& wait);
    // The display server went away or a window could not be made: nothing shows any more.
    bool Unusable() const { return windowFailed_ || desktop_->Lost(); }
    void MoveCaretTo(const ControlView& edit, uint16_t offset, bool select);
    void RunSummaryBox(BoxModel box);
    void ShowSummary();
    void Finish();

    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<Font> font_;
    int s_;
    std::chrono::steady_clock::time_point start_;
    uint32_t frameMs_;
    uint32_t lastPaint_ = 0;
    uint32_t lastPump_ = 0; // when the events were last looked at without waiting
    bool dirty_ = true;     // every window is repainted whole at the next frame
    // Parts of windows whose controls' texts changed (the progress): repainted alone.
    std::map<HWND, Rect> damage_;
    PaintState state_;
    std::map<HWND, HostWindow> windows_;
    std::deque<InputEvent> pending_;
    std::string swallowText_; // text the platform sends for a key already taken as a key
    HWND dragging_ = 0;       // the edit box a drag selects in
    uint16_t dragCaret_ = 0;  // where the keys sent so far have put its caret
    std::optional<bool> consent_;
    std::vector<std::string> notes_;  // told on standard error when the run is over
    std::vector<std::string> causes_; // error boxes and their causes, for the summary (UTF-8)
    std::string hostCaption_;         // the archive's caption (ANSI), for the host's boxes
    bool finished_ = false;
    bool ending_ = false; // the summary is shown: the program's windows are not made again
    bool windowFailed_ = false;
    HWND closedWhenLost_ = 0; // the dialog last told Close after the display server went away
};

} // namespace host::gui
