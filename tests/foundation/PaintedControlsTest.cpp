/*
 * Tests three painted-control helpers: qelColorLabel, qelOwnerDrawButton and qelColorEdit. Each
 * test attaches a helper to a Window made by the local Control function, then calls the callback
 * that Attach installed (onPaint, onDrawItem or onCtlColor) with a RecordingDC. It then compares
 * the recorded drawing calls by name, numeric arguments and text. Attach must come before any
 * callback. A label that is destroyed clears onPaint on its window, and a label or button whose
 * window dies first reports no window afterwards. Most tests are tables whose failures are tagged
 * with the case name.
 */
#include <gtest/gtest.h>

#include "foundation/PaintedControls.h"

using namespace plat;
using Call = DeviceContext::Call;

namespace {

// Returns an owned window of the given kind with text, style and rectangle already set. Each test
// declares it before the control it attaches, so the control is destroyed first and detaches from
// a window that still exists.
std::unique_ptr<Window> Control(ControlKind kind, const char16_t* text, uint32_t style, Rect rect) {
    auto w = std::make_unique<Window>(1000, kind);
    w->SetText(text);
    w->SetStyle(style);
    w->SetRect(rect);
    return w;
}

}  // namespace

// font and brush point into the label's own logFont and logBrush, so assigning those members later
// changes what is painted without re-pointing anything.
TEST(ColorLabel, StartsTransparentWhiteOnBlackWithTheSystemFont) {
    qelColorLabel label;
    EXPECT_EQ(label.font, &label.logFont);
    EXPECT_EQ(label.brush, &label.logBrush);
    EXPECT_EQ(label.bkMode, TRANSPARENT);
    EXPECT_EQ(label.bkColor, 0xFFFFFFu);
    EXPECT_EQ(label.textColor, 0u);
    EXPECT_EQ(label.logFont, StockFont(SYSTEM_FONT));
    EXPECT_EQ(label.logBrush, (LogBrush{BS_HOLLOW, 0, HS_DIAGCROSS}));
}

// Only the expected values are compared here. In the table, WS_EX_RIGHT turns the SS_LEFT result
// into the SS_RIGHT result, and WS_EX_RTLREADING adds bits to the SS_SIMPLE result rather than
// replacing it.
TEST(ColorLabel, FormatFollowsTheStyles) {
    struct Case {
        uint32_t style, exStyle, format;
    };
    const Case cases[] = {
        {SS_LEFT, 0, 0x10},
        {SS_CENTER, 0, 0x11},
        {SS_RIGHT, 0, 0x12},
        {SS_SIMPLE, 0, 0x20},
        {SS_ICON, 0, 0},
        {SS_LEFT | SS_NOPREFIX, 0, 0x810},
        {SS_CENTER | SS_CENTERIMAGE, 0, 0x35},
        {SS_LEFT, WS_EX_RIGHT, 0x12},
        {SS_SIMPLE, WS_EX_RTLREADING, 0x20020},
    };
    // The style is streamed so that a failing row can be identified.
    for (const Case& c : cases) EXPECT_EQ(qelColorLabel::FormatFor(c.style, c.exStyle), c.format) << c.style;
}

// Each case gives the brush that FillRect must receive. Transparent with a hollow brush becomes
// BS_NULL with colour and hatch 0. Opaque with a hollow brush passes the brush through unchanged.
// The solidBrush switch turns it into BS_SOLID, keeping the colour and zeroing the hatch. A
// hatched brush is passed unchanged.
TEST(ColorLabel, PaintsBackgroundThenText) {
    struct Case {
        const char* name;
        uint8_t solid;
        int mode;
        LogBrush brush;
        LogBrush filled;
    };
    const Case cases[] = {
        {"transparent hollow: null brush", 0, TRANSPARENT, {BS_HOLLOW, 0x123456, 5}, {BS_NULL, 0, 0}},
        {"opaque hollow: the description", 0, OPAQUE, {BS_HOLLOW, 0x123456, 5}, {BS_HOLLOW, 0x123456, 5}},
        {"solid switch", 1, TRANSPARENT, {BS_HOLLOW, 0x00FF00, 5}, {BS_SOLID, 0x00FF00, 0}},
        {"hatched", 0, TRANSPARENT, {BS_HATCHED, 0xFF, HS_CROSS}, {BS_HATCHED, 0xFF, HS_CROSS}},
    };
    for (const Case& c : cases) {
        // The rectangle from 5,5 to 105,25 is 100 by 20, and the expected fill and text rectangles
        // are 0,0,100,20, so painting uses client coordinates.
        auto w = Control(ControlKind::Static, u"Hello", SS_LEFT, {5, 5, 105, 25});
        qelColorLabel label;
        label.solidBrush = c.solid;
        label.bkMode = c.mode;
        label.logBrush = c.brush;
        label.textColor = RGB(0, 0, 128);
        label.Attach(*w);
        RecordingDC dc;
        ASSERT_TRUE(w->onPaint) << c.name;
        w->onPaint(*w, dc);
        const auto& calls = dc.Calls();
        // Only the first six calls are pinned, in this order: text colour, background mode,
        // background colour, fill, font, then text. Any later calls are not checked.
        ASSERT_GE(calls.size(), 6u) << c.name;
        EXPECT_EQ(calls[0], (Call{"SetTextColor", {RGB(0, 0, 128)}, u""})) << c.name;
        EXPECT_EQ(calls[1], (Call{"SetBkMode", {c.mode}, u""})) << c.name;
        // The background colour is the default bkColor, because this test never changes it.
        EXPECT_EQ(calls[2], (Call{"SetBkColor", {0xFFFFFF}, u""})) << c.name;
        EXPECT_EQ(calls[3], (Call{"FillRect", {0, 0, 100, 20, c.filled.style, c.filled.color,
                                                static_cast<int64_t>(c.filled.hatch)}, u""}))
            << c.name;
        EXPECT_EQ(calls[4].name, "SelectFont") << c.name;
        // With SS_LEFT the text is drawn with DT_WORDBREAK alone, over the same client rectangle
        // as the fill.
        EXPECT_EQ(calls[5], (Call{"DrawText", {0, 0, 100, 20, DT_WORDBREAK}, u"Hello"})) << c.name;
    }
}

// With empty text the background is still filled once, but no font is selected and no text is
// drawn.
TEST(ColorLabel, EmptyTextFillsOnly) {
    auto w = Control(ControlKind::Static, u"", SS_LEFT, {0, 0, 40, 10});
    qelColorLabel label;
    label.logBrush = LogBrush{BS_SOLID, RGB(255, 255, 0), 0};
    label.Attach(*w);
    RecordingDC dc;
    w->onPaint(*w, dc);
    EXPECT_EQ(dc.CallsNamed("FillRect").size(), 1u);
    EXPECT_TRUE(dc.CallsNamed("DrawText").empty());
    EXPECT_TRUE(dc.CallsNamed("SelectFont").empty());
}

// SS_CENTERIMAGE adds DT_VCENTER and DT_SINGLELINE to DT_WORDBREAK, and the text is still drawn
// exactly once.
TEST(ColorLabel, CenterImageDrawsOneVerticallyCentredLine) {
    auto w = Control(ControlKind::Static, u"Mid", SS_CENTERIMAGE, {0, 0, 70, 48});
    qelColorLabel label;
    label.Attach(*w);
    RecordingDC dc;
    w->onPaint(*w, dc);
    auto texts = dc.CallsNamed("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].args[4], DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE);
}

// The label goes out of scope while the window lives on, and its destruction must clear onPaint.
TEST(ColorLabel, DetachStopsPainting) {
    auto w = Control(ControlKind::Static, u"x", 0, {0, 0, 1, 1});
    {
        qelColorLabel label;
        label.Attach(*w);
        EXPECT_TRUE(w->onPaint);
    }
    EXPECT_FALSE(w->onPaint);
}

namespace {

// drawn says whether a frame and text are expected, frame holds the DrawFrameControl state,
// textFlags holds the DrawState flags, and focus says whether a focus rectangle is expected.
struct ButtonCase {
    const char* name;
    uint32_t action;
    uint32_t state;
    bool drawn;
    uint32_t frame;
    uint32_t textFlags;
    bool focus;
};

}  // namespace

// ODA_FOCUS alone draws just the focus rectangle, unless the state has ODS_DISABLED, in which case
// the frame and text are drawn as well. ODS_SELECTED adds DFCS_PUSHED, and ODS_DISABLED adds
// DFCS_INACTIVE.
TEST(OwnerDrawButton, DrawsForEachActionAndState) {
    const ButtonCase cases[] = {
        {"entire", ODA_DRAWENTIRE, 0, true, DFCS_BUTTONPUSH, DST_PREFIXTEXT, false},
        {"pressed", ODA_SELECT, ODS_SELECTED, true, DFCS_BUTTONPUSH | DFCS_PUSHED, DST_PREFIXTEXT, false},
        {"released", ODA_SELECT, 0, true, DFCS_BUTTONPUSH, DST_PREFIXTEXT, false},
        {"disabled entire", ODA_DRAWENTIRE, ODS_DISABLED, true, DFCS_BUTTONPUSH | DFCS_INACTIVE,
         DST_PREFIXTEXT | DSS_DISABLED, false},
        {"disabled focus only", ODA_FOCUS, ODS_DISABLED, true, DFCS_BUTTONPUSH | DFCS_INACTIVE, DST_PREFIXTEXT, true},
        {"focus only", ODA_FOCUS, ODS_FOCUS, false, 0, 0, true},
        {"entire with focus", ODA_DRAWENTIRE, ODS_FOCUS, true, DFCS_BUTTONPUSH, DST_PREFIXTEXT, true},
    };
    for (const ButtonCase& c : cases) {
        auto w = Control(ControlKind::Button, u"&Help", BS_OWNERDRAW, {0, 0, 80, 24});
        qelOwnerDrawButton button;
        button.textColor = RGB(200, 0, 0);
        button.Attach(*w);
        RecordingDC dc;
        DrawItem item;
        item.ctlType = ODT_BUTTON;
        item.itemAction = c.action;
        item.itemState = c.state;
        item.dc = &dc;
        item.rcItem = {0, 0, 80, 24};
        w->onDrawItem(item);
        auto frames = dc.CallsNamed("DrawFrameControl");
        auto states = dc.CallsNamed("DrawState");
        auto focus = dc.CallsNamed("DrawFocusRect");
        if (c.drawn) {
            ASSERT_EQ(frames.size(), 1u) << c.name;
            EXPECT_EQ(frames[0].args, (std::vector<int64_t>{0, 0, 80, 24, DFC_BUTTON, c.frame})) << c.name;
            ASSERT_EQ(states.size(), 1u) << c.name;
            // "Help" is 28 wide, 16 high: x = (80 - 28) / 2, y = (24 - 16) / 2 - 1.
            EXPECT_EQ(states[0].args, (std::vector<int64_t>{26, 3, 28, 16, c.textFlags})) << c.name;
            EXPECT_EQ(states[0].text, u"&Help") << c.name;
            // The text is measured without the "&" prefix marker, while DrawState receives the
            // marked text together with DST_PREFIXTEXT.
            EXPECT_EQ(dc.CallsNamed("GetTextExtent")[0].text, u"Help") << c.name;
        } else {
            EXPECT_TRUE(frames.empty()) << c.name;
            EXPECT_TRUE(states.empty()) << c.name;
        }
        if (c.focus) {
            ASSERT_EQ(focus.size(), 1u) << c.name;
            // The focus rectangle is the item rectangle 0,0,80,24 inset by 3 on every side.
            EXPECT_EQ(focus[0].args, (std::vector<int64_t>{3, 3, 77, 21})) << c.name;
            // The call just before the last one resets the text colour to 0.
            EXPECT_EQ(dc.Calls()[dc.Calls().size() - 2], (Call{"SetTextColor", {0}, u""})) << c.name;
        } else {
            EXPECT_TRUE(focus.empty()) << c.name;
        }
    }
}

// A ctlType other than ODT_BUTTON records no calls at all. A 250-character text reaches DrawState
// cut to 199 characters.
TEST(OwnerDrawButton, OnlyButtonsAndAtMost199Characters) {
    auto w = Control(ControlKind::Button, u"", BS_OWNERDRAW, {0, 0, 10, 10});
    w->SetText(String(u'x', 250));
    qelOwnerDrawButton button;
    button.Attach(*w);
    RecordingDC dc;
    DrawItem item;
    item.ctlType = 3;  // a list box item: nothing happens
    item.dc = &dc;
    item.rcItem = {0, 0, 10, 10};
    w->onDrawItem(item);
    EXPECT_TRUE(dc.Calls().empty());
    item.ctlType = ODT_BUTTON;
    w->onDrawItem(item);
    EXPECT_EQ(dc.CallsNamed("DrawState")[0].text.size(), 199u);
}

// Before any edit query, other control kinds get no brush. A CTLCOLOR_EDIT query sets the text
// colour, transparent mode and bkColor, then returns a solid brush of brushColor. In OPAQUE mode
// with nullBrush set, the stock null brush is returned; after that, other kinds get whichever
// brush was returned last.
TEST(ColorEdit, AnswersItsColoursAndBrush) {
    qelColorEdit edit;
    EXPECT_EQ(edit.bkColor, 0x02E3E3E3u);
    EXPECT_EQ(edit.brushColor, SysColor(COLOR_MENU));
    EXPECT_EQ(edit.nullBrush, 1);
    auto w = Control(ControlKind::Edit, u"", 0, {0, 0, 10, 10});
    edit.Attach(*w);
    RecordingDC dc;
    // Other kinds before any query: no brush.
    EXPECT_EQ(w->onCtlColor(*w, dc, 3), nullptr);
    edit.textColor = RGB(1, 1, 1);
    const LogBrush* b = w->onCtlColor(*w, dc, CTLCOLOR_EDIT);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b, (LogBrush{BS_SOLID, SysColor(COLOR_MENU), 0}));
    EXPECT_EQ(dc.Calls()[0], (Call{"SetTextColor", {RGB(1, 1, 1)}, u""}));
    EXPECT_EQ(dc.Calls()[1], (Call{"SetBkMode", {TRANSPARENT}, u""}));
    EXPECT_EQ(dc.Calls()[2], (Call{"SetBkColor", {0x02E3E3E3}, u""}));
    // Opaque with the null-brush switch: the stock null brush.
    edit.bkMode = OPAQUE;
    b = w->onCtlColor(*w, dc, CTLCOLOR_STATIC);
    EXPECT_EQ(b->style, BS_NULL);
    // Opaque without the switch: solid again; other kinds keep the last.
    edit.nullBrush = 0;
    b = w->onCtlColor(*w, dc, CTLCOLOR_EDIT);
    EXPECT_EQ(b->style, BS_SOLID);
    EXPECT_EQ(w->onCtlColor(*w, dc, 3)->style, BS_SOLID);
}

// Both windows are destroyed inside the block while the controls live on, so GetWindow must return
// null afterwards and not a dangling pointer.
TEST(PaintedControls, ForgetTheirWindowWhenItGoesFirst) {
    qelColorLabel label;
    qelOwnerDrawButton button;
    {
        auto w = Control(ControlKind::Static, u"x", 0, {0, 0, 10, 10});
        auto b = Control(ControlKind::Button, u"y", 0, {0, 0, 10, 10});
        label.Attach(*w);
        button.Attach(*b);
        EXPECT_EQ(label.GetWindow(), w.get());
        EXPECT_EQ(button.GetWindow(), b.get());
    }
    EXPECT_EQ(label.GetWindow(), nullptr);
    EXPECT_EQ(button.GetWindow(), nullptr);
}
