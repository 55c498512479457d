/*
 * Turns owner-draw action and state bits into the theme part state, the unthemed item state, the
 * disabled-text choice and the caption position; each function is independent of the others.
 */
#include "runner/ThemedButton.h"

namespace aThemedButton {

int ChooseState(uint32_t action, uint32_t state, bool looksEnabled) {
    if ((state & kStateDisabled) != 0 || !looksEnabled) return kDisabled;
    const bool selected = (state & kStateSelected) != 0;
    const bool pressed = (action & kActionSelect) != 0 && selected;
    // Drawn on a full redraw, or on a select action that leaves the button unselected.
    const bool drawn = (action & kActionDrawEntire) != 0 || ((action & kActionSelect) != 0 && !selected);
    const bool hot = (state & kStateHot) != 0;
    // Defaulted by a focus action, or by held focus while the button is drawn anyway.
    const bool defaulted = (action & kActionFocus) != 0 || ((state & kStateFocus) != 0 && drawn);
    if (pressed) return kPressed;
    if (hot) return kHot;
    if (defaulted) return kDefaulted;
    if (drawn) return kNormal;
    return 0;
}

uint32_t PlainState(uint32_t state, bool looksEnabled) {
    if (looksEnabled) return state;
    return (state | kStateDisabled) & ~(kStateFocus | kStateHot);
}

bool TextLooksDisabled(uint32_t action, uint32_t state, bool looksEnabled) {
    return (action & kActionDrawEntire) != 0 && ((state & kStateDisabled) != 0 || !looksEnabled);
}

Point TextOrigin(int itemWidth, int itemHeight, int textWidth, int textHeight) {
    // E.g. a 100 by 30 item with 40 by 14 text gives (30, 7); integer division rounds odd gaps
    // toward zero, and text wider than the item gives a negative x.
    return Point{(itemWidth - textWidth) / 2, (itemHeight - textHeight) / 2 - 1};
}

}  // namespace aThemedButton
