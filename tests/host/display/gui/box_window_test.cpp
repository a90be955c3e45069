// A message box's dialog, sized by the graphical display's measure of its text, is exactly the
// window the box layout paints, and its buttons lie where the layout draws them (so a click
// that hits a drawn button reaches that button).
#include <gtest/gtest.h>

#include "display/gui/boxes.h"
#include "display/gui/controls.h"
#include "support/machine_fixture.h"
#include "support/recording_display.h"

namespace testing_support {
namespace {

using namespace host::gui;

// Measures as the graphical display does at scale s.
class MeasuringDisplay : public RecordingDisplay {
  public:
    // The font is held by reference, so it has to outlive the display's use of it; the fixture's
    // fonts_ owns it.
    MeasuringDisplay(Font& font, int s) : font_(font), s_(s) {}
    host::TextExtent MeasureText(const std::string& ansi, int16_t wrapWidth) override {
        return MeasureBoxText(ansi, wrapWidth, font_, s_);
    }

  private:
    Font& font_;
    int s_;
};

class BoxWindowTest : public MachineTest {
  protected:
    Font& FontAt(int s) {
        // The reference into the map starts as a null pointer for a new scale, is filled once and
        // is reused by later calls.
        std::unique_ptr<Font>& font = fonts_[s];
        if (!font) {
            std::string warning;
            font = Font::Open(host::CELL_HEIGHT * s, &warning);
        }
        return *font;
    }

    // The box's dialog as the window system shows it, measured at scale s.
    host::DialogView Shown(const std::string& caption, const std::string& text, UINT style, int s) {
        auto owned = std::make_unique<MeasuringDisplay>(FontAt(s), s);
        // Taken before the move, which leaves owned null. The object itself stays where it is, so
        // the reference still reaches the installed display.
        MeasuringDisplay& display = *owned;
        host::InstallDisplay(std::move(owned));
        host::DialogView seen;
        // This runs while MessageBox waits for input: it copies the view of the open box, then
        // returns Enter so that the box ends and MessageBox comes back with seen filled.
        display.boxInputs = {[&seen] {
            seen = *host::ViewDialog(host::ShownDialogs().back().hwnd);
            host::InputEvent enter;
            enter.kind = host::InputKind::Key;
            enter.key = VK_RETURN;
            return enter;
        }};
        MessageBox(0, text.c_str(), caption.c_str(), style);
        return seen;
    }

    std::map<int, std::unique_ptr<Font>> fonts_;
};

TEST_F(BoxWindowTest, DialogIsTheBoxLayoutsWindow) {
    struct Case {
        const char* caption;
        const char* text;
        UINT style;
    } cases[] = {
        {"Notice", "Extract it?", MB_YESNO | MB_ICONQUESTION},
        {"Setup", "'D:\\OUT\\README.TXT' Overwritting OK?", MB_YESNOCANCEL | MB_ICONEXCLAMATION},
        {"Error", "No icon, one button", MB_OK},
        {"A caption far wider than the text of the box below it", "Hm.", MB_OK | MB_ICONHAND},
        {"Long",
         "words words words words words words words words words words words words words "
         "words words words words words words words words words words words words",
         MB_ABORTRETRYIGNORE | MB_ICONASTERISK},
        {"Lines", "first line\nsecond line\nthird", MB_RETRYCANCEL | MB_ICONHAND},
    };
    for (int s : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.caption) + " at scale " + std::to_string(s));
            host::DialogView dialog = Shown(c.caption, c.text, c.style, s);
            ASSERT_TRUE(dialog.box);
            BoxModel box;
            box.caption = c.caption;
            box.text = c.text;
            box.icon = BoxIconOf(c.style);
            // The buttons come from the dialog, not from the style, so this test compares places
            // and sizes and leaves open which buttons a style gives.
            box.buttons = dialog.box->buttons;
            BoxLayout layout = LayoutBox(box, FontAt(s), s);
            // The bounds start at 0, 0 and so compare the size alone; the position is compared by
            // the two lines that follow.
            EXPECT_EQ(DialogBounds(dialog, s), (Rect{0, 0, layout.width, layout.height}));
            EXPECT_EQ(dialog.rect.left, layout.x);
            EXPECT_EQ(dialog.rect.top, layout.y);
            // Besides its buttons the box has its text and, if it has one, its icon. The check has
            // to stop the test, because the loop below indexes the controls by this difference.
            ASSERT_EQ(dialog.controls.size() - layout.buttons.size(),
                      box.icon == BoxIcon::None ? 1u : 2u);
            // The buttons are the last controls, in the layout's order: with an icon, a text and
            // three buttons there are five controls and first is 2.
            size_t first = dialog.controls.size() - layout.buttons.size();
            for (size_t i = 0; i < layout.buttons.size(); ++i) {
                EXPECT_EQ(ControlRect(dialog, dialog.controls[first + i], s), layout.buttons[i]);
            }
        }
    }
}

} // namespace
} // namespace testing_support
