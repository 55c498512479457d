// The themed owner-drawn push button of the programs: drawn with the
// visual style when the context has one for buttons, else with the plain
// owner-drawn look. The drawing decisions are plain static functions, so
// they are tested without drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/PaintedControls.h"

class aThemedButton : public qelOwnerDrawButton {
public:
    // Owner-draw bits: actions and states.
    static constexpr uint32_t kActionDrawEntire = 1;
    static constexpr uint32_t kActionSelect = 2;
    static constexpr uint32_t kActionFocus = 4;
    static constexpr uint32_t kStateSelected = 1;
    static constexpr uint32_t kStateDisabled = 4;
    static constexpr uint32_t kStateFocus = 0x10;
    static constexpr uint32_t kStateHot = 0x40;

    // Theme part states of a push button.
    static constexpr int kNormal = 1;
    static constexpr int kHot = 2;
    static constexpr int kPressed = 3;
    static constexpr int kDisabled = 4;
    static constexpr int kDefaulted = 5;

    // The part state to draw, or 0 when nothing is drawn. looksEnabled false
    // draws as disabled. When several conditions hold the strongest wins:
    // disabled, then pressed, then hot, then defaulted, then normal.
    static int ChooseState(uint32_t action, uint32_t state, bool looksEnabled);

    // The item state used by the plain (unthemed) look: with looksEnabled
    // false the disabled bit is set and the focus and hot bits cleared.
    static uint32_t PlainState(uint32_t state, bool looksEnabled);

    // The text drawn disabled: on a draw-entire action of a disabled button.
    static bool TextLooksDisabled(uint32_t action, uint32_t state, bool looksEnabled);

    struct Point {
        int x;
        int y;
    };
    // Where the caption goes: centred by the measured width of the text
    // without its "&" marks, one unit above the vertical centre.
    static Point TextOrigin(int itemWidth, int itemHeight, int textWidth, int textHeight);

    // The caption without "&" marks (a doubled "&&" stays one "&"), for
    // measuring.
    template <typename String>
    static String MeasuringText(const String& caption) {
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

    // Draws the button: the style's push-button background in the chosen
    // state and the caption (at most 200 characters) in the button's text
    // colour; without a style for buttons, the plain owner-drawn look.
    void DrawItem(plat::DrawItem& item) override;

    // False draws the button as disabled whatever its window state.
    bool looksEnabled = true;
};
