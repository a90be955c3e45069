// The percentage rules of ShowProgress.
#include <gtest/gtest.h>

#include "base/context.h"
#include "base/controls.h"
#include "support/sfx_fixture.h"
#include "ui/progress.h"

namespace testing_support {
namespace {

struct PercentCase {
    u32 done;
    u32 total;
    const char* text;
};

BOOL ShowEachCase(HWND hDlg, UINT message, WPARAM, LPARAM);

// The dialog procedure can return only a BOOL, so the texts reach the test through this list.
// Nothing clears it, so a second run in the same process would append to the first.
std::vector<std::string>& Shown() {
    static std::vector<std::string> shown;
    return shown;
}

// With q = total / 100 in whole numbers, the percentage is done / q, at most 100. For 6000 of
// 12345, q is 123 and the result 48. A total of 0 gives 0%, and any other total below 100 gives
// 100%.
const PercentCase CASES[] = {
    {0, 0, "Extract0%"},
    {5, 0, "Extract0%"}, // an empty member
    {0, 1, "Extract100%"},
    {50, 99, "Extract100%"}, // 1 to 99 bytes: q = 0
    {6000, 12345, "Extract48%"},
    {12300, 12345, "Extract100%"}, // q = 123
    {12299, 12345, "Extract99%"},
    {150, 199, "Extract100%"},                // q = 1, clamped from 150
    {40000, 32768, "Extract100%"},            // the decoder ran past the end
    {4000000000u, 4294967295u, "Extract93%"}, // no 32-bit overflow
};

BOOL ShowEachCase(HWND hDlg, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    // ShowProgress is given no window, so the owner in the context must be this dialog before the
    // first call.
    ctx->hwndOwner = hDlg;
    for (const PercentCase& c : CASES) {
        ShowProgress(c.done, c.total);
        char text[32];
        GetDlgItemText(hDlg, IDC_PERCENT, text, sizeof text);
        Shown().push_back(text);
        EXPECT_STREQ(ctx->msgBuf, text) << "formatted in msgBuf";
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

using ProgressTest = SfxTest;

TEST_F(ProgressTest, PercentageRules) {
    ASSERT_EQ(DialogBox(hInstance, "SfxDialog", 0, ShowEachCase), 1);
    // The loop below indexes both lists by the same number, so their lengths must agree first.
    ASSERT_EQ(Shown().size(), std::size(CASES));
    for (size_t i = 0; i < std::size(CASES); ++i) {
        EXPECT_EQ(Shown()[i], CASES[i].text) << CASES[i].done << " of " << CASES[i].total;
    }
}

} // namespace
} // namespace testing_support
