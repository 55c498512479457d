// Painted controls: label painting, owner-drawn button drawing and the edit
// control's colour answer.
#include "foundation/PaintedControls.h"

using namespace plat;

// ---------------------------------------------------------------- label

qelColorLabel::qelColorLabel() : font(&logFont), brush(&logBrush), logFont(StockFont(SYSTEM_FONT)) {}

// The paint handler installed by Attach captures this, so the destructor detaches first;
// afterwards the window no longer calls into the destroyed label.
qelColorLabel::~qelColorLabel() { Detach(); }

void qelColorLabel::Attach(Window& window) {
    // Detaching first clears the handler on any previously attached window, so one label never
    // paints two windows.
    Detach();
    window_ = &window;
    window.onPaint = [this](Window&, DeviceContext& dc) { OnPaint(dc); };
}

void qelColorLabel::Detach() {
    if (window_) window_->onPaint = nullptr;
    window_ = nullptr;
}

uint32_t qelColorLabel::FormatFor(uint32_t style, uint32_t exStyle) { return StaticTextFormat(style, exStyle); }

// The background is filled on every paint, even when there is no text to draw.
void qelColorLabel::OnPaint(DeviceContext& dc) {
    if (!window_) return;
    dc.SetTextColor(textColor);
    dc.SetBkMode(bkMode);
    dc.SetBkColor(bkColor);
    LogBrush paint;
    // A nonzero solidBrush keeps only the description's colour and drops its style and hatch.
    if (solidBrush) paint = LogBrush{BS_SOLID, brush->color, 0};
    else paint = *brush;
    // The stock null brush is used only for a transparent label whose own hollow description is in
    // use.
    if (bkMode == TRANSPARENT && brush->style == BS_HOLLOW && !solidBrush) paint = StockBrush(NULL_BRUSH);
    Rect client = window_->ClientRect();
    dc.FillRect(client, paint);
    const String& text = window_->GetText();
    if (text.IsEmpty()) return;
    // The previous font is kept and selected again after DrawText, so the context returns to its
    // earlier font.
    LogFont old = dc.SelectFont(*font);
    dc.DrawText(text.View(), client, FormatFor(window_->Style(), window_->ExStyle()));
    dc.SelectFont(old);
}

// ---------------------------------------------------------------- owner-drawn button

qelOwnerDrawButton::~qelOwnerDrawButton() { Detach(); }

void qelOwnerDrawButton::Attach(Window& window) {
    Detach();
    window_ = &window;
    window.onDrawItem = [this](plat::DrawItem& item) { DrawItem(item); };
}

void qelOwnerDrawButton::Detach() {
    if (window_) window_->onDrawItem = nullptr;
    window_ = nullptr;
}

String qelOwnerDrawButton::ButtonText(int maxChars) const {
    if (!window_) return String();
    const String& t = window_->GetText();
    return t.GetLength() > maxChars ? t.Left(maxChars) : t;
}

namespace {

// Measures the text without its "&" prefix markers, because DST_PREFIXTEXT draws those markers as
// underlines rather than as characters.
String WithoutAmpersands(const String& text) {
    String s = text;
    s.Replace(u"&", u"");
    return s;
}

}  // namespace

void qelOwnerDrawButton::DrawItem(plat::DrawItem& item) {
    if (item.ctlType != ODT_BUTTON || !item.dc) return;
    DeviceContext& dc = *item.dc;
    uint32_t frame = DFCS_BUTTONPUSH;
    bool draw = false;
    // The pushed frame appears only when the selection action reports the button as selected; a
    // focus-only action leaves draw false and toggles just the focus rectangle.
    if ((item.itemAction & ODA_SELECT) && (item.itemState & ODS_SELECTED)) {
        frame = DFCS_BUTTONPUSH | DFCS_PUSHED;
        draw = true;
    }
    if (item.itemAction & ODA_DRAWENTIRE) draw = true;
    if ((item.itemAction & ODA_SELECT) && !(item.itemState & ODS_SELECTED)) draw = true;
    if (item.itemState & ODS_DISABLED) {
        frame |= DFCS_INACTIVE;
        draw = true;
    }
    if (draw) {
        dc.DrawFrameControl(item.rcItem, DFC_BUTTON, frame);
        String text = ButtonText(199);
        if (!text.IsEmpty()) {
            Size extent = dc.GetTextExtent(WithoutAmpersands(text).View());
            dc.SetTextColor(textColor);
            dc.SetBkMode(TRANSPARENT);
            uint32_t flags = DST_PREFIXTEXT;
            if ((item.itemAction & ODA_DRAWENTIRE) && (item.itemState & ODS_DISABLED)) flags |= DSS_DISABLED;
            // The text is centred from rcItem.right and rcItem.bottom alone: right 100 and cx 60
            // give x 20, and bottom 30 and cy 16 give y 6.
            dc.DrawState(text.View(), (item.rcItem.right - extent.cx) / 2,
                         (item.rcItem.bottom - extent.cy) / 2 - 1, extent.cx, extent.cy, flags);
        }
    }
    // The focus rectangle is drawn inset by 3 on every side, whether focus changed or a full
    // redraw happens while the button is focused.
    if ((item.itemAction & ODA_FOCUS) || (draw && (item.itemState & ODS_FOCUS))) {
        dc.SetTextColor(0);
        Rect focus = item.rcItem;
        focus.Inflate(-3, -3);
        dc.DrawFocusRect(focus);
    }
}

// ---------------------------------------------------------------- edit

qelColorEdit::qelColorEdit() : brushColor(SysColor(COLOR_MENU)) {}

qelColorEdit::~qelColorEdit() { Detach(); }

void qelColorEdit::Attach(Window& window) {
    Detach();
    window_ = &window;
    window.onCtlColor = [this](Window&, DeviceContext& dc, int kind) { return CtlColor(dc, kind); };
}

void qelColorEdit::Detach() {
    if (window_) window_->onCtlColor = nullptr;
    window_ = nullptr;
}

// Only edit and static queries set colours and rebuild brush_. Other kinds return the brush from
// the last such query, or null before the first one.
const LogBrush* qelColorEdit::CtlColor(DeviceContext& dc, int kind) {
    if (kind == CTLCOLOR_EDIT || kind == CTLCOLOR_STATIC) {
        dc.SetTextColor(textColor);
        dc.SetBkMode(bkMode);
        dc.SetBkColor(bkColor);
        // A solid brush of brushColor is used unless the mode is opaque and nullBrush is set.
        if (bkMode == TRANSPARENT || !nullBrush) brush_ = LogBrush{BS_SOLID, brushColor, 0};
        else brush_ = StockBrush(NULL_BRUSH);
        hasBrush_ = true;
    }
    return hasBrush_ ? &brush_ : nullptr;
}
