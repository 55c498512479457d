// The Qt drawing back end: a device context that paints with a QPainter
// (on a widget or a QImage) and measures with QFontMetrics. Fonts map onto
// the DejaVu families when the face named is one of the platform's dialog
// faces, so pictures are the same on every machine with the fonts package.
#pragma once

#include <QFont>
#include <QPainter>

#include "platform/Gdi.h"

namespace desk {

QFont ToQFont(const plat::LogFont& font);
// The family drawn for a face name.
QString FamilyFor(std::u16string_view face);
QColor ToQColor(plat::COLORREF color);
QString ToQString(std::u16string_view text);
plat::String FromQString(const QString& text);
// The dialog font: 8-point "MS Shell Dlg" as the layout expects it.
plat::LogFont DialogFont();

class QtDC : public plat::DeviceContext {
public:
    explicit QtDC(QPainter& painter);
    bool HasTheme(std::u16string_view className) override;
    std::unique_ptr<plat::DeviceContext> CreateCompatibleDC() override;
    // The widget the painter paints on, for the style's look (may be null).
    void SetStyleWidget(const QWidget* widget) { widget_ = widget; }

protected:
    void PrimFillRect(const plat::Rect& rect, const plat::LogBrush& brush) override;
    void PrimLine(plat::Point from, plat::Point to, const plat::LogPen& pen) override;
    void PrimFocusRect(const plat::Rect& rect) override;
    void PrimFrameControl(const plat::Rect& rect, uint32_t type, uint32_t state) override;
    void PrimThemeBackground(int part, int state, const plat::Rect& rect) override;
    void PrimText(plat::Point p, std::u16string_view text, int underline, bool disabled) override;
    plat::Size PrimTextExtent(std::u16string_view text) override;
    plat::TextMetrics PrimTextMetrics() override;
    void PrimBlit(const plat::Rect& dest, const plat::Bitmap& source, const plat::Rect& src, uint32_t rop) override;
    void StateChanged() override;

private:
    QPainter& p_;
    const QWidget* widget_ = nullptr;
};

}  // namespace desk
