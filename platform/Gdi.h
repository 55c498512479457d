// The drawing layer: colours, rectangles, brushes, pens, fonts, palettes,
// bitmaps and the device context that windows paint through.
//
// A DeviceContext keeps all drawing state itself (colours, modes, selected
// objects, current position, window/viewport mapping, the clip stack) and
// lays text out itself (DrawText formats, '&' prefixes, word breaks), so every
// back end draws the same thing. A back end supplies only the primitives:
// text measuring and the pixel work in device coordinates. Two back ends
// exist: RecordingDC here (every call and its arguments kept in order, fixed
// text metrics, for tests) and the Qt one in the desktop module.
//
// Contract: coordinates given to the public operations are logical; the
// primitives receive device coordinates. Objects are values: selecting one
// copies it into the context and returns the previous one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/String.h"

namespace plat {

using COLORREF = uint32_t;
constexpr COLORREF RGB(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr uint32_t GetRValue(COLORREF c) { return c & 0xFF; }
constexpr uint32_t GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr uint32_t GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }
// A palette-relative colour (0x02bbggrr) draws as its RGB part on a screen
// without a palette.
constexpr COLORREF PALETTERGB(uint32_t r, uint32_t g, uint32_t b) { return 0x02000000 | RGB(r, g, b); }
constexpr COLORREF ColorRgbPart(COLORREF c) { return c & 0xFFFFFF; }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    void Offset(int32_t dx, int32_t dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void Inflate(int32_t dx, int32_t dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void Normalize();
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Intersection; empty (all 0) when the two do not overlap.
    static Rect Intersect(const Rect& a, const Rect& b);
    bool operator==(const Rect&) const = default;
};

// System colours (index for SysColor).
enum SysColorIndex : int {
    COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
};
// The fixed classic system colours: the same on every back end.
COLORREF SysColor(int index);

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Brush styles.
constexpr uint32_t BS_SOLID = 0;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t BS_HOLLOW = 1;
constexpr uint32_t BS_HATCHED = 2;
// Hatch kinds.
constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
                   HS_CROSS = 4, HS_DIAGCROSS = 5;

struct LogBrush {
    uint32_t style = BS_SOLID;
    COLORREF color = 0;
    uintptr_t hatch = 0;
    bool operator==(const LogBrush&) const = default;
};

// Pen styles.
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5;

struct LogPen {
    uint32_t style = PS_SOLID;
    int32_t width = 0;  // 0: one device pixel
    COLORREF color = 0;
    bool operator==(const LogPen&) const = default;
};

// Font description (the platform's 92-byte record: heights in logical
// units, a negative height giving the character height without leading).
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;  // 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char16_t faceName[32] = {};

    void SetFaceName(std::u16string_view name);
    std::u16string_view FaceName() const;
    bool operator==(const LogFont&) const = default;
};
static_assert(sizeof(LogFont) == 92, "the font record keeps its platform size");

constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;

// Stock objects.
enum StockObject : int {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
    NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13,
    DEFAULT_PALETTE = 15, DEFAULT_GUI_FONT = 17,
};
LogBrush StockBrush(int which);
LogPen StockPen(int which);
LogFont StockFont(int which);

// Palette entries and palettes.
constexpr uint8_t PC_RESERVED = 0x01, PC_EXPLICIT = 0x02, PC_NOCOLLAPSE = 0x04;
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};
static_assert(sizeof(PaletteEntry) == 4);

// A logical palette: up to 256 entries (the header word 0x300 is implied).
class Palette {
public:
    // Made from a logical palette record: version word 0x300, entry count,
    // entries. False (and the palette left empty) for a bad record.
    bool CreateFromLogPalette(const uint8_t* record, size_t bytes);
    bool CreateFromEntries(const std::vector<PaletteEntry>& entries);
    // The default stock palette (20 static colours).
    void CreateStock();
    void Delete() { entries_.clear(); valid_ = false; }
    bool IsValid() const { return valid_; }
    uint32_t EntryCount() const { return static_cast<uint32_t>(entries_.size()); }
    // Copies up to count entries from start; returns how many were copied.
    uint32_t GetEntries(uint32_t start, uint32_t count, PaletteEntry* out) const;
    uint32_t SetEntries(uint32_t start, uint32_t count, const PaletteEntry* in);
    const std::vector<PaletteEntry>& Entries() const { return entries_; }

private:
    std::vector<PaletteEntry> entries_;
    bool valid_ = false;
};

// Raster operations that StretchBlt knows.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                   SRCINVERT = 0x00660046, NOTSRCCOPY = 0x00330008, BLACKNESS = 0x00000042,
                   WHITENESS = 0x00FF0062;
// Stretch modes.
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;

// A bitmap in memory: 32-bit pixels 0xAARRGGBB, top row first.
class Bitmap {
public:
    bool IsValid() const { return width_ > 0 && height_ > 0; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    uint32_t PixelAt(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Create(int32_t width, int32_t height, uint32_t fill = 0xFF000000);
    void Delete() { pixels_.clear(); width_ = height_ = 0; }
    // Decodes a device-independent bitmap: the 40-byte information header,
    // the colour table and the pixel bits (1, 4, 8, 24 or 32 bits a pixel,
    // uncompressed, bottom-up or top-down). The bytes after the header are
    // those available in the file; anything that does not fit in them, an
    // unknown bit count, compression or a size beyond 16384 pixels a side is
    // refused (false, bitmap unchanged).
    bool CreateFromDib(const uint8_t* info, size_t infoBytes, const uint8_t* bits, size_t bitsBytes);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};

// DrawText formats.
constexpr uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
                   DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                   DT_END_ELLIPSIS = 0x8000, DT_HIDEPREFIX = 0x100000, DT_RTLREADING = 0x20000;

// Frame controls.
constexpr uint32_t DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4;
constexpr uint32_t DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIO = 0x0004, DFCS_BUTTONPUSH = 0x0010,
                   DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_CHECKED = 0x0400,
                   DFCS_FLAT = 0x4000;

// DrawState.
constexpr uint32_t DST_TEXT = 0x1, DST_PREFIXTEXT = 0x2, DSS_NORMAL = 0x0, DSS_DISABLED = 0x20;

// Mapping modes.
constexpr int MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;

// Device capabilities.
constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, RASTERCAPS = 38,
              LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104, NUMRESERVED = 106,
              COLORRES = 108;
constexpr int RC_PALETTE = 0x100, RC_STRETCHBLT = 0x800;

// Theme parts and states of a push button.
constexpr int BP_PUSHBUTTON = 1;
constexpr int PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5;

struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
};

// Removes the '&' prefix marks ("&&" stays one '&'); underline receives the
// index, in the result, of the character after the first single '&' (-1).
String StripPrefix(std::u16string_view text, int* underline = nullptr);

class DeviceContext {
public:
    DeviceContext();
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // ---- colours and modes
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return state_.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return state_.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return state_.bkMode; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return state_.stretchMode; }

    // ---- objects
    LogBrush SelectBrush(const LogBrush& brush);
    LogPen SelectPen(const LogPen& pen);
    LogFont SelectFont(const LogFont& font);
    const LogBrush& CurrentBrush() const { return state_.brush; }
    const LogPen& CurrentPen() const { return state_.pen; }
    const LogFont& CurrentFont() const { return state_.font; }
    // The palette is not owned; null selects the default palette back.
    const Palette* SelectPalette(const Palette* palette, bool forceBackground);
    const Palette* CurrentPalette() const { return state_.palette; }
    // Maps the selected palette onto the device; the number of entries mapped
    // (0 on a device without a palette).
    uint32_t RealizePalette();
    // For a memory context: the bitmap drawn into and read from (not owned).
    Bitmap* SelectBitmap(Bitmap* bitmap);
    Bitmap* CurrentBitmap() const { return bitmap_; }

    // ---- lines and areas
    Point MoveTo(int32_t x, int32_t y);
    Point GetCurrentPosition() const { return state_.position; }
    bool LineTo(int32_t x, int32_t y);
    bool Polyline(const std::vector<Point>& points);
    bool FillRect(const Rect& rect, const LogBrush& brush);
    void FillSolidRect(const Rect& rect, COLORREF color);
    bool FrameRect(const Rect& rect, const LogBrush& brush);
    bool Rectangle(const Rect& rect);  // outline with the pen, inside with the brush
    bool DrawFocusRect(const Rect& rect);
    bool DrawFrameControl(const Rect& rect, uint32_t type, uint32_t state);

    // ---- text
    TextMetrics GetTextMetrics();
    Size GetTextExtent(std::u16string_view text);
    bool TextOut(int32_t x, int32_t y, std::u16string_view text);
    // Lays text out in the rectangle by the DT_ format and draws it (or, with
    // DT_CALCRECT, only sets the rectangle's right and bottom to what the text
    // needs). Returns the height of the text drawn.
    int DrawText(std::u16string_view text, Rect& rect, uint32_t format);
    // Text at a point, '&' prefixes underlined with DST_PREFIXTEXT, greyed
    // with DSS_DISABLED; cx/cy 0 take the text's own extent.
    bool DrawState(std::u16string_view text, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);

    // ---- themes (visual styles)
    // Whether a visual style can draw the class ("Button"); the recording
    // context answers what the test set with SetThemed.
    virtual bool HasTheme(std::u16string_view className);
    bool DrawThemeBackground(int part, int state, const Rect& rect);

    // ---- bitmaps
    bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext& source,
                    int32_t sx, int32_t sy, int32_t sWidth, int32_t sHeight, uint32_t rop);
    // A memory context compatible with this one; null when none can be made.
    virtual std::unique_ptr<DeviceContext> CreateCompatibleDC();

    // ---- state, clipping and mapping
    int SaveDC();
    bool RestoreDC(int saved);  // -1: the last saved state
    int IntersectClipRect(const Rect& rect);
    int SelectClipRect(const Rect* rect);  // null: no clipping
    Rect GetClipBox() const;
    bool HasClip() const { return state_.clipped; }

    int SetMapMode(int mode);
    int GetMapMode() const { return state_.mapMode; }
    Point SetWindowOrg(int32_t x, int32_t y);
    Point GetWindowOrg() const { return state_.windowOrg; }
    Point SetViewportOrg(int32_t x, int32_t y);
    Point GetViewportOrg() const { return state_.viewportOrg; }
    Size SetWindowExt(int32_t cx, int32_t cy);
    Size GetWindowExt() const { return state_.windowExt; }
    Size SetViewportExt(int32_t cx, int32_t cy);
    Size GetViewportExt() const { return state_.viewportExt; }
    // Point conversions; false when the mapping cannot convert (a zero extent).
    bool LPtoDP(Point* points, int count) const;
    bool DPtoLP(Point* points, int count) const;

    virtual int GetDeviceCaps(int index) const;

    // ---- the record of calls (RecordingDC keeps it; others drop it)
    struct Call {
        std::string name;
        std::vector<int64_t> args;
        std::u16string text;
        bool operator==(const Call&) const = default;
    };

protected:
    // Primitives in device coordinates, clipped by the back end to clip
    // (when clipped). Colours are RGB.
    virtual void PrimFillRect(const Rect& rect, const LogBrush& brush) = 0;
    virtual void PrimLine(Point from, Point to, const LogPen& pen) = 0;
    virtual void PrimFocusRect(const Rect& rect) = 0;
    virtual void PrimFrameControl(const Rect& rect, uint32_t type, uint32_t state) = 0;
    virtual void PrimThemeBackground(int part, int state, const Rect& rect);
    // One line of text with its top-left corner at p; underline is a unit
    // index to underline, or -1. disabled draws it greyed (embossed).
    virtual void PrimText(Point p, std::u16string_view text, int underline, bool disabled) = 0;
    virtual Size PrimTextExtent(std::u16string_view text) = 0;
    virtual TextMetrics PrimTextMetrics() = 0;
    virtual void PrimBlit(const Rect& dest, const Bitmap& source, const Rect& src, uint32_t rop) = 0;
    // The font, clip or palette changed (back ends with a native painter
    // follow them here).
    virtual void StateChanged() {}
    virtual void Record(Call call) { (void)call; }
    virtual bool Recording() const { return false; }

    void Note(const char* name, std::initializer_list<int64_t> args, std::u16string_view text = {});

    Point ToDevice(Point p) const;
    Rect ToDevice(const Rect& r) const;
    // A length in logical units as device units along x / y.
    int32_t ScaleX(int32_t v) const;
    int32_t ScaleY(int32_t v) const;
    Rect DeviceClip() const { return state_.clip; }

    struct State {
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        int stretchMode = BLACKONWHITE;
        LogBrush brush{BS_SOLID, 0xFFFFFF, 0};
        LogPen pen{PS_SOLID, 0, 0};
        LogFont font;
        const Palette* palette = nullptr;
        Point position;
        int mapMode = MM_TEXT;
        Point windowOrg;
        Point viewportOrg;
        Size windowExt{1, 1};
        Size viewportExt{1, 1};
        bool clipped = false;
        Rect clip;  // device coordinates
    };
    const State& CurrentState() const { return state_; }

private:
    int DrawTextLines(std::u16string_view text, Rect& rect, uint32_t format);
    void DrawLine(Point from, Point to);

    State state_;
    std::vector<State> saved_;
    Bitmap* bitmap_ = nullptr;
};

// The screen's device context (to read the display's properties and to
// measure): the desktop back end's when it has installed one, else a
// recording context with the fixed metrics. Null when none can be made.
using ScreenDCFactory = std::unique_ptr<DeviceContext> (*)();
std::unique_ptr<DeviceContext> GetScreenDC();
ScreenDCFactory SetScreenDCFactory(ScreenDCFactory factory);

// The recording back end: keeps every public call with its arguments in
// order (colours, coordinates, formats, texts as given) and answers fixed
// text metrics: each character 7 units wide (a font's own width when set),
// lines 16 high (or the font's |height|), so layouts are the same on every
// machine. It draws nothing; a memory context it makes records into the
// same list with the name prefixed by "mem.".
class RecordingDC : public DeviceContext {
public:
    RecordingDC() = default;
    const std::vector<Call>& Calls() const { return *calls_; }
    void ClearCalls() { calls_->clear(); }
    // Calls with this name, in order.
    std::vector<Call> CallsNamed(std::string_view name) const;
    void SetThemed(bool themed) { themed_ = themed; }
    bool HasTheme(std::u16string_view className) override;
    // Number of palette entries the device reports (SIZEPALETTE), 0 as the
    // screens of today.
    void SetPaletteSize(int size) { paletteSize_ = size; }
    int GetDeviceCaps(int index) const override;
    std::unique_ptr<DeviceContext> CreateCompatibleDC() override;
    // Makes CreateCompatibleDC fail (tests of the failure paths).
    void FailCompatibleDC(bool fail) { failCompatible_ = fail; }

protected:
    void PrimFillRect(const Rect&, const LogBrush&) override {}
    void PrimLine(Point, Point, const LogPen&) override {}
    void PrimFocusRect(const Rect&) override {}
    void PrimFrameControl(const Rect&, uint32_t, uint32_t) override {}
    void PrimText(Point, std::u16string_view, int, bool) override {}
    Size PrimTextExtent(std::u16string_view text) override;
    TextMetrics PrimTextMetrics() override;
    void PrimBlit(const Rect&, const Bitmap&, const Rect&, uint32_t) override {}
    void Record(Call call) override;
    bool Recording() const override { return true; }

private:
    std::shared_ptr<std::vector<Call>> calls_ = std::make_shared<std::vector<Call>>();
    std::string prefix_;
    bool themed_ = false;
    bool failCompatible_ = false;
    int paletteSize_ = 0;
};

}  // namespace plat
