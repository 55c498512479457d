// The drawing decisions of the themed owner-drawn push button, as plain
// functions that the window layer calls when it paints one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace aThemedButton {

// Owner-draw bits: actions and states.
constexpr uint32_t kActionDrawEntire = 1;
constexpr uint32_t kActionSelect = 2;
constexpr uint32_t kActionFocus = 4;
constexpr uint32_t kStateSelected = 1;
constexpr uint32_t kStateDisabled = 4;
constexpr uint32_t kStateFocus = 0x10;
constexpr uint32_t kStateHot = 0x40;

// Theme part states of a push button.
constexpr int kNormal = 1;
constexpr int kHot = 2;
constexpr int kPressed = 3;
constexpr int kDisabled = 4;
constexpr int kDefaulted = 5;

// The part state to draw, or 0 when nothing is drawn. looksEnabled false
// draws as disabled. When several conditions hold the strongest wins:
// disabled, then pressed, then hot, then defaulted, then normal.
int ChooseState(uint32_t action, uint32_t state, bool looksEnabled);

// The item state used by the plain (unthemed) look: with looksEnabled
// false the disabled bit is set and the focus and hot bits cleared.
uint32_t PlainState(uint32_t state, bool looksEnabled);

// The text drawn disabled: on a draw-entire action of a disabled button.
bool TextLooksDisabled(uint32_t action, uint32_t state, bool looksEnabled);

struct Point {
    int x;
    int y;
};
// Where the caption goes: centred by the measured width of the text
// without its "&" marks, one unit above the vertical centre.
Point TextOrigin(int itemWidth, int itemHeight, int textWidth, int textHeight);

// The caption without "&" marks (a doubled "&&" stays one "&"), for
// measuring.
template <typename String>
String MeasuringText(const String& caption) {
    String out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out.push_back(caption[i]);
                ++i;
            }
            continue;
        }
        out.push_back(caption[i]);
    }
    return out;
}

}  // namespace aThemedButton
