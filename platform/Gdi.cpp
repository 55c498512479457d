// The drawing layer's shared part: objects, the device context's state,
// mapping and text layout, and the recording back end.
#include "platform/Gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace plat {

// ---------------------------------------------------------------- geometry

void Rect::Normalize() {
    // A mapping with a negative extent can flip a rectangle; {10,0,2,5} becomes {2,0,10,5}.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// Takes the larger left and top and the smaller right and bottom: {0,0,10,10} with {5,5,20,20}
// gives {5,5,10,10}, while with {20,20,30,30} the result is all zero rather than an inverted
// rectangle.
Rect Rect::Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return Rect{};
    return r;
}

// ---------------------------------------------------------------- colours and stock objects

COLORREF SysColor(int index) {
    // The classic scheme, so that windows look alike everywhere.
    static const COLORREF table[] = {
        RGB(200, 200, 200), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
        RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
        RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
        RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
        RGB(255, 255, 225),
    };
    // The table has 25 entries, matching COLOR_SCROLLBAR through COLOR_INFOBK; any other index
    // gives 0, which is black.
    if (index < 0 || index >= static_cast<int>(sizeof table / sizeof table[0])) return 0;
    return table[index];
}

// NULL_BRUSH and any unknown index fall through to a hollow brush.
LogBrush StockBrush(int which) {
    switch (which) {
        case WHITE_BRUSH: return {BS_SOLID, RGB(255, 255, 255), 0};
        case LTGRAY_BRUSH: return {BS_SOLID, RGB(192, 192, 192), 0};
        case GRAY_BRUSH: return {BS_SOLID, RGB(128, 128, 128), 0};
        case DKGRAY_BRUSH: return {BS_SOLID, RGB(64, 64, 64), 0};
        case BLACK_BRUSH: return {BS_SOLID, 0, 0};
        default: return {BS_NULL, 0, 0};
    }
}

// Every index except WHITE_PEN and NULL_PEN, BLACK_PEN included, gives a one-pixel solid black
// pen.
LogPen StockPen(int which) {
    switch (which) {
        case WHITE_PEN: return {PS_SOLID, 0, RGB(255, 255, 255)};
        case NULL_PEN: return {PS_NULL, 0, 0};
        default: return {PS_SOLID, 0, 0};
    }
}

// SYSTEM_FONT gets a positive height of 16, the whole cell. Every other index, DEFAULT_GUI_FONT
// included, gets -11, which means character height without leading.
LogFont StockFont(int which) {
    LogFont f;
    if (which == SYSTEM_FONT) {
        f.height = 16;
        f.weight = FW_BOLD;
        f.SetFaceName(u"System");
    } else {
        f.height = -11;
        f.weight = FW_NORMAL;
        f.SetFaceName(u"MS Shell Dlg");
    }
    return f;
}

void LogFont::SetFaceName(std::u16string_view name) {
    // Zeroing the whole array first keeps the units after the name zero, so two fonts with the
    // same face compare equal under the defaulted operator==.
    std::fill(std::begin(faceName), std::end(faceName), u'\0');
    // At most 31 units are copied, so the last element always stays a terminator; longer names are
    // cut.
    size_t n = std::min(name.size(), sizeof faceName / sizeof faceName[0] - 1);
    std::copy_n(name.data(), n, faceName);
}

std::u16string_view LogFont::FaceName() const {
    // Stops at the first zero or after 32 units, so the view is bounded even without a terminator.
    size_t n = 0;
    while (n < 32 && faceName[n]) ++n;
    return std::u16string_view(faceName, n);
}

// ---------------------------------------------------------------- palettes

bool Palette::CreateFromLogPalette(const uint8_t* record, size_t bytes) {
    // Clearing first means any rejected record leaves the palette empty and invalid.
    Delete();
    if (!record || bytes < 4) return false;
    // Both header words are little-endian: the version first, then the entry count.
    uint16_t version = static_cast<uint16_t>(record[0] | record[1] << 8);
    uint16_t count = static_cast<uint16_t>(record[2] | record[3] << 8);
    // A record with count entries needs 4 + 4 × count bytes; 16 entries need 68.
    if (version != 0x300 || count == 0 || count > 256 || bytes < 4 + size_t{count} * 4) return false;
    entries_.resize(count);
    // Copies the raw bytes straight into the entries; this relies on PaletteEntry being exactly
    // the four bytes red, green, blue, flags.
    std::memcpy(entries_.data(), record + 4, size_t{count} * 4);
    valid_ = true;
    return true;
}

bool Palette::CreateFromEntries(const std::vector<PaletteEntry>& entries) {
    Delete();
    if (entries.empty() || entries.size() > 256) return false;
    entries_ = entries;
    valid_ = true;
    return true;
}

void Palette::CreateStock() {
    static const uint8_t rgb[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    entries_.clear();
    for (const auto& c : rgb) entries_.push_back({c[0], c[1], c[2], 0});
    valid_ = true;
}

uint32_t Palette::GetEntries(uint32_t start, uint32_t count, PaletteEntry* out) const {
    if (!valid_ || start >= entries_.size()) return 0;
    // The count is cut to what remains after start: with 20 entries, start 18 and count 5 copy 2.
    uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(entries_.size()) - start);
    // A null out still returns how many entries would have been copied.
    if (out) std::copy_n(entries_.begin() + start, n, out);
    return n;
}

uint32_t Palette::SetEntries(uint32_t start, uint32_t count, const PaletteEntry* in) {
    if (!valid_ || start >= entries_.size() || !in) return 0;
    uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(entries_.size()) - start);
    std::copy_n(in, n, entries_.begin() + start);
    return n;
}

// ---------------------------------------------------------------- bitmaps

void Bitmap::Create(int32_t width, int32_t height, uint32_t fill) {
    // A non-positive size deletes the bitmap rather than making an empty one, so IsValid turns
    // false.
    if (width <= 0 || height <= 0) {
        Delete();
        return;
    }
    width_ = width;
    height_ = height;
    // The pixel count is multiplied in size_t, not int32_t.
    pixels_.assign(static_cast<size_t>(width) * height, fill);
}

namespace {

// Little-endian readers for the header fields of a device-independent bitmap.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool Bitmap::CreateFromDib(const uint8_t* info, size_t infoBytes, const uint8_t* bits, size_t bitsBytes) {
    // Only the 40-byte information header is accepted; its first field, the header size, must be
    // exactly 40.
    if (!info || !bits || infoBytes < 40 || Le32(info) != 40) return false;
    int32_t width = static_cast<int32_t>(Le32(info + 4));
    int32_t rawHeight = static_cast<int32_t>(Le32(info + 8));
    uint16_t planes = Le16(info + 12);
    uint16_t bitCount = Le16(info + 14);
    uint32_t compression = Le32(info + 16);
    uint32_t used = Le32(info + 32);
    if (planes != 1 || compression != 0) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
    // INT32_MIN has no positive counterpart, so it is refused before the top-down height is
    // negated.
    if (rawHeight == INT32_MIN) return false;
    bool topDown = rawHeight < 0;
    int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;

    std::vector<uint32_t> table;
    if (bitCount <= 8) {
        // A zero used-colour count means the full table for the depth: 2, 16 or 256 entries.
        uint64_t count = used ? used : (1u << bitCount);
        // The colour table follows the header inside info, so an 8-bit image with 256 colours
        // needs 40 + 1024 = 1064 bytes.
        if (count > 256 || 40 + count * 4 > infoBytes) return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* c = info + 40 + i * 4;
            // Table entries are stored blue, green, red, reserved; they become opaque 0xAARRGGBB
            // values.
            table.push_back(0xFF000000u | uint32_t{c[2]} << 16 | uint32_t{c[1]} << 8 | c[0]);
        }
    }
    // Each row is padded to whole 32-bit words. With width 3 at 24 bits that is 72 bits, (72 + 31)
    // / 32 = 3 words, so the stride is 12 bytes.
    uint64_t stride = ((uint64_t{static_cast<uint32_t>(width)} * bitCount + 31) / 32) * 4;
    // Every row must fit in bits before any pixel is read.
    if (stride * static_cast<uint64_t>(height) > bitsBytes) return false;

    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = bits + stride * static_cast<uint64_t>(row);
        // A bottom-up image stores its last displayed row first, so row 0 lands at y = height - 1.
        int32_t y = topDown ? row : height - 1 - row;
        uint32_t* dst = pixels.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t index = 0;
            switch (bitCount) {
                // The most significant bit is the leftmost pixel, so x 9 reads byte 1, bit 6.
                case 1: index = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
                // Even x take the high nibble and odd x the low one.
                case 4: index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
                case 8: index = src[x]; break;
                case 24: {
                    const uint8_t* p = src + x * 3;
                    dst[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                    continue;
                }
                // 32-bit pixels ignore the fourth byte and are made fully opaque, like 24-bit
                // ones.
                default: {
                    const uint8_t* p = src + x * 4;
                    dst[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                    continue;
                }
            }
            // An index past the colour table draws black rather than reading
            // beyond it.
            dst[x] = index < table.size() ? table[index] : 0xFF000000u;
        }
    }
    // The members change only after the whole decode succeeds, so a refused image leaves the
    // bitmap as it was.
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    return true;
}

// ---------------------------------------------------------------- text helpers

String StripPrefix(std::u16string_view text, int* underline) {
    std::u16string out;
    int mark = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // "&&" becomes one literal '&' and never sets the mark.
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
                continue;
            }
            // Only the first single '&' that has a following unit sets the mark, at the index that
            // unit will take in out; a trailing '&' is dropped without marking. "&File" gives
            // "File" with 0, and "A&&B&C" gives "A&BC" with 3.
            if (mark < 0 && i + 1 < text.size()) mark = static_cast<int>(out.size());
            continue;
        }
        out += text[i];
    }
    if (underline) *underline = mark;
    return String(out);
}

// ---------------------------------------------------------------- device context

DeviceContext::DeviceContext() { state_.font = StockFont(SYSTEM_FONT); }
DeviceContext::~DeviceContext() = default;

// A Call is built only when the back end records, so other contexts skip copying the arguments and
// text.
void DeviceContext::Note(const char* name, std::initializer_list<int64_t> args, std::u16string_view text) {
    if (!Recording()) return;
    Record(Call{name, std::vector<int64_t>(args), std::u16string(text)});
}

COLORREF DeviceContext::SetTextColor(COLORREF color) {
    Note("SetTextColor", {color});
    // std::exchange stores the new value and returns the old one; each Set and Select here reports
    // the previous setting this way.
    return std::exchange(state_.textColor, color);
}

COLORREF DeviceContext::SetBkColor(COLORREF color) {
    Note("SetBkColor", {color});
    return std::exchange(state_.bkColor, color);
}

int DeviceContext::SetBkMode(int mode) {
    Note("SetBkMode", {mode});
    // The call is recorded even when the mode is refused; a refused mode returns 0 and leaves the
    // state unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(state_.bkMode, mode);
}

int DeviceContext::SetStretchBltMode(int mode) {
    Note("SetStretchBltMode", {mode});
    // The stretch mode must lie from BLACKONWHITE (1) to HALFTONE (4); anything else returns 0 and
    // changes nothing.
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(state_.stretchMode, mode);
}

LogBrush DeviceContext::SelectBrush(const LogBrush& brush) {
    Note("SelectBrush", {brush.style, brush.color, static_cast<int64_t>(brush.hatch)});
    return std::exchange(state_.brush, brush);
}

LogPen DeviceContext::SelectPen(const LogPen& pen) {
    Note("SelectPen", {pen.style, pen.width, pen.color});
    return std::exchange(state_.pen, pen);
}

LogFont DeviceContext::SelectFont(const LogFont& font) {
    Note("SelectFont", {font.height, font.weight, font.italic, font.underline}, font.FaceName());
    LogFont old = std::exchange(state_.font, font);
    // The font, palette and clip changes call StateChanged so a back end with a native painter can
    // follow them; colour, brush and pen changes do not.
    StateChanged();
    return old;
}

const Palette* DeviceContext::SelectPalette(const Palette* palette, bool forceBackground) {
    // The record holds the palette's entry count, or -1 for null.
    Note("SelectPalette", {palette ? static_cast<int64_t>(palette->EntryCount()) : -1, forceBackground});
    const Palette* old = state_.palette;
    state_.palette = palette;
    StateChanged();
    return old;
}

uint32_t DeviceContext::RealizePalette() {
    Note("RealizePalette", {});
    // Nothing is mapped unless the device reports RC_PALETTE, which the base GetDeviceCaps never
    // does; RecordingDC reports it once a palette size is set.
    if (!(GetDeviceCaps(RASTERCAPS) & RC_PALETTE) || !state_.palette) return 0;
    return state_.palette->EntryCount();
}

Bitmap* DeviceContext::SelectBitmap(Bitmap* bitmap) {
    Note("SelectBitmap", {bitmap ? bitmap->Width() : -1, bitmap ? bitmap->Height() : -1});
    // The bitmap is held only by pointer and lies outside State, so SaveDC and RestoreDC leave it
    // selected. It must outlive its selection.
    return std::exchange(bitmap_, bitmap);
}

Point DeviceContext::MoveTo(int32_t x, int32_t y) {
    Note("MoveTo", {x, y});
    return std::exchange(state_.position, Point{x, y});
}

void DeviceContext::DrawLine(Point from, Point to) {
    // A null pen draws nothing, but LineTo still moves the current position.
    if (state_.pen.style == PS_NULL) return;
    PrimLine(ToDevice(from), ToDevice(to), state_.pen);
}

bool DeviceContext::LineTo(int32_t x, int32_t y) {
    Note("LineTo", {x, y});
    // Draws from the current position and then moves there, so consecutive LineTo calls chain into
    // a path.
    DrawLine(state_.position, Point{x, y});
    state_.position = Point{x, y};
    return true;
}

bool DeviceContext::Polyline(const std::vector<Point>& points) {
    // Points are flattened into x, y pairs in the recorded arguments.
    if (Recording()) {
        Call c{"Polyline", {}, {}};
        for (const Point& p : points) {
            c.args.push_back(p.x);
            c.args.push_back(p.y);
        }
        Record(std::move(c));
    }
    // With fewer than two points the call is still recorded but draws nothing and fails; Polyline
    // never moves the current position.
    if (points.size() < 2) return false;
    for (size_t i = 1; i < points.size(); ++i) DrawLine(points[i - 1], points[i]);
    return true;
}

bool DeviceContext::FillRect(const Rect& rect, const LogBrush& brush) {
    Note("FillRect", {rect.left, rect.top, rect.right, rect.bottom, brush.style, brush.color,
                      static_cast<int64_t>(brush.hatch)});
    // A null brush succeeds without drawing.
    if (brush.style == BS_NULL) return true;
    Rect d = ToDevice(rect);
    // Normalized after mapping because a negative extent can flip the device rectangle.
    d.Normalize();
    PrimFillRect(d, brush);
    return true;
}

void DeviceContext::FillSolidRect(const Rect& rect, COLORREF color) {
    Note("FillSolidRect", {rect.left, rect.top, rect.right, rect.bottom, color});
    Rect d = ToDevice(rect);
    d.Normalize();
    PrimFillRect(d, LogBrush{BS_SOLID, color, 0});
}

bool DeviceContext::FrameRect(const Rect& rect, const LogBrush& brush) {
    Note("FrameRect", {rect.left, rect.top, rect.right, rect.bottom, brush.style, brush.color});
    if (brush.style == BS_NULL) return true;
    Rect d = ToDevice(rect);
    d.Normalize();
    // An empty device rectangle has no frame and reports failure.
    if (d.IsEmpty()) return false;
    // Four one-pixel strips along the inner edges: the rows top and bottom - 1, and the columns
    // left and right - 1.
    PrimFillRect({d.left, d.top, d.right, d.top + 1}, brush);
    PrimFillRect({d.left, d.bottom - 1, d.right, d.bottom}, brush);
    PrimFillRect({d.left, d.top, d.left + 1, d.bottom}, brush);
    PrimFillRect({d.right - 1, d.top, d.right, d.bottom}, brush);
    return true;
}

bool DeviceContext::Rectangle(const Rect& rect) {
    Note("Rectangle", {rect.left, rect.top, rect.right, rect.bottom});
    Rect d = ToDevice(rect);
    d.Normalize();
    // The brush fills first, then the pen outline is drawn on top.
    if (state_.brush.style != BS_NULL) PrimFillRect(d, state_.brush);
    if (state_.pen.style != PS_NULL) {
        // The corners use right - 1 and bottom - 1 so the outline lies inside the same area the
        // fill covers.
        Point a{d.left, d.top}, b{d.right - 1, d.top}, c{d.right - 1, d.bottom - 1}, e{d.left, d.bottom - 1};
        PrimLine(a, b, state_.pen);
        PrimLine(b, c, state_.pen);
        PrimLine(c, e, state_.pen);
        PrimLine(e, a, state_.pen);
    }
    return true;
}

bool DeviceContext::DrawFocusRect(const Rect& rect) {
    Note("DrawFocusRect", {rect.left, rect.top, rect.right, rect.bottom});
    Rect d = ToDevice(rect);
    d.Normalize();
    PrimFocusRect(d);
    return true;
}

bool DeviceContext::DrawFrameControl(const Rect& rect, uint32_t type, uint32_t state) {
    Note("DrawFrameControl", {rect.left, rect.top, rect.right, rect.bottom, type, state});
    Rect d = ToDevice(rect);
    d.Normalize();
    PrimFrameControl(d, type, state);
    return true;
}

bool DeviceContext::HasTheme(std::u16string_view) { return false; }

bool DeviceContext::DrawThemeBackground(int part, int state, const Rect& rect) {
    Note("DrawThemeBackground", {part, state, rect.left, rect.top, rect.right, rect.bottom});
    Rect d = ToDevice(rect);
    d.Normalize();
    PrimThemeBackground(part, state, d);
    return true;
}

void DeviceContext::PrimThemeBackground(int part, int state, const Rect& rect) {
    // Without a style of its own a back end draws the classic frame.
    (void)part;
    uint32_t s = DFCS_BUTTONPUSH;
    // Only the pressed and disabled states change the look; normal, hot and defaulted all draw the
    // plain push button.
    if (state == PBS_PRESSED) s |= DFCS_PUSHED;
    if (state == PBS_DISABLED) s |= DFCS_INACTIVE;
    PrimFrameControl(rect, DFC_BUTTON, s);
}

TextMetrics DeviceContext::GetTextMetrics() { return PrimTextMetrics(); }

Size DeviceContext::GetTextExtent(std::u16string_view text) {
    Note("GetTextExtent", {}, text);
    return PrimTextExtent(text);
}

bool DeviceContext::TextOut(int32_t x, int32_t y, std::u16string_view text) {
    Note("TextOut", {x, y}, text);
    // -1 means no underline: TextOut draws the text as given, '&' included.
    PrimText(ToDevice(Point{x, y}), text, -1, false);
    return true;
}

bool DeviceContext::DrawState(std::u16string_view text, int32_t x, int32_t y, int32_t cx, int32_t cy,
                              uint32_t flags) {
    Note("DrawState", {x, y, cx, cy, flags}, text);
    int underline = -1;
    // The low four bits hold the content kind; only DST_PREFIXTEXT strips the '&' marks and passes
    // an underline index.
    String shown = (flags & 0xF) == DST_PREFIXTEXT ? StripPrefix(text, &underline) : String(text);
    PrimText(ToDevice(Point{x, y}), shown.View(), underline, (flags & DSS_DISABLED) != 0);
    return true;
}

namespace {

// One laid-out line with its underline index; the index is -1 when the marked character lies on
// another line.
struct Line {
    std::u16string text;
    int underline = -1;
};

}  // namespace

// Only this entry point records; the layout measures through PrimTextExtent directly, so its
// measuring never appears as GetTextExtent calls.
int DeviceContext::DrawText(std::u16string_view text, Rect& rect, uint32_t format) {
    Note("DrawText", {rect.left, rect.top, rect.right, rect.bottom, format}, text);
    return DrawTextLines(text, rect, format);
}

int DeviceContext::DrawTextLines(std::u16string_view input, Rect& rect, uint32_t format) {
    // Prefix marks first: they do not take room.
    std::u16string text;
    int underline = -1;
    if (format & DT_NOPREFIX) {
        text = std::u16string(input);
    } else {
        text = StripPrefix(input, &underline).ToStd();
        // DT_HIDEPREFIX still removes the marks but draws no underline.
        if (format & DT_HIDEPREFIX) underline = -1;
    }
    if (format & DT_EXPANDTABS) {
        std::u16string expanded;
        for (char16_t c : text) {
            if (c == u'\t') {
                // The column counts from the last newline already in the output. After "ab" a tab
                // adds 6 blanks to reach column 8; at column 8 it adds a full 8.
                size_t col = expanded.size() - (expanded.rfind(u'\n') == std::u16string::npos
                                                    ? 0 : expanded.rfind(u'\n') + 1);
                expanded.append(8 - col % 8, u' ');
            } else {
                expanded += c;
            }
        }
        text = expanded;
    }

    // Split into lines: hard breaks (unless single line), then word breaks.
    std::vector<Line> lines;
    const int32_t width = rect.right - rect.left;
    auto widthOf = [&](std::u16string_view s) { return PrimTextExtent(s).cx; };
    // start is the line's offset in the whole text. The underline is kept only when it falls
    // inside the line, then made relative to it: index 12 on a line starting at 10 becomes 2.
    auto push = [&](std::u16string s, size_t start) {
        Line l;
        l.text = std::move(s);
        if (underline >= 0 && static_cast<size_t>(underline) >= start &&
            static_cast<size_t>(underline) < start + l.text.size())
            l.underline = underline - static_cast<int>(start);
        lines.push_back(std::move(l));
    };
    if (format & DT_SINGLELINE) {
        // DT_SINGLELINE keeps the whole text, any line breaks included, as one line.
        push(text, 0);
    } else {
        size_t pos = 0;
        while (true) {
            // Paragraphs end at '\r' or '\n'. The loop always runs at least once, so empty text
            // yields one empty line.
            size_t end = text.find_first_of(u"\r\n", pos);
            std::u16string_view para(text.data() + pos, (end == std::u16string::npos ? text.size() : end) - pos);
            // Without DT_WORDBREAK, or when a paragraph fits, the paragraph is one line even if it
            // is wider than the rectangle.
            if (!(format & DT_WORDBREAK) || widthOf(para) <= width) {
                push(std::u16string(para), pos);
            } else {
                // Greedy word wrap: break after the last blank that fits; a
                // word longer than the line is broken where it must.
                size_t s = 0;
                while (s < para.size()) {
                    size_t e = s, lastBreak = std::u16string::npos;
                    // The line grows one unit at a time while its prefix still fits, and each step
                    // measures again from s; the last blank seen is remembered as a break point.
                    while (e < para.size() && widthOf(para.substr(s, e - s + 1)) <= width) {
                        if (para[e] == u' ') lastBreak = e;
                        ++e;
                    }
                    if (e >= para.size()) {
                        push(std::u16string(para.substr(s)), pos + s);
                        break;
                    }
                    if (para[e] == u' ') lastBreak = e;  // the blank that overflows ends the line
                    // Cuts at the last blank after s. Without one it cuts at the first unit that
                    // did not fit, but always at least one unit on, so the loop advances. With
                    // 7-unit glyphs and width 35, "aaa bbbb" splits into "aaa" and "bbbb".
                    size_t cut = lastBreak != std::u16string::npos && lastBreak > s ? lastBreak : std::max(e, s + 1);
                    std::u16string piece(para.substr(s, cut - s));
                    while (!piece.empty() && piece.back() == u' ') piece.pop_back();
                    push(std::move(piece), pos + s);
                    s = cut;
                    while (s < para.size() && para[s] == u' ') ++s;
                }
            }
            if (end == std::u16string::npos) break;
            pos = end + 1;
            // "\r\n" counts as one break; a lone '\r' or '\n' also ends a paragraph.
            if (text[end] == u'\r' && pos < text.size() && text[pos] == u'\n') ++pos;
        }
    }

    TextMetrics tm = PrimTextMetrics();
    // Lines step by height plus external leading; RecordingDC leaves the leading at 0.
    int32_t lineHeight = tm.height + tm.externalLeading;
    int32_t total = static_cast<int32_t>(lines.size()) * lineHeight;
    int32_t maxWidth = 0;
    for (const Line& l : lines) maxWidth = std::max(maxWidth, widthOf(l.text));

    if (format & DT_CALCRECT) {
        // The right edge follows the widest line unless word breaking gave several lines that all
        // fit, where the given width stays. The bottom always becomes top plus the total height.
        if (!(format & DT_WORDBREAK) || lines.size() <= 1 || maxWidth > width) rect.right = rect.left + maxWidth;
        rect.bottom = rect.top + total;
        return total;
    }

    int32_t y = rect.top;
    if (format & DT_SINGLELINE) {
        // Vertical alignment applies only to single-line text: with 16-high lines in a 40-high
        // rectangle, DT_VCENTER starts at top + 12.
        if (format & DT_VCENTER) y = rect.top + (rect.bottom - rect.top - total) / 2;
        else if (format & DT_BOTTOM) y = rect.bottom - total;
    }
    // The whole state is copied, but only the clip is put back afterwards.
    State saved = state_;
    if (!(format & DT_NOCLIP)) {
        Rect d = ToDevice(rect);
        d.Normalize();
        // The text rectangle narrows any existing clip while the lines are drawn.
        state_.clip = state_.clipped ? Rect::Intersect(state_.clip, d) : d;
        state_.clipped = true;
        StateChanged();
    }
    for (const Line& l : lines) {
        int32_t w = widthOf(l.text);
        int32_t x = rect.left;
        // A line wider than the rectangle gives a negative (width - w) / 2, so it overhangs both
        // sides equally.
        if (format & DT_CENTER) x = rect.left + (width - w) / 2;
        else if (format & DT_RIGHT) x = rect.right - w;
        PrimText(ToDevice(Point{x, y}), l.text, l.underline, false);
        y += lineHeight;
    }
    if (!(format & DT_NOCLIP)) {
        state_.clip = saved.clip;
        state_.clipped = saved.clipped;
        StateChanged();
    }
    // With vertical alignment the result runs from the top to the end of the last line, offset
    // included: 12 + 16 = 28 in the example above.
    if (format & (DT_VCENTER | DT_BOTTOM)) return y - rect.top;
    return total;
}

bool DeviceContext::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext& source,
                               int32_t sx, int32_t sy, int32_t sWidth, int32_t sHeight, uint32_t rop) {
    Note("StretchBlt", {x, y, width, height, sx, sy, sWidth, sHeight, rop});
    // Pixels come from the bitmap selected into the source context; without a valid one nothing is
    // drawn and the call fails.
    Bitmap* bm = source.bitmap_;
    if (!bm || !bm->IsValid()) return false;
    Rect dest = ToDevice(Rect{x, y, x + width, y + height});  // may stay flipped
    // The source rectangle stays in the bitmap's own pixels and is mapped by neither context.
    Rect src{sx, sy, sx + sWidth, sy + sHeight};
    PrimBlit(dest, *bm, src, rop);
    return true;
}

// The base cannot make memory contexts; RecordingDC overrides this.
std::unique_ptr<DeviceContext> DeviceContext::CreateCompatibleDC() { return nullptr; }

int DeviceContext::SaveDC() {
    Note("SaveDC", {});
    // Returns the new depth, 1 after the first save; RestoreDC takes this number as its target.
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreDC(int saved) {
    Note("RestoreDC", {saved});
    int n = static_cast<int>(saved_.size());
    // A negative value counts back from the top: with 3 saved, -1 gives 3 and -3 gives 1.
    // Restoring level k also discards k and every level above it.
    int target = saved < 0 ? n + saved + 1 : saved;  // -1: the last one
    if (target < 1 || target > n) return false;
    state_ = saved_[target - 1];
    saved_.resize(target - 1);
    StateChanged();
    return true;
}

int DeviceContext::IntersectClipRect(const Rect& rect) {
    Note("IntersectClipRect", {rect.left, rect.top, rect.right, rect.bottom});
    Rect d = ToDevice(rect);
    d.Normalize();
    // The rectangle intersects the current clip, or starts clipping when none was set.
    state_.clip = state_.clipped ? Rect::Intersect(state_.clip, d) : d;
    state_.clipped = true;
    StateChanged();
    return state_.clip.IsEmpty() ? 1 : 2;  // NULLREGION, SIMPLEREGION
}

int DeviceContext::SelectClipRect(const Rect* rect) {
    if (rect) Note("SelectClipRect", {rect->left, rect->top, rect->right, rect->bottom});
    else Note("SelectClipRect", {});
    if (!rect) {
        state_.clipped = false;
        // Removing the clip also zeroes the rectangle, so GetClipBox and DeviceClip report all
        // zero.
        state_.clip = Rect{};
    } else {
        state_.clip = ToDevice(*rect);
        state_.clip.Normalize();
        state_.clipped = true;
    }
    StateChanged();
    // Without a clip the result is 2; it is 1 only for an empty clip.
    return state_.clipped && state_.clip.IsEmpty() ? 1 : 2;
}

Rect DeviceContext::GetClipBox() const {
    // With no clip the box is all zero, not the device's extent.
    if (!state_.clipped) return Rect{};
    Point p[2] = {{state_.clip.left, state_.clip.top}, {state_.clip.right, state_.clip.bottom}};
    // The clip is stored in device units and mapped back to logical ones; a zero viewport extent
    // gives an empty box.
    if (!DPtoLP(p, 2)) return Rect{};
    Rect r{p[0].x, p[0].y, p[1].x, p[1].y};
    r.Normalize();
    return r;
}

int DeviceContext::SetMapMode(int mode) {
    Note("SetMapMode", {mode});
    if (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) return 0;
    int old = std::exchange(state_.mapMode, mode);
    // Switching to MM_TEXT resets both extents to 1:1; switching to a scalable mode keeps the
    // current extents.
    if (mode == MM_TEXT) {
        state_.windowExt = {1, 1};
        state_.viewportExt = {1, 1};
    }
    return old;
}

Point DeviceContext::SetWindowOrg(int32_t x, int32_t y) {
    Note("SetWindowOrg", {x, y});
    return std::exchange(state_.windowOrg, Point{x, y});
}

Point DeviceContext::SetViewportOrg(int32_t x, int32_t y) {
    Note("SetViewportOrg", {x, y});
    return std::exchange(state_.viewportOrg, Point{x, y});
}

Size DeviceContext::SetWindowExt(int32_t cx, int32_t cy) {
    Note("SetWindowExt", {cx, cy});
    Size old = state_.windowExt;
    // Extents only count in the scalable modes, as on the platform.
    if (state_.mapMode != MM_TEXT && cx != 0 && cy != 0) state_.windowExt = {cx, cy};
    return old;
}

Size DeviceContext::SetViewportExt(int32_t cx, int32_t cy) {
    Note("SetViewportExt", {cx, cy});
    Size old = state_.viewportExt;
    // A zero extent is ignored, so the mapping's divisions never meet a zero set through here.
    if (state_.mapMode != MM_TEXT && cx != 0 && cy != 0) state_.viewportExt = {cx, cy};
    return old;
}

namespace {

// Computes v × num / den in 64 bits, rounded half away from zero and clamped to int32: 5 × 1 / 2
// gives 3 and -5 × 1 / 2 gives -3. den must not be 0.
int32_t MulDivRound(int64_t v, int64_t num, int64_t den) {
    int64_t p = v * num;
    int64_t q = (p >= 0) == (den > 0) ? (std::llabs(p) + std::llabs(den) / 2) / std::llabs(den)
                                      : -((std::llabs(p) + std::llabs(den) / 2) / std::llabs(den));
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

}  // namespace

bool DeviceContext::LPtoDP(Point* points, int count) const {
    const State& s = state_;
    if (s.windowExt.cx == 0 || s.windowExt.cy == 0) return false;
    for (int i = 0; i < count; ++i) {
        // Device value = (logical - window origin) × viewport extent / window extent + viewport
        // origin. With extents 100 and 50 and zero origins, x 30 maps to 15; a negative extent
        // flips the axis.
        points[i].x = MulDivRound(int64_t{points[i].x} - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x;
        points[i].y = MulDivRound(int64_t{points[i].y} - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y;
    }
    return true;
}

bool DeviceContext::DPtoLP(Point* points, int count) const {
    const State& s = state_;
    if (s.viewportExt.cx == 0 || s.viewportExt.cy == 0) return false;
    for (int i = 0; i < count; ++i) {
        // The inverse mapping, dividing by the viewport extent: with the same extents, device x 15
        // maps back to 30.
        points[i].x = MulDivRound(int64_t{points[i].x} - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x;
        points[i].y = MulDivRound(int64_t{points[i].y} - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y;
    }
    return true;
}

Point DeviceContext::ToDevice(Point p) const {
    Point q = p;
    // The result of LPtoDP is ignored; with a zero window extent the point passes through
    // unchanged.
    LPtoDP(&q, 1);
    return q;
}

Rect DeviceContext::ToDevice(const Rect& r) const {
    Point p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(p, 2);
    return Rect{p[0].x, p[0].y, p[1].x, p[1].y};
}

int32_t DeviceContext::ScaleX(int32_t v) const {
    // A zero window extent counts as 1, so lengths never divide by zero.
    return MulDivRound(v, state_.viewportExt.cx, state_.windowExt.cx ? state_.windowExt.cx : 1);
}

int32_t DeviceContext::ScaleY(int32_t v) const {
    return MulDivRound(v, state_.viewportExt.cy, state_.windowExt.cy ? state_.windowExt.cy : 1);
}

int DeviceContext::GetDeviceCaps(int index) const {
    switch (index) {
        // Fixed answers for a 1920 × 1080, 32-bit, 96-dpi display without a palette; unknown
        // indexes give 0.
        case HORZRES: return 1920;
        case VERTRES: return 1080;
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case RASTERCAPS: return RC_STRETCHBLT;  // no palette
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 0;
        case COLORRES: return 24;
        default: return 0;
    }
}

// ---------------------------------------------------------------- recording back end

void RecordingDC::Record(Call call) {
    // Memory contexts put their prefix before the name, as in "mem.FillRect".
    if (!prefix_.empty()) call.name = prefix_ + call.name;
    // calls_ is shared with every memory context made from this one, so all their calls land in
    // one list in the order they happen.
    calls_->push_back(std::move(call));
}

std::vector<DeviceContext::Call> RecordingDC::CallsNamed(std::string_view name) const {
    std::vector<Call> out;
    for (const Call& c : *calls_) {
        // The full, prefixed name is compared, so "FillRect" does not match "mem.FillRect".
        if (c.name == name) out.push_back(c);
    }
    return out;
}

bool RecordingDC::HasTheme(std::u16string_view className) {
    Note("HasTheme", {}, className);
    return themed_;
}

int RecordingDC::GetDeviceCaps(int index) const {
    if (index == SIZEPALETTE) return paletteSize_;
    // RC_PALETTE is reported only when a palette size was set, which lets RealizePalette return
    // the entry count.
    if (index == RASTERCAPS) return RC_STRETCHBLT | (paletteSize_ ? RC_PALETTE : 0);
    return DeviceContext::GetDeviceCaps(index);
}

std::unique_ptr<DeviceContext> RecordingDC::CreateCompatibleDC() {
    // The attempt is recorded with 0 for a forced failure and 1 otherwise.
    Note("CreateCompatibleDC", {failCompatible_ ? 0 : 1});
    if (failCompatible_) return nullptr;
    auto dc = std::make_unique<RecordingDC>();
    dc->calls_ = calls_;
    // Prefixes accumulate: a context made from a memory context records under "mem.mem.".
    dc->prefix_ = prefix_ + "mem.";
    // The themed and failure settings are not carried over; the new context starts unthemed and
    // able to make contexts.
    dc->paletteSize_ = paletteSize_;
    return dc;
}

Size RecordingDC::PrimTextExtent(std::u16string_view text) {
    const LogFont& f = CurrentState().font;
    // Each unit is 7 wide unless the font sets a width, so "Hello" measures 35 × 16 with a
    // zero-size font. The font is read from the current state, so SelectFont changes the measure
    // at once.
    int32_t w = f.width > 0 ? f.width : 7;
    int32_t h = f.height != 0 ? std::abs(f.height) : 16;
    return Size{static_cast<int32_t>(text.size()) * w, h};
}

TextMetrics RecordingDC::PrimTextMetrics() {
    const LogFont& f = CurrentState().font;
    TextMetrics tm;
    tm.height = f.height != 0 ? std::abs(f.height) : 16;
    // Integer division sets ascent to 13/16 of the height: height 11 gives ascent 8 and descent 3.
    tm.ascent = tm.height * 13 / 16;
    tm.descent = tm.height - tm.ascent;
    tm.aveCharWidth = f.width > 0 ? f.width : 7;
    tm.maxCharWidth = tm.aveCharWidth;
    return tm;
}

namespace {
// Null until SetScreenDCFactory installs one.
ScreenDCFactory g_screenFactory = nullptr;
}

// An installed factory's result, null included, is returned as is; without one, a new RecordingDC
// with fixed metrics is made.
std::unique_ptr<DeviceContext> GetScreenDC() {
    if (g_screenFactory) return g_screenFactory();
    return std::make_unique<RecordingDC>();
}

ScreenDCFactory SetScreenDCFactory(ScreenDCFactory factory) {
    // Returns the previous factory so a caller can put it back; installing null goes back to
    // recording contexts.
    return std::exchange(g_screenFactory, factory);
}

}  // namespace plat
