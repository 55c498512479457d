/*
 * Compares aThemedButton against qelOwnerDrawButton by recording every device-context call that a
 * single owner-draw request makes. Without a theme, both buttons must produce identical call
 * lists. With a theme, the themed button must draw a push-button part picked from the item state,
 * then a caption centred in the 80x24 item.
 */
#include <gtest/gtest.h>

#include "applib/ThemedButton.h"

using namespace plat;

namespace {

// Attaches the button to a fresh owner-drawn window, sends one draw request and returns the
// recorded calls. Clearing after SetThemed keeps the setup calls out of the result.
std::vector<DeviceContext::Call> Draw(qelOwnerDrawButton& button, bool themed, uint32_t action, uint32_t state,
                                      const char16_t* text = u"&Help") {
    Window w(57667, ControlKind::Button);
    w.SetText(text);
    w.SetStyle(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW);
    button.Attach(w);
    RecordingDC dc;
    dc.SetThemed(themed);
    dc.ClearCalls();
    DrawItem item;
    item.itemAction = action;
    item.itemState = state;
    item.dc = &dc;
    item.rcItem = {0, 0, 80, 24};
    w.onDrawItem(item);
    button.Detach();
    auto calls = dc.Calls();
    // The theme query itself is not part of the look.
    std::erase_if(calls, [](const DeviceContext::Call& c) { return c.name == "HasTheme"; });
    return calls;
}

}  // namespace

TEST(ThemedButtonDrawing, ClassicLookIsThePlainButtons) {
    struct Case {
        uint32_t action, state;
    };
    // Comparing whole call lists means any extra, missing or reordered call fails, not only a
    // changed colour.
    for (Case c : {Case{ODA_DRAWENTIRE, 0}, Case{ODA_SELECT, ODS_SELECTED}, Case{ODA_DRAWENTIRE, ODS_DISABLED},
                   Case{ODA_FOCUS, ODS_FOCUS}, Case{ODA_DRAWENTIRE, ODS_FOCUS}}) {
        aThemedButton themed;
        qelOwnerDrawButton plain;
        themed.textColor = plain.textColor = RGB(0, 128, 0);
        EXPECT_EQ(Draw(themed, false, c.action, c.state), Draw(plain, false, c.action, c.state)) << c.action << "/" << c.state;
    }
    // Looks disabled: drawn inactive without focus.
    aThemedButton off;
    off.looksEnabled = false;
    auto calls = Draw(off, false, ODA_DRAWENTIRE, ODS_FOCUS);
    // The first call's last argument carries the frame-control flags, so looksEnabled being false
    // must add DFCS_INACTIVE even though the state holds no ODS_DISABLED.
    EXPECT_EQ(calls[0].args.back(), DFCS_BUTTONPUSH | DFCS_INACTIVE);
    for (const auto& call : calls) EXPECT_NE(call.name, "DrawFocusRect");
}

TEST(ThemedButtonDrawing, ThemedStatesAndCentredCaption) {
    struct Case {
        uint32_t action, state;
        int part;  // 0: nothing drawn
        uint32_t textFlags;
    };
    const Case cases[] = {
        {ODA_DRAWENTIRE, 0, PBS_NORMAL, DST_PREFIXTEXT},
        {ODA_SELECT, ODS_SELECTED, PBS_PRESSED, DST_PREFIXTEXT},
        {ODA_DRAWENTIRE, ODS_HOTLIGHT, PBS_HOT, DST_PREFIXTEXT},
        {ODA_FOCUS, 0, PBS_DEFAULTED, DST_PREFIXTEXT},
        {ODA_DRAWENTIRE, ODS_DISABLED, PBS_DISABLED, DST_PREFIXTEXT | DSS_DISABLED},
        {0, ODS_FOCUS, 0, 0},
    };
    for (const Case& c : cases) {
        aThemedButton b;
        b.textColor = RGB(1, 2, 3);
        auto calls = Draw(b, true, c.action, c.state);
        // With action 0, nothing at all is drawn, not even the background.
        if (c.part == 0) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        // Worked numbers: (80-28)/2 gives x 26, and for the 16-high text (24-16)/2-1 gives y 3.
        // Call 3 is not checked.
        ASSERT_GE(calls.size(), 5u);
        EXPECT_EQ(calls[0].name, "DrawThemeBackground");
        EXPECT_EQ(calls[0].args, (std::vector<int64_t>{BP_PUSHBUTTON, c.part, 0, 0, 80, 24}));
        EXPECT_EQ(calls[1].text, u"Help");  // measured without the '&'
        EXPECT_EQ(calls[2], (DeviceContext::Call{"SetTextColor", {RGB(1, 2, 3)}, u""}));
        // Centred by the width of "Help" (28) and one above the middle.
        EXPECT_EQ(calls[4], (DeviceContext::Call{"DrawState", {26, 3, 28, 16, c.textFlags}, u"&Help"}));
    }
}
