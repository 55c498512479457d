/*
 * Draws the button with the visual style's push-button part when the device context has a "Button"
 * theme. ChooseState picks the part state from the owner-draw bits, then the background is drawn,
 * and the caption is measured without its "&" marks and drawn centred. Without that theme,
 * PlainState folds looksEnabled into the item state and the base class draws the plain look.
 */
#include "applib/ThemedButton.h"

using namespace plat;


// Examples: a focus action alone (4) with state 0 gives kDefaulted (5). A select action on an
// unselected button that is neither hot nor focused gives kNormal. A focus state counts only
// together with a drawing action.
int aThemedButton::ChooseState(uint32_t action, uint32_t state, bool looksEnabled) {
    if ((state & kStateDisabled) != 0 || !looksEnabled) return kDisabled;
    const bool selected = (state & kStateSelected) != 0;
    const bool pressed = (action & kActionSelect) != 0 && selected;
    const bool drawn = (action & kActionDrawEntire) != 0 || ((action & kActionSelect) != 0 && !selected);
    const bool hot = (state & kStateHot) != 0;
    const bool defaulted = (action & kActionFocus) != 0 || ((state & kStateFocus) != 0 && drawn);
    if (pressed) return kPressed;
    if (hot) return kHot;
    if (defaulted) return kDefaulted;
    if (drawn) return kNormal;
    return 0;
}

uint32_t aThemedButton::PlainState(uint32_t state, bool looksEnabled) {
    if (looksEnabled) return state;
    return (state | kStateDisabled) & ~(kStateFocus | kStateHot);
}

bool aThemedButton::TextLooksDisabled(uint32_t action, uint32_t state, bool looksEnabled) {
    return (action & kActionDrawEntire) != 0 && ((state & kStateDisabled) != 0 || !looksEnabled);
}

// Example: an 80 by 24 item with 40 by 14 text gives (20, 4). Division truncates, and text wider
// than the item gives a negative x.
aThemedButton::Point aThemedButton::TextOrigin(int itemWidth, int itemHeight, int textWidth, int textHeight) {
    return Point{(itemWidth - textWidth) / 2, (itemHeight - textHeight) / 2 - 1};
}

void aThemedButton::DrawItem(plat::DrawItem& item) {
    if (item.ctlType != ODT_BUTTON || !item.dc) return;
    DeviceContext& dc = *item.dc;
    if (!dc.HasTheme(u"Button")) {
        item.itemState = PlainState(item.itemState, looksEnabled);
        qelOwnerDrawButton::DrawItem(item);
        return;
    }
    int state = ChooseState(item.itemAction, item.itemState, looksEnabled);
    // A 0 state leaves the item untouched, background included.
    if (state == 0) return;
    dc.DrawThemeBackground(BP_PUSHBUTTON, state, item.rcItem);
    String text = ButtonText(200);
    if (text.IsEmpty()) return;
    // The extent is taken without the "&" marks so that the centring matches the text that
    // DST_PREFIXTEXT draws.
    Size extent = dc.GetTextExtent(MeasuringText(text.ToStd()));
    dc.SetTextColor(textColor);
    dc.SetBkMode(TRANSPARENT);
    Point at = TextOrigin(item.rcItem.Width(), item.rcItem.Height(), extent.cx, extent.cy);
    uint32_t flags = DST_PREFIXTEXT;
    if (TextLooksDisabled(item.itemAction, item.itemState, looksEnabled)) flags |= DSS_DISABLED;
    dc.DrawState(text.View(), item.rcItem.left + at.x, item.rcItem.top + at.y, extent.cx, extent.cy, flags);
}
