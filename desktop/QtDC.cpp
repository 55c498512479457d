// The Qt drawing back end.
#include "desktop/QtDC.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>

#include <cstdlib>

namespace desk {

using namespace plat;

// Reinterprets the UTF-16 code units directly as QChar; the length is passed explicitly, so the
// view need not be null-terminated.
QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// QString::size counts UTF-16 code units, the same units utf16() returns, so the String gets
// exactly the text's code units.
String FromQString(const QString& text) {
    return String(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

// Only the part returned by ColorRgbPart goes into the QColor, so any other bits of the COLORREF
// never affect the drawn colour.
QColor ToQColor(COLORREF c) {
    COLORREF rgb = ColorRgbPart(c);
    return QColor(static_cast<int>(GetRValue(rgb)), static_cast<int>(GetGValue(rgb)), static_cast<int>(GetBValue(rgb)));
}

// The font every QtDC selects before anything else: a negative height, which ToQFont takes as an
// exact pixel size of 11, and normal weight.
LogFont DialogFont() {
    LogFont f;
    f.height = -11;
    f.weight = FW_NORMAL;
    f.SetFaceName(u"MS Shell Dlg");
    return f;
}

// Exact, case-sensitive matches only: an empty name and the listed sans faces become DejaVu Sans,
// the listed fixed-pitch faces DejaVu Sans Mono, Times New Roman DejaVu Serif, and any other name
// is passed through unchanged.
QString FamilyFor(std::u16string_view faceName) {
    std::u16string face(faceName);
    QString family;
    if (face.empty() || face.compare(u"MS Shell Dlg") == 0 || face.compare(u"MS Shell Dlg 2") == 0 || face.compare(u"MS Sans Serif") == 0 ||
        face.compare(u"System") == 0 || face.compare(u"Tahoma") == 0 || face.compare(u"Arial") == 0 || face.compare(u"Segoe UI") == 0)
        family = QStringLiteral("DejaVu Sans");
    else if (face.compare(u"Courier New") == 0 || face.compare(u"Courier") == 0 || face.compare(u"Fixedsys") == 0 || face.compare(u"Consolas") == 0)
        family = QStringLiteral("DejaVu Sans Mono");
    else if (face.compare(u"Times New Roman") == 0)
        family = QStringLiteral("DejaVu Serif");
    else
        family = ToQString(face);
    return family;
}

QFont ToQFont(const LogFont& lf) {
    QFont f(FamilyFor(lf.FaceName()));
    // A negative height is the pixel size itself; a positive one is scaled by 13/16 with integer
    // division (16 gives 13, 1 gives 0, raised to 1); zero gives 11.
    int px = lf.height < 0 ? -lf.height : (lf.height > 0 ? std::max(1, lf.height * 13 / 16) : 11);
    f.setPixelSize(std::max(1, px));
    // A zero weight becomes 400; other weights are clamped to 100..900 and cast straight to
    // QFont::Weight, so the same numeric scale is used on both sides.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight ? lf.weight : 400, 100, 900)));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// SelectFont runs first so that StateChanged then puts the dialog font and the initial clip on the
// painter before any drawing.
QtDC::QtDC(QPainter& painter) : p_(painter) {
    SelectFont(DialogFont());
    StateChanged();
}

// Only the exact class name Button reports a theme; every other name returns false.
bool QtDC::HasTheme(std::u16string_view className) { return className.compare(u"Button") == 0; }

std::unique_ptr<DeviceContext> QtDC::CreateCompatibleDC() {
    // A memory context only serves as the source of a blit: it needs no
    // painter of its own.
    return std::make_unique<RecordingDC>();
}

namespace {

// Built from the Rect's left, top, Width and Height, since QRect takes an origin and a size rather
// than two edges.
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

// Called whenever the DC's state changes: sets the clip rectangle or turns clipping off, and
// converts the state's font again each time.
void QtDC::StateChanged() {
    const State& s = CurrentState();
    if (s.clipped) p_.setClipRect(ToQRect(s.clip));
    else p_.setClipping(false);
    p_.setFont(ToQFont(s.font));
}

void QtDC::PrimFillRect(const Rect& rect, const LogBrush& brush) {
    QRect r = ToQRect(rect);
    // Brush styles other than solid and hatched draw nothing.
    if (brush.style == BS_SOLID) {
        p_.fillRect(r, ToQColor(brush.color));
    } else if (brush.style == BS_HATCHED) {
        // Indexed by the brush's hatch value; values of 6 or more use the last entry.
        static const Qt::BrushStyle hatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // In opaque mode the background colour is filled first, so the gaps between hatch lines
        // show it rather than what lay below.
        if (CurrentState().bkMode == OPAQUE) p_.fillRect(r, ToQColor(CurrentState().bkColor));
        p_.fillRect(r, QBrush(ToQColor(brush.color), hatch[brush.hatch < 6 ? brush.hatch : 5]));
    }
}

void QtDC::PrimLine(Point from, Point to, const LogPen& pen) {
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    QPen qp(ToQColor(pen.color));
    // Widths of 1 or less, including 0, are drawn one pixel wide.
    qp.setWidth(pen.width <= 1 ? 1 : pen.width);
    // Pen styles of 5 and above fall back to a solid line.
    qp.setStyle(pen.style < 5 ? styles[pen.style] : Qt::SolidLine);
    // The pen is set inside save and restore so it does not carry over to later primitives.
    p_.save();
    p_.setPen(qp);
    p_.drawLine(from.x, from.y, to.x, to.y);
    p_.restore();
}

void QtDC::PrimFocusRect(const Rect& rect) {
    if (rect.IsEmpty()) return;
    p_.save();
    p_.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
    p_.setBrush(Qt::NoBrush);
    // The width and height are reduced by one because a one-pixel pen makes drawRect cover one
    // pixel more than its size; a 10 by 10 rect gives a 10 by 10 outline.
    p_.drawRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
    p_.restore();
}

void QtDC::PrimFrameControl(const Rect& rect, uint32_t type, uint32_t state) {
    if (rect.IsEmpty()) return;
    QRect r = ToQRect(rect);
    QColor face = ToQColor(SysColor(COLOR_BTNFACE)), light = ToQColor(SysColor(COLOR_BTNHIGHLIGHT)),
           shadow = ToQColor(SysColor(COLOR_BTNSHADOW)), dark = ToQColor(SysColor(COLOR_3DDKSHADOW));
    // Frame controls other than buttons are only filled with the face colour.
    if (type != DFC_BUTTON) {
        p_.fillRect(r, face);
        return;
    }
    // The low byte of state chooses the kind; a push button gets a face fill and a
    // three-dimensional edge.
    if ((state & 0xFF) == DFCS_BUTTONPUSH) {
        p_.fillRect(r, face);
        // QRect::right and bottom are the last pixels inside the rectangle, so lines drawn on them
        // stay within it.
        int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
        p_.save();
        // Pushed: a dark outer frame with a shadow frame one pixel inside it.
        if (state & DFCS_PUSHED) {
            p_.setPen(dark);
            p_.drawRect(l, t, r.width() - 1, r.height() - 1);
            p_.setPen(shadow);
            p_.drawRect(l + 1, t + 1, r.width() - 3, r.height() - 3);
        } else {
            // Raised: a light top and left edge, a dark bottom and right edge, and a shadow line
            // one pixel inside the bottom and right.
            p_.setPen(light);
            p_.drawLine(l, t, rr - 1, t);
            p_.drawLine(l, t, l, b - 1);
            p_.setPen(dark);
            p_.drawLine(l, b, rr, b);
            p_.drawLine(rr, t, rr, b);
            p_.setPen(shadow);
            p_.drawLine(l + 1, b - 1, rr - 1, b - 1);
            p_.drawLine(rr - 1, t + 1, rr - 1, b - 1);
        }
        p_.restore();
        return;
    }
    // Check boxes and radio buttons: a white box with a mark.
    p_.save();
    p_.fillRect(r, QColor(255, 255, 255));
    p_.setPen(shadow);
    // The radio test looks at the low four bits of state; anything else that reaches this point
    // gets a square box.
    if ((state & 0xF) == DFCS_BUTTONRADIO) p_.drawEllipse(r.adjusted(0, 0, -1, -1));
    else p_.drawRect(r.adjusted(0, 0, -1, -1));
    if (state & DFCS_CHECKED) {
        p_.setPen(QPen(QColor(0, 0, 0), 2));
        // The check mark is two two-pixel strokes, from the left middle down to the bottom centre
        // and then up to the top right, each inset by 3 pixels.
        p_.drawLine(r.left() + 3, r.center().y(), r.center().x(), r.bottom() - 3);
        p_.drawLine(r.center().x(), r.bottom() - 3, r.right() - 3, r.top() + 3);
    }
    p_.restore();
}

void QtDC::PrimThemeBackground(int part, int state, const Rect& rect) {
    (void)part;
    QStyleOptionButton opt;
    opt.rect = ToQRect(rect);
    opt.state = QStyle::State_Raised;
    if (state != PBS_DISABLED) opt.state |= QStyle::State_Enabled;
    // Pressed replaces Raised with Sunken and On, while keeping Enabled.
    if (state == PBS_PRESSED) opt.state = (opt.state & ~QStyle::State_Raised) | QStyle::State_Sunken | QStyle::State_On;
    if (state == PBS_HOT) opt.state |= QStyle::State_MouseOver;
    if (state == PBS_DEFAULTED) opt.features |= QStyleOptionButton::DefaultButton;
    p_.save();
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p_, widget_);
    p_.restore();
}

void QtDC::PrimText(Point pt, std::u16string_view text, int underline, bool disabled) {
    const State& s = CurrentState();
    QFont font = ToQFont(s.font);
    QFontMetrics fm(font);
    QString q = ToQString(text);
    int width = fm.horizontalAdvance(q);
    // The background is filled only for enabled text in opaque mode, over the text's advance width
    // and the font height; disabled text leaves the background as it is.
    if (s.bkMode == OPAQUE && !disabled) p_.fillRect(QRect(pt.x, pt.y, width, fm.height()), ToQColor(s.bkColor));
    auto drawAt = [&](int x, int y, const QColor& color) {
        p_.setPen(color);
        // pt.y is the top of the text, but drawText takes a baseline, so the ascent is added.
        p_.drawText(x, y + fm.ascent(), q);
        // underline is the code-unit index of the character to underline; a negative or
        // out-of-range index draws no underline. The line is drawn at least one pixel below the
        // baseline.
        if (underline >= 0 && underline < q.size()) {
            int ux = x + fm.horizontalAdvance(q.left(underline));
            int uw = fm.horizontalAdvance(q.mid(underline, 1));
            int uy = y + fm.ascent() + std::max(1, fm.underlinePos());
            p_.drawLine(ux, uy, ux + uw - 1, uy);
        }
    };
    p_.save();
    p_.setFont(font);
    if (disabled) {
        // The embossed look of greyed text.
        drawAt(pt.x + 1, pt.y + 1, ToQColor(SysColor(COLOR_BTNHIGHLIGHT)));
        drawAt(pt.x, pt.y, ToQColor(SysColor(COLOR_BTNSHADOW)));
    } else {
        drawAt(pt.x, pt.y, ToQColor(s.textColor));
    }
    p_.restore();
}

// The extent is measured with the state's font, the same font PrimText draws with.
Size QtDC::PrimTextExtent(std::u16string_view text) {
    QFontMetrics fm(ToQFont(CurrentState().font));
    return Size{fm.horizontalAdvance(ToQString(text)), fm.height()};
}

TextMetrics QtDC::PrimTextMetrics() {
    QFontMetrics fm(ToQFont(CurrentState().font));
    TextMetrics tm;
    tm.height = fm.height();
    tm.ascent = fm.ascent();
    tm.descent = fm.descent();
    tm.aveCharWidth = fm.averageCharWidth();
    tm.maxCharWidth = fm.maxWidth();
    return tm;
}

void QtDC::PrimBlit(const Rect& dest, const Bitmap& source, const Rect& src, uint32_t rop) {
    // This QImage uses the bitmap's pixel buffer in place and reads it as 32-bit ARGB.
    QImage img(reinterpret_cast<const uchar*>(source.Pixels().data()), source.Width(), source.Height(),
               QImage::Format_ARGB32);
    Rect d = dest;
    // A destination whose left is greater than its right, or whose top is greater than its bottom,
    // asks for a mirrored blit; this is tested before Normalize swaps the edges.
    bool flipX = d.left > d.right, flipY = d.top > d.bottom;
    d.Normalize();
    QImage part = img.copy(ToQRect(src));
    if (flipX || flipY) part = part.mirrored(flipX, flipY);
    p_.save();
    // The listed raster operations map to Qt raster composition modes; any other code keeps the
    // painter's current mode and draws the image normally.
    switch (rop) {
        case SRCPAINT: p_.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        case SRCAND: p_.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case SRCINVERT: p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case NOTSRCCOPY: p_.setCompositionMode(QPainter::RasterOp_NotSource); break;
        default: break;
    }
    // BLACKNESS and WHITENESS fill the destination without using the source.
    if (rop == BLACKNESS) p_.fillRect(ToQRect(d), Qt::black);
    else if (rop == WHITENESS) p_.fillRect(ToQRect(d), Qt::white);
    else p_.drawImage(ToQRect(d), part);
    p_.restore();
}

}  // namespace desk
