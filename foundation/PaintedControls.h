// Painted controls: a label that paints its own background and text, an
// owner-drawn push button with its own text colour, and an edit control that
// answers its own colours. Each attaches to a control of a dialog model
// (platform/Window.h) and paints through the drawing layer, so the recording
// and the desktop back ends see the same calls.
//
// Contract: the owning dialog constructs the control, sets the public
// colour and font fields, then attaches it to the template's control before
// the dialog is shown; the control must outlive the attachment (Detach, or
// the window's end).
#pragma once

#include <cstdint>

#include "platform/Gdi.h"
#include "platform/Window.h"

class qelColorLabel {
public:
    qelColorLabel();
    virtual ~qelColorLabel();
    qelColorLabel(const qelColorLabel&) = delete;
    qelColorLabel& operator=(const qelColorLabel&) = delete;

    void Attach(plat::Window& window);
    void Detach();
    plat::Window* GetWindow() const { return window_.Get(); }

    // Paints the attached window's client area.
    virtual void OnPaint(plat::DeviceContext& dc);
    // The DrawText format for a label's styles.
    static uint32_t FormatFor(uint32_t style, uint32_t exStyle);

    plat::LogFont* font;             // the font drawn with (&logFont)
    plat::LogBrush* brush;           // the background description (&logBrush)
    uint8_t solidBrush = 0;          // 1: a solid brush of the description's colour
    int32_t bkMode = plat::TRANSPARENT;
    plat::COLORREF bkColor = 0xFFFFFF;
    plat::COLORREF textColor = 0;
    plat::LogFont logFont;
    plat::LogBrush logBrush{plat::BS_HOLLOW, 0, plat::HS_DIAGCROSS};

private:
    plat::WindowRef window_;
};

class qelOwnerDrawButton {
public:
    qelOwnerDrawButton() = default;
    virtual ~qelOwnerDrawButton();
    qelOwnerDrawButton(const qelOwnerDrawButton&) = delete;
    qelOwnerDrawButton& operator=(const qelOwnerDrawButton&) = delete;

    void Attach(plat::Window& window);
    void Detach();
    plat::Window* GetWindow() const { return window_.Get(); }

    // The owner-draw record's handler.
    virtual void DrawItem(plat::DrawItem& item);

    plat::COLORREF textColor = 0;

protected:
    // The window text as drawn (at most maxChars characters).
    plat::String ButtonText(int maxChars) const;

private:
    plat::WindowRef window_;
};

class qelColorEdit {
public:
    qelColorEdit();
    virtual ~qelColorEdit();
    qelColorEdit(const qelColorEdit&) = delete;
    qelColorEdit& operator=(const qelColorEdit&) = delete;

    void Attach(plat::Window& window);
    void Detach();

    // The reflected colour query: sets the context's colours and answers
    // the brush (kept until the next query), or null.
    virtual const plat::LogBrush* CtlColor(plat::DeviceContext& dc, int kind);

    plat::COLORREF textColor = 0;
    plat::COLORREF bkColor = plat::PALETTERGB(227, 227, 227);
    int32_t bkMode = plat::TRANSPARENT;
    plat::COLORREF brushColor;
    uint8_t nullBrush = 1;

private:
    plat::LogBrush brush_;
    bool hasBrush_ = false;
    plat::WindowRef window_;
};
