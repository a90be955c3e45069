// The graphical display's renderer alone, into memory surfaces: the program's own templates as
// the window system shows them, message boxes, and the primitives. Checks look at structure
// (which colours lie where, what a click hits), not at glyph shapes, which change with the font.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "display/gui/boxes.h"
#include "display/gui/controls.h"
#include "display/gui/font.h"
#include "display/gui/icons.h"
#include "display/gui/primitives.h"
#include "program.h"
#include "support/machine_fixture.h"
#include "support/recording_display.h"
#include "user/module_resources.h"
#include "user/window_system.h"

namespace testing_support {
namespace {

using namespace host::gui;
using host::ControlView;
using host::DialogView;

// SetUp registers the program's resources under this handle and Shown opens its templates with it;
// the two must agree or the template is not found.
constexpr HINSTANCE PROGRAM = 0x0100;
constexpr int16_t IDC_DEST_DIR = 100; // the main dialog's edit box

// The rectangle is half open: x1 and y1 are not counted, so {0, 0, 6, 5} covers 30 pixels. It is
// not clamped to the surface here.
int Count(const Surface& surface, const Rect& rect, Pixel pixel) {
    int count = 0;
    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x) {
            count += surface.At(x, y) == pixel ? 1 : 0;
        }
    }
    return count;
}

std::set<Pixel> Colours(const Surface& surface, const Rect& rect) {
    std::set<Pixel> colours;
    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x) {
            colours.insert(surface.At(x, y));
        }
    }
    return colours;
}

// Ends on Close (IDCANCEL); nothing else.
BOOL PlainDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        EndDialog(hDlg, IDCANCEL);
    }
    // TRUE for WM_INITDIALOG leaves the first focus to the dialog manager.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The result refers into dialog.controls, so the dialog must outlive it. A missing id fails the
// test but still returns the first control, which lets the test run on; the list must not be
// empty.
const ControlView& ControlById(const DialogView& dialog, int16_t id) {
    for (const ControlView& control : dialog.controls) {
        if (control.id == id) {
            return control;
        }
    }
    ADD_FAILURE() << "no control " << id;
    return dialog.controls.front();
}

// A test takes a view with Shown, draws it with Paint and asks HitTest about the same view.
// Painting and hit testing share state_, so a change to it moves what is drawn and what is hit
// together.
class RendererTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        RegisterModuleResources(PROGRAM, &ProgramResources);
    }

    Font& FontAt(int s) {
        std::unique_ptr<Font>& font = fonts_[s];
        if (!font) {
            std::string warning;
            font = Font::Open(host::CELL_HEIGHT * s, &warning);
            // A warning from opening the font counts as a failure, since the ink checks in these
            // tests depend on the glyphs it gives.
            EXPECT_EQ(warning, "") << "the tests need the Japanese font of install-deps";
        }
        return *font;
    }

    // The program's template as the window system shows it, after prepare has run on it.
    DialogView Shown(const char* name, std::function<void(HWND)> prepare = {}) {
        RecordingDisplay& display = InstallRecordingDisplay();
        // Empty until the input callback has run, which tells a dialog that never asked for input
        // from one with an empty view.
        std::optional<DialogView> seen;
        // The callback runs inside DialogBox, when the dialog first waits for input. The order
        // matters: prepare changes the live window, then the view is taken, and then the close
        // command lets DialogBox return.
        display.inputs.push_back([&] {
            HWND top = host::ShownDialogs().back().hwnd;
            if (prepare) {
                prepare(top);
            }
            // The view is a snapshot that is used after the dialog has ended. From then on its
            // window handles serve to tell controls apart, in hits and in state_.
            seen = host::ViewDialog(top);
            host::InputEvent close;
            close.kind = host::InputKind::SysCommand;
            close.target = top;
            close.command = SC_CLOSE;
            return close;
        });
        DialogBox(PROGRAM, name, 0, PlainDialogProc);
        EXPECT_TRUE(seen.has_value());
        return seen.value_or(DialogView{});
    }

    Surface Paint(const DialogView& dialog, int s, bool active = true) {
        Rect bounds = DialogBounds(dialog, s);
        // The surface is filled with a colour the checks treat as untouched, so a place the
        // painter leaves out does not pass for a painted one.
        Surface surface(bounds.Width(), bounds.Height(), 0x123456);
        PaintDialog(surface, dialog, active, FontAt(s), s, state_);
        return surface;
    }

    // Holds the first item shown in each scrolled list, by window handle, and the drop-down list
    // that is open. It lasts for the whole test, so a change made for one check is still there for
    // the next.
    PaintState state_;
    std::map<int, std::unique_ptr<Font>> fonts_;
};

TEST_F(RendererTest, MainDialogHasFrameCaptionAndButtonsWhereTheTemplatePutsThem) {
    for (int s : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        DialogView dialog = Shown("SfxDialog", [](HWND hDlg) { SetWindowText(hDlg, "Setup"); });
        Surface surface = Paint(dialog, s);
        // 195 x 73 dialog units: 390 x 146 pixels of client area, plus frame and caption.
        EXPECT_EQ(surface.Width(), (390 + 2 * host::DIALOG_FRAME_X) * s);
        EXPECT_EQ(surface.Height(), (146 + 2 * host::DIALOG_FRAME_Y + host::CAPTION_HEIGHT) * s);
        EXPECT_EQ(surface.At(0, surface.Height() / 2), colour::BLACK);    // outer line
        EXPECT_EQ(surface.At(3 * s, surface.Height() / 2), colour::NAVY); // the active band
        WindowParts parts = PartsOf(surface.Width(), surface.Height(), s);
        EXPECT_GT(Count(surface, parts.caption, colour::WHITE), 0) << "caption text";
        Rect menu = parts.systemMenu;
        EXPECT_EQ(surface.At(menu.x0 + s, menu.y0 + s), colour::LIGHT_GREY);

        // OK at (40, 52) dialog units of the client area, 40 x 14.
        const ControlView& ok = ControlById(dialog, IDOK);
        Rect okRect = ControlRect(dialog, ok, s);
        // A dialog unit is two pixels each way here: 40 and 52 become 80 and 104, and the size 40
        // x 14 becomes 80 x 28. The frame adds 8 at the left, frame and caption together 24 at the
        // top, and the scale multiplies the sum.
        EXPECT_EQ(okRect, (Rect{(8 + 80) * s, (24 + 104) * s, (8 + 160) * s, (24 + 132) * s}));
        // The middle of the drawn rectangle must lead back to the same control's window.
        Hit hit =
            HitTest(dialog, (okRect.x0 + okRect.x1) / 2, (okRect.y0 + okRect.y1) / 2, s, state_);
        EXPECT_EQ(hit.part, Hit::Part::Control);
        EXPECT_EQ(hit.control, ok.hwnd);
        EXPECT_EQ(HitTest(dialog, menu.x0 + s, menu.y0 + s, s, state_).part, Hit::Part::SystemMenu);
        // The label's rectangle has ink: the Japanese text is drawn.
        Rect label = ControlRect(dialog, ControlById(dialog, 103), s);
        // Ink is an area, so the least amount grows with the square of the scale: 20, 80 and 180
        // pixels at scales 1, 2 and 3.
        EXPECT_GT(Count(surface, label, colour::BLACK), 20 * s * s);
    }
}

// The progress repaints only the control whose text changed, into the picture the window
// already shows: the result must be exactly what painting the whole dialog again gives, the old
// text's ink gone and nothing beside the control touched.
TEST_F(RendererTest, RepaintOfOneChangedTextMatchesAWholePaint) {
    constexpr int16_t IDC_MEMBER_NAME = 102;
    constexpr int16_t IDC_PERCENT = 103;
    const int s = 2;
    // The first texts are longer than those that replace them, so old ink would stay visible
    // beside the new text if the repaint did not clear it.
    DialogView dialog = Shown("SfxDialog", [](HWND hDlg) {
        SetDlgItemText(hDlg, IDC_MEMBER_NAME, "DATA\\A-VERY-LONG-MEMBER-NAME.BIN");
        SetDlgItemText(hDlg, IDC_PERCENT, "100%");
    });
    Surface picture = Paint(dialog, s);
    // The second text is repainted into the picture the first repaint left, so an error of the
    // first would show in both comparisons.
    for (const auto& [id, text] :
         {std::pair<int16_t, const char*>{IDC_MEMBER_NAME, "B.TXT"}, {IDC_PERCENT, "7%"}}) {
        SCOPED_TRACE(text);
        // The text is changed in the view alone; the painter reads the view, and the dialog itself
        // has ended.
        for (ControlView& control : dialog.controls) {
            if (control.id == id) {
                control.text = text;
            }
        }
        // PaintDialog draws the whole dialog again, and the clip is what confines it to one
        // control. It stays set on the surface until ResetClip.
        picture.SetClip(ControlRect(dialog, ControlById(dialog, id), s));
        PaintDialog(picture, dialog, true, FontAt(s), s, state_);
        picture.ResetClip();
        Surface whole = Paint(dialog, s);
        // The differing pixels are counted so that a failure reports one number and not one
        // message for each pixel.
        int differing = 0;
        for (int y = 0; y < whole.Height(); ++y) {
            for (int x = 0; x < whole.Width(); ++x) {
                differing += picture.At(x, y) != whole.At(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(RendererTest, DefaultButtonHasTheHeavierBorder) {
    const int s = 2;
    DialogView dialog = Shown("SfxDialog");
    // The heavier border can only be compared if the template makes OK the default button and
    // Cancel not, so the test stops here otherwise.
    ASSERT_TRUE(ControlById(dialog, IDOK).isDefault);
    ASSERT_FALSE(ControlById(dialog, IDCANCEL).isDefault);
    Surface surface = Paint(dialog, s);
    // The second line in from the left edge, half-way down: black on the default button only.
    auto secondLine = [&](int16_t id) {
        Rect r = ControlRect(dialog, ControlById(dialog, id), s);
        // Lines are s pixels wide: at scale 2 the outer border covers columns 0 and 1, and column
        // 2 is where the second line begins.
        return surface.At(r.x0 + s, (r.y0 + r.y1) / 2);
    };
    EXPECT_EQ(secondLine(IDOK), colour::BLACK);
    EXPECT_EQ(secondLine(IDCANCEL), colour::WHITE); // the raised edge's highlight
    Rect cancel = ControlRect(dialog, ControlById(dialog, IDCANCEL), s);
    EXPECT_EQ(surface.At(cancel.x0, (cancel.y0 + cancel.y1) / 2), colour::BLACK);
    EXPECT_NE(surface.At(cancel.x0, cancel.y0), colour::BLACK) << "the corner is left out";
}

TEST_F(RendererTest, DisabledControlsAreGreyAndTheFocusShows) {
    const int s = 2;
    DialogView dialog = Shown("SfxDialog", [](HWND hDlg) {
        EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
        SetFocus(GetDlgItem(hDlg, IDCANCEL));
    });
    Surface surface = Paint(dialog, s);
    // The inset of 4 * s takes the black border and the edge out of the count, so that black found
    // inside would have to come from the label. Without it the check for no black text would fail
    // on the border.
    Rect ok = ControlRect(dialog, ControlById(dialog, IDOK), s).Inset(4 * s);
    Rect cancel = ControlRect(dialog, ControlById(dialog, IDCANCEL), s).Inset(4 * s);
    EXPECT_GT(Count(surface, ok, DISABLED_TEXT), 10);
    EXPECT_EQ(Count(surface, ok, colour::BLACK), 0) << "no black text on a disabled button";
    EXPECT_GT(Count(surface, cancel, colour::BLACK), 10);

    // The focus rectangle: the focused button differs from itself unfocused only by dots.
    ControlView button = ControlById(dialog, IDCANCEL);
    Rect r{0, 0, 80 * s, 28 * s};
    Surface focused(r.Width(), r.Height()), plain(r.Width(), r.Height());
    // Both buttons are drawn with the same arguments except for the focus, so each differing pixel
    // belongs to the focus rectangle.
    DrawButton(focused, r, button, true, false, FontAt(s), s);
    button.focused = false;
    DrawButton(plain, r, button, true, false, FontAt(s), s);
    // The box starts inside out, so the first differing pixel sets all four sides through min and
    // max. With no difference it stays that way and the assertion below stops the test.
    Rect dots{r.x1, r.y1, 0, 0}; // the bounding box of the differences
    for (int y = 0; y < r.y1; ++y) {
        for (int x = 0; x < r.x1; ++x) {
            if (focused.At(x, y) != plain.At(x, y)) {
                EXPECT_EQ(focused.At(x, y), colour::BLACK);
                // The far sides are exclusive, hence the + 1: a single dot at (8, 6) gives {8, 6,
                // 9, 7}.
                dots = {std::min(dots.x0, x), std::min(dots.y0, y), std::max(dots.x1, x + 1),
                        std::max(dots.y1, y + 1)};
            }
        }
    }
    ASSERT_FALSE(dots.Empty());
    // Along its top line every other step of s is black.
    EXPECT_EQ(focused.At(dots.x0, dots.y0), colour::BLACK);
    // With s at 2 the dots are two pixels wide: black at offset 0, not at 2, and black again at 4.
    EXPECT_NE(focused.At(dots.x0 + s, dots.y0), colour::BLACK);
    EXPECT_EQ(focused.At(dots.x0 + 2 * s, dots.y0), colour::BLACK);
    EXPECT_GT(dots.Width(), 20 * s);
}

TEST_F(RendererTest, EditBoxShowsSelectionOrCaret) {
    const int s = 2;
    DialogView dialog = Shown("SfxDialog", [](HWND hDlg) {
        SetDlgItemText(hDlg, IDC_DEST_DIR, "D:\\OUT");
        SetFocus(GetDlgItem(hDlg, IDC_DEST_DIR));
        // The selection runs from 0 to 0xFFFF, far past the six characters of the text, and so
        // takes in the whole of it.
        SendDlgItemMessage(hDlg, IDC_DEST_DIR, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    });
    const ControlView& edit = ControlById(dialog, IDC_DEST_DIR);
    ASSERT_TRUE(edit.focused);
    Rect r = ControlRect(dialog, edit, s);
    Surface selected = Paint(dialog, s);
    EXPECT_GT(Count(selected, r, colour::NAVY), 100) << "the selection";
    EXPECT_EQ(selected.At(r.x0, r.y0), colour::DARK_GREY) << "the sunken edge";
    // The last pixel inside the rectangle is at x1 - 1, y1 - 1. A sunken edge is dark at the top
    // left and light at the bottom right.
    EXPECT_EQ(selected.At(r.x1 - 1, r.y1 - 1), colour::WHITE);

    // A separate copy, so that edit and the rectangle r, taken from the first view, stay good for
    // both pictures.
    DialogView unselected = dialog;
    for (ControlView& control : unselected.controls) {
        if (control.id == IDC_DEST_DIR) {
            // Start and end at the same index mean no selection, so the box shows a caret in front
            // of the third character.
            control.selStart = control.selEnd = control.caret = 2; // after "D:"
        }
    }
    Surface caret = Paint(unselected, s);
    EXPECT_EQ(Count(caret, r, colour::NAVY), 0);
    // A black caret column one line wide down the middle of the text line.
    int x = r.x0 + 3 * s + FontAt(s).Width(U"D:");
    int mid = (r.y0 + r.y1) / 2;
    EXPECT_EQ(caret.At(x, mid), colour::BLACK);
    // A second point, eight pixels higher at this scale, shows that the caret is a line and not a
    // dot.
    EXPECT_EQ(caret.At(x, mid - 4 * s), colour::BLACK);

    Surface inactive = Paint(unselected, s, false);
    EXPECT_NE(inactive.At(x, mid - 4 * s), colour::BLACK) << "no caret when inactive";
    // The same place in the frame is navy when the window is active.
    EXPECT_EQ(inactive.At(3 * s, inactive.Height() / 2), colour::WHITE) << "inactive band";
}

TEST_F(RendererTest, BrowserListsScrollAndTheirItemsAreHit) {
    const int s = 2;
    DialogView dialog = Shown("GetDirDialog", [](HWND hDlg) {
        for (int i = 0; i < 20; ++i) {
            // Numbers from 10 to 29 all have two digits, so the names are in the same order
            // whether the list sorts them or keeps them as added.
            std::string item = "DIR" + std::to_string(10 + i);
            host::ListAddString(GetDlgItem(hDlg, 1121), item);
        }
        SendDlgItemMessage(hDlg, 1121, LB_SETCURSEL, 3, 0);
        host::ListAddString(GetDlgItem(hDlg, 1137), "c:");
        host::ListAddString(GetDlgItem(hDlg, 1137), "d:");
        SendDlgItemMessage(hDlg, 1137, CB_SETCURSEL, 1, 0);
    });
    const ControlView& list = ControlById(dialog, 1121);
    Surface surface = Paint(dialog, s);
    Rect r = ControlRect(dialog, list, s);
    int visible = VisibleItems(dialog, list, s);
    // The list has to overflow, or there would be no scroll bar to look at.
    ASSERT_LT(visible, 20);
    // The selected row (the fourth) is navy; the scroll bar at the right is grey with arrows.
    int rowY = r.y0 + 2 * s + 3 * host::CELL_HEIGHT * s + host::CELL_HEIGHT * s / 2;
    EXPECT_EQ(surface.At(r.x0 + 4 * s, rowY), colour::NAVY);
    Rect bar{r.x1 - SCROLL_BAR_WIDTH * s, r.y0, r.x1, r.y1};
    EXPECT_GT(Count(surface, bar, colour::LIGHT_GREY), 100);
    // The square at the top of the bar, as high as the bar is wide, holds the up arrow.
    EXPECT_GT(Count(surface, {bar.x0, bar.y0, bar.x1, bar.y0 + bar.Width()}, colour::BLACK), 0);

    Hit item = HitTest(dialog, r.x0 + 10 * s, rowY, s, state_);
    EXPECT_EQ(item.part, Hit::Part::Control);
    // Items count from 0, so the fourth row is item 3, the one selected above.
    EXPECT_EQ(item.item, 3);
    EXPECT_EQ(HitTest(dialog, bar.x0 + 2 * s, bar.y1 - 2 * s, s, state_).part,
              Hit::Part::ScrollDown);
    // With item 5 shown first, the same point on the fourth row is item 5 + 3 = 8. HitTest reads
    // the position from state_, so no painting is needed in between.
    state_.listTop[list.hwnd] = 5;
    EXPECT_EQ(HitTest(dialog, r.x0 + 10 * s, rowY, s, state_).item, 8);

    // The drop-down list opens inside the window with its items, and they are hit.
    const ControlView& drives = ControlById(dialog, 1137);
    // Naming the combo box's window here is what opens its list, for the painter and for HitTest
    // alike.
    state_.dropped = drives.hwnd;
    Surface dropped = Paint(dialog, s);
    Rect open = DropListRect(dialog, drives, s);
    // An intersection equal to the list's own rectangle means that no part of it lies outside the
    // dialog.
    EXPECT_TRUE(DialogBounds(dialog, s).Intersect(open) == open);
    EXPECT_GT(Count(dropped, open, colour::NAVY), 0) << "the selected drive";
    // The point is in the middle of the first row, below a border of s pixels. That row is item 0,
    // although item 1 is the selected one.
    Hit drive =
        HitTest(dialog, open.x0 + 4 * s, open.y0 + s + host::CELL_HEIGHT * s / 2, s, state_);
    EXPECT_EQ(drive.part, Hit::Part::DropItem);
    EXPECT_EQ(drive.item, 0);
}

// The scroll bar's thumb: drawn where a press finds it, above and below it the track pages, and
// a drag of its top to where the thumb of any first item is shows that item first, while a drag
// past either end stops at the list's ends.
TEST_F(RendererTest, ScrollBarThumbIsHitWhereDrawnAndDraggingItShowsTheItemsUnderIt) {
    for (int s : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        DialogView dialog = Shown("GetDirDialog", [](HWND hDlg) {
            for (int i = 0; i < 20; ++i) {
                host::ListAddString(GetDlgItem(hDlg, 1121), "DIR" + std::to_string(10 + i));
            }
        });
        const ControlView& list = ControlById(dialog, 1121);
        // The highest item that can be shown first: if 8 of the 20 fit, it is item 12, with items
        // 12 to 19 in view.
        int range = 20 - VisibleItems(dialog, list, s);
        ASSERT_GT(range, 2);
        // The middle of the scroll bar, so that it crosses the arrows, the track and the thumb.
        int x = ControlRect(dialog, list, s).x1 - SCROLL_BAR_WIDTH * s / 2;
        for (int first : {0, 1, range / 2, range}) {
            SCOPED_TRACE("first " + std::to_string(first));
            // Paint and HitTest take the first item from state_, while ListThumb is given it as an
            // argument; both must have the same value for the thumb to be looked for where it is
            // drawn.
            state_.listTop[list.hwnd] = first;
            Surface surface = Paint(dialog, s);
            Rect thumb = ListThumb(dialog, list, first, s);
            ASSERT_FALSE(thumb.Empty());
            EXPECT_EQ(surface.At(x, thumb.y0), colour::BLACK) << "the thumb's outline";
            EXPECT_EQ(surface.At(x, thumb.y1 - 1), colour::BLACK);
            EXPECT_EQ(surface.At(thumb.x0 + 2 * s, thumb.y0 + 2 * s), colour::WHITE) << "raised";
            int middle = (thumb.y0 + thumb.y1) / 2;
            EXPECT_EQ(HitTest(dialog, x, middle, s, state_).part, Hit::Part::Thumb);
            // With the first item at the top there is nothing to page up to, so the point above
            // the thumb is checked only further down the list. The end of the list is treated
            // likewise below.
            if (first > 0) {
                EXPECT_EQ(HitTest(dialog, x, thumb.y0 - 2 * s, s, state_).part, Hit::Part::PageUp);
            }
            if (first < range) {
                EXPECT_EQ(HitTest(dialog, x, thumb.y1 + 2 * s, s, state_).part,
                          Hit::Part::PageDown);
            }
        }
        // Each position goes to a thumb and back: the top of the thumb for an item must give that
        // same item, or releasing an unmoved thumb would scroll the list.
        for (int first = 0; first <= range; ++first) {
            int top = ListThumb(dialog, list, first, s).y0;
            EXPECT_EQ(FirstForThumbAt(dialog, list, top, s), first);
            // One step of s lower must still give the same item, so a small movement of the mouse
            // does not scroll.
            EXPECT_EQ(FirstForThumbAt(dialog, list, top + s, s), first) << "a pixel lower";
        }
        int top = ListThumb(dialog, list, 0, s).y0;
        // 500 * s is meant to lie beyond both ends of the track; the result is held between 0 and
        // range.
        EXPECT_EQ(FirstForThumbAt(dialog, list, top - 500 * s, s), 0);
        EXPECT_EQ(FirstForThumbAt(dialog, list, top + 500 * s, s), range);
        // The positions are kept by window handle, and the next scale opens a new dialog, which
        // must start with nothing scrolled.
        state_.listTop.clear();
    }
}

TEST_F(RendererTest, MessageBoxesHaveIconTextAndButtonsInARow) {
    struct Case {
        UINT style;
        std::vector<int16_t> buttons;
        Pixel iconColour; // a colour only that icon has
    } cases[] = {
        {MB_ICONSTOP, {IDOK}, colour::RED},
        {MB_ICONQUESTION, {IDYES, IDNO}, colour::BLUE},
        {MB_ICONEXCLAMATION, {IDYES, IDNO, IDCANCEL}, colour::YELLOW},
        {MB_ICONASTERISK, {IDABORT, IDRETRY, IDIGNORE}, colour::BLUE},
    };
    const int s = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The model is filled in directly, with no dialog and no window, so the layout and the
        // painter are tested by themselves.
        BoxModel box;
        box.caption = "Box";
        box.text = "Overwrite the file?\nIt is newer.";
        box.icon = BoxIconOf(c.style);
        box.buttons = c.buttons;
        box.focus = 0;
        BoxLayout layout = LayoutBox(box, FontAt(s), s);
        Surface surface(layout.width, layout.height, 0x123456);
        PaintBox(surface, box, layout, true, FontAt(s), s);
        EXPECT_EQ(Count(surface, surface.Bounds(), 0x123456), 0) << "every pixel drawn";
        // Counted inside the icon's rectangle alone, so the colours of the caption and the buttons
        // have no part in it.
        EXPECT_GT(Count(surface, layout.icon, c.iconColour), 20);
        EXPECT_EQ(layout.lines.size(), 2u);
        // The loop uses one index for both lists, so the test has to stop here if their lengths
        // differ.
        ASSERT_EQ(layout.buttons.size(), c.buttons.size());
        for (size_t i = 0; i < layout.buttons.size(); ++i) {
            const Rect& b = layout.buttons[i];
            EXPECT_TRUE(surface.Bounds().Intersect(b) == b);
            // The line break in the text gives two lines, so the buttons must begin at least two
            // cells below the top of the text.
            EXPECT_GE(b.y0, layout.textY + 2 * host::CELL_HEIGHT * s);
            EXPECT_EQ(BoxButtonAt(layout, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2),
                      static_cast<int>(i));
            if (i > 0) {
                // The right side is exclusive, so an equal x0 would mean touching buttons; greater
                // means there is a gap between them.
                EXPECT_GT(b.x0, layout.buttons[i - 1].x1);
                EXPECT_EQ(b.y0, layout.buttons[i - 1].y0);
            }
        }
        // Centred: as much room left of the row as right of it.
        int left = layout.buttons.front().x0;
        int right = layout.width - layout.buttons.back().x1;
        // An odd remainder cannot be split evenly, so the two sides may differ by up to 2 * s,
        // four pixels here.
        EXPECT_LE(std::abs(left - right), 2 * s);
        // The focused (first) button is the default one: its second line is black.
        const Rect& first = layout.buttons.front();
        EXPECT_EQ(surface.At(first.x0 + s, (first.y0 + first.y1) / 2), colour::BLACK);
    }
}

TEST_F(RendererTest, IconsStayInTheirSquareAndTheProgramIconUsesThePalette) {
    for (BoxIcon icon :
         {BoxIcon::Stop, BoxIcon::Question, BoxIcon::Exclamation, BoxIcon::Information}) {
        // The square of 32 starts at 4, 4 on a surface of 40, which leaves a margin of 4 on each
        // side where stray drawing would show.
        Surface surface(40, 40, 0x123456);
        DrawBoxIcon(surface, 4, 4, icon, 1);
        // Untouched pixels of the whole surface less those inside the square leave the untouched
        // ones outside it. They must be the full margin, 1600 - 1024 = 576; one pixel drawn
        // outside would make it 575.
        EXPECT_EQ(Count(surface, surface.Bounds(), 0x123456) -
                      Count(surface, {4, 4, 36, 36}, 0x123456),
                  40 * 40 - 32 * 32)
            << "nothing drawn outside the 32 x 32 square";
        EXPECT_GE(Colours(surface, {4, 4, 36, 36}).size(), 3u) << "outline, fill and mark";
    }
    const ICONDEF* icon = host::FindIconResource(101);
    ASSERT_NE(icon, nullptr);
    Surface surface(64, 64, 0x123456);
    DrawIconImage(surface, 0, 0, icon->images[0], 2);
    EXPECT_GT(Count(surface, surface.Bounds(), PaletteColour(14)), 100) << "yellow box";
    EXPECT_GT(Count(surface, surface.Bounds(), PaletteColour(12)), 20) << "red arrow";
    // The corner still has the colour the surface was filled with, so the icon let it show
    // through.
    EXPECT_EQ(surface.At(0, 0), 0x123456u) << "index 0 is transparent";
}

// Shapes at scale 1 against small reference pictures: '#' black, 'W' white, 'G' dark grey,
// 'L' light grey, '.' untouched.
TEST_F(RendererTest, PrimitivesMatchTheirReferencePictures) {
    struct Case {
        const char* name;
        std::function<void(Surface&)> draw;
        std::vector<std::string> picture;
    } cases[] = {
        {"raised edge",
         [](Surface& s) {
             // The edge is two pixels thick, so 6 x 5 leaves a middle of 2 x 1 untouched. White
             // and grey meet along the diagonal at the top right and bottom left corners.
             DrawEdge(s, {0, 0, 6, 5}, Edge::Raised, 1);
         },
         {"WWWWWG", "WWWWGG", "WW..GG", "WGGGGG", "GGGGGG"}},
        {"sunken edge",
         [](Surface& s) {
             // Here the two lines differ: dark grey outside black at the top left, white outside
             // light grey at the bottom right.
             DrawEdge(s, {0, 0, 6, 5}, Edge::Sunken, 1);
         },
         {"GGGGGW", "G###LW", "G#..LW", "GLLLLW", "WWWWWW"}},
        {"focus rectangle",
         [](Surface& s) {
             // Each side starts its dots at its own first pixel: the top has columns 0, 2 and 4,
             // and the right side has column 5 in rows 0, 2 and 4. This is why two dots touch at
             // the right end of the top row.
             DrawFocusRect(s, {0, 0, 6, 5}, 1);
         },
         {"#.#.##", "......", "#....#", "......", "#.#.##"}},
        {"arrow down",
         [](Surface& s) {
             // Each row is one pixel shorter at both ends than the one above: 7, 5, 3 and 1 pixels
             // fill the four rows.
             DrawArrow(s, {0, 0, 7, 4}, Direction::Down, 0, 1);
         },
         {"#######", ".#####.", "..###..", "...#..."}},
    };
    const std::map<char, Pixel> key = {{'#', colour::BLACK},
                                       {'W', colour::WHITE},
                                       {'G', colour::DARK_GREY},
                                       {'L', colour::LIGHT_GREY},
                                       {'.', 0x123456}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface takes its size from the picture, so the rows of a picture must be equally
        // long and the rectangle drawn must fit them.
        int height = static_cast<int>(c.picture.size());
        int width = static_cast<int>(c.picture[0].size());
        Surface surface(width, height, 0x123456);
        c.draw(surface);
        std::vector<std::string> got;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                // A pixel whose colour is not in the key keeps the '?', which is in no picture,
                // and so fails the comparison.
                char name = '?';
                for (const auto& [letter, pixel] : key) {
                    name = surface.At(x, y) == pixel ? letter : name;
                }
                row.push_back(name);
            }
            got.push_back(row);
        }
        EXPECT_EQ(got, c.picture);
    }
}

// A character drawn alone at a scale, as rows of '#' (ink) and '.'.
std::vector<std::string> GlyphRows(Font& font, char32_t ch) {
    // The surface is as wide as the character and one cell high, so the rows cover its whole cell.
    // Pure black alone counts as ink; a grey of a smoothed edge becomes '.'.
    std::u32string text(1, ch);
    int width = font.Width(text);
    Surface surface(width, font.CellHeight(), colour::WHITE);
    font.Draw(surface, 0, 0, text, colour::BLACK);
    std::vector<std::string> rows;
    for (int y = 0; y < surface.Height(); ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row.push_back(surface.At(x, y) == colour::BLACK ? '#' : '.');
        }
        rows.push_back(row);
    }
    return rows;
}

// Joins the rows into lines, so that a failed check can show the glyph it looked at.
std::string Picture(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) {
        out += row + "\n";
    }
    return out;
}

// The most separate strokes one row of the glyph crosses.
int MostStrokesInARow(const std::vector<std::string>& rows) {
    int most = 0;
    for (const std::string& row : rows) {
        int strokes = 0;
        for (size_t x = 0; x < row.size(); ++x) {
            // A stroke is counted at its left end, where ink follows a gap or starts the row:
            // "##.#..##" gives 3, at columns 0, 3 and 6.
            strokes += row[x] == '#' && (x == 0 || row[x - 1] == '.') ? 1 : 0;
        }
        most = std::max(most, strokes);
    }
    return most;
}

// At scale 1 the letters keep their strokes apart: "M" and "W" cross three strokes in some row
// (two stems and the middle), where a filled blob crosses one or two, and their inner columns
// hold less ink than the stems. "~" is a wave, hump first, below the top of the cell, where a
// font for the Roman half of JIS X 0201 has a flat overline instead.
TEST_F(RendererTest, LettersAtScaleOneKeepTheirStrokes) {
    Font& font = FontAt(1);
    for (char32_t ch : {U'M', U'W'}) {
        std::vector<std::string> rows = GlyphRows(font, ch);
        EXPECT_GE(MostStrokesInARow(rows), 3) << Picture(rows);
        // The number of inked pixels in each column, to tell stems, which run the height of the
        // letter, from the strokes between them.
        std::vector<int> columns(rows[0].size(), 0);
        for (const std::string& row : rows) {
            for (size_t x = 0; x < row.size(); ++x) {
                columns[x] += row[x] == '#' ? 1 : 0;
            }
        }
        int tallest = *std::max_element(columns.begin(), columns.end());
        // Counts the columns that are as full as the fullest one; a blob would have many of them.
        int full = static_cast<int>(std::count(columns.begin(), columns.end(), tallest));
        EXPECT_LE(full, 3) << "stems only reach the full height\n" << Picture(rows);
        // Two columns are left out at each side, as they hold the stems or blank space. The
        // thinnest of the rest may have at most five eighths of the fullest column, in whole
        // numbers: with 11 in the fullest, 6 passes (48 against 55) and 7 does not (56).
        EXPECT_LE(8 * *std::min_element(columns.begin() + 2, columns.end() - 2), 5 * tallest)
            << "an inner column as full as the stems\n"
            << Picture(rows);
    }
    std::vector<std::string> tilde = GlyphRows(font, U'~');
    std::vector<size_t> inked;
    // Rows are gathered from the top down, so front is the highest row with ink and back is the
    // lowest.
    for (size_t y = 0; y < tilde.size(); ++y) {
        if (tilde[y].find('#') != std::string::npos) {
            inked.push_back(y);
        }
    }
    // This has to stop the test, since front and back below need at least one row.
    ASSERT_GE(inked.size(), 2u) << "a wave spans two rows at least\n" << Picture(tilde);
    EXPECT_GE(inked.front(), 2u) << "an overline at the top of the cell\n" << Picture(tilde);
    // The lowest ink must lie within about three quarters of the cell: in a cell of 16 rows, in
    // row 12 at the latest.
    EXPECT_LE(inked.back(), tilde.size() * 3 / 4) << Picture(tilde);
    // Its hump comes before its dip.
    EXPECT_LT(tilde[inked.front()].find('#'), tilde[inked.back()].find('#')) << Picture(tilde);
}

TEST(GuiTextTest, Utf8DecodesAndBadBytesBecomeReplacements) {
    // Bad bytes are replaced one at a time and decoding goes on with the next: 0xFF before "A"
    // gives one replacement and the A, and the two bytes of the form cut short give two. "\xff"
    // and "A" are separate literals because A would otherwise be read as another hexadecimal digit
    // of the escape.
    struct Case {
        std::string utf8;
        std::u32string expected;
    } cases[] = {
        {"AB", U"AB"},
        {"\xe6\x97\xa5\xef\xbd\xb6", U"\u65e5\uff76"},
        {"\xff"
         "A",
         U"\ufffdA"},
        {"\xe6\x97", U"\ufffd\ufffd"}, // cut short
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.utf8), c.expected) << c.utf8;
    }
}

} // namespace
} // namespace testing_support
