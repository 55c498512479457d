/*
 * Tests plat's drawing layer through RecordingDC, which logs each drawing call by name and
 * arguments. The tests cover DC state (colours, selected values, saved levels, clipping and
 * coordinate mapping), text layout with fixed 7-wide, 16-high glyph metrics, palettes,
 * device-independent bitmap decoding into Bitmap, and memory DCs. LineDC overrides the PrimText
 * hook to capture the position, text, underline index and disabled flag of every line that
 * DrawText and DrawState produce. InfoHeader builds the 40-byte bitmap info header that the DIB
 * tests feed to Bitmap::CreateFromDib.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Gdi.h"

using namespace plat;

TEST(Gdi, RecordingKeepsEveryCallInOrder) {
    RecordingDC dc;
    dc.SetTextColor(RGB(1, 2, 3));
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect({0, 0, 10, 5}, LogBrush{BS_SOLID, RGB(255, 0, 0), 0});
    dc.DrawFocusRect({3, 3, 7, 7});
    ASSERT_EQ(dc.Calls().size(), 4u);
    // RGB puts red in the low byte, so RGB(1, 2, 3) is recorded as 0x030201.
    EXPECT_EQ(dc.Calls()[0], (DeviceContext::Call{"SetTextColor", {0x030201}, u""}));
    EXPECT_EQ(dc.Calls()[1], (DeviceContext::Call{"SetBkMode", {TRANSPARENT}, u""}));
    // FillRect records the rectangle, then the brush's style, colour and last field. The colour
    // RGB(255, 0, 0) is 0xFF.
    EXPECT_EQ(dc.Calls()[2], (DeviceContext::Call{"FillRect", {0, 0, 10, 5, BS_SOLID, 0xFF, 0}, u""}));
    EXPECT_EQ(dc.Calls()[3].name, "DrawFocusRect");
}

TEST(Gdi, ObjectsAreSelectedAsValuesAndGiveThePreviousBack) {
    RecordingDC dc;
    LogFont f = StockFont(DEFAULT_GUI_FONT);
    // SelectFont returns the previously selected value. A fresh DC starts with the SYSTEM_FONT
    // stock font, so selecting the old value back returns f.
    LogFont old = dc.SelectFont(f);
    EXPECT_EQ(old, StockFont(SYSTEM_FONT));
    EXPECT_EQ(dc.SelectFont(old), f);
    LogBrush b = StockBrush(NULL_BRUSH);
    dc.SelectBrush(b);
    EXPECT_EQ(dc.CurrentBrush().style, BS_NULL);
}

TEST(Gdi, SaveAndRestoreBringBackColoursClipAndOrigin) {
    RecordingDC dc;
    dc.SetTextColor(5);
    // SaveDC returns the new save depth, which is 1 for the first save.
    int saved = dc.SaveDC();
    EXPECT_EQ(saved, 1);
    dc.SetTextColor(9);
    dc.SetWindowOrg(4, 4);
    // After the clip is set, IntersectClipRect answers 2 while a clip area is left and 1 when it
    // is empty, as the next test shows.
    EXPECT_EQ(dc.IntersectClipRect({0, 0, 10, 10}), 2);
    EXPECT_TRUE(dc.HasClip());
    // RestoreDC(-1) restores the most recent save, which undoes the colour, origin and clip set
    // after it. Once the stack is empty, a second restore fails.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), 5u);
    EXPECT_EQ(dc.GetWindowOrg(), (Point{0, 0}));
    EXPECT_FALSE(dc.HasClip());
    EXPECT_FALSE(dc.RestoreDC(-1));  // nothing saved any more
}

TEST(Gdi, ClipRectanglesIntersectInDeviceSpace) {
    RecordingDC dc;
    // The clip is stored in device space. With window origin 10, {10,0,30,20} becomes {0,0,20,20}
    // and {20,10,50,50} becomes {10,10,40,50}. Their overlap is {10,10,20,20}, which GetClipBox
    // maps back to the logical {20,10,30,20}.
    dc.SetWindowOrg(10, 0);
    dc.IntersectClipRect({10, 0, 30, 20});
    dc.IntersectClipRect({20, 10, 50, 50});
    EXPECT_EQ(dc.GetClipBox(), (Rect{20, 10, 30, 20}));
    EXPECT_EQ(dc.IntersectClipRect({100, 100, 110, 110}), 1);  // nothing left
}

TEST(Gdi, WindowAndViewportMapping) {
    RecordingDC dc;
    dc.SetWindowOrg(100, 50);
    Point p{110, 60};
    // Only the origin applies here: (110 - 100, 60 - 50) = (10, 10).
    ASSERT_TRUE(dc.LPtoDP(&p, 1));
    EXPECT_EQ(p, (Point{10, 10}));
    // Extents count only in the scalable modes.
    dc.SetWindowExt(2, 2);
    EXPECT_EQ(dc.GetWindowExt(), (Size{1, 1}));
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(200, -50);
    dc.SetViewportOrg(5, 5);
    p = {150, 150};
    // x = (150 - 100) * 200 / 100 + 5 = 105 and y = (150 - 50) * -50 / 100 + 5 = -45. DPtoLP
    // reverses the mapping exactly.
    ASSERT_TRUE(dc.LPtoDP(&p, 1));
    EXPECT_EQ(p, (Point{105, -45}));
    ASSERT_TRUE(dc.DPtoLP(&p, 1));
    EXPECT_EQ(p, (Point{150, 150}));
}

TEST(Gdi, DrawTextFormats) {
    struct Case {
        const char16_t* text;
        Rect rect;
        uint32_t format;
        Rect calc;       // after DT_CALCRECT
        int height;      // answered height when drawn
    };
    // Fixed metrics: 7 wide, 16 high.
    const Case cases[] = {
        {u"abc", {0, 0, 100, 40}, DT_SINGLELINE, {0, 0, 21, 16}, 16},
        {u"one two three", {0, 0, 50, 100}, DT_WORDBREAK, {0, 0, 50, 32}, 32},
        {u"one two three", {0, 0, 40, 100}, DT_WORDBREAK, {0, 0, 40, 48}, 48},
        {u"a\nb", {0, 0, 100, 100}, 0, {0, 0, 7, 32}, 32},
        {u"&Help", {0, 0, 100, 100}, DT_SINGLELINE, {0, 0, 28, 16}, 16},
        {u"&Help", {0, 0, 100, 100}, DT_SINGLELINE | DT_NOPREFIX, {0, 0, 35, 16}, 16},
        {u"a\tb", {0, 0, 100, 100}, DT_EXPANDTABS, {0, 0, 63, 16}, 16},
    };
    // Each case is drawn twice. With DT_CALCRECT, only the rectangle is changed to the text's
    // extent. Drawn normally, the call returns the height and leaves the rectangle as it was.
    for (const Case& c : cases) {
        RecordingDC dc;
        Rect r = c.rect;
        // Width 50 fits 7 characters, so "one two" (49) and "three" give 2 lines and a height of
        // 32. Width 40 fits 5 characters, which gives 3 lines. "&Help" loses its prefix: 4 × 7 =
        // 28, or 5 × 7 = 35 with DT_NOPREFIX. The 63 for "a\tb" is 9 columns, so the tab advances
        // to column 8 before "b".
        dc.DrawText(c.text, r, c.format | DT_CALCRECT);
        EXPECT_EQ(r, c.calc) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
        r = c.rect;
        EXPECT_EQ(dc.DrawText(c.text, r, c.format), c.height);
        EXPECT_EQ(r, c.rect);
    }
}

// A DC that records where each line of text lands.
class LineDC : public RecordingDC {
public:
    struct Line {
        Point at;
        std::u16string text;
        int underline;
        bool disabled;
    };
    std::vector<Line> lines;

protected:
    // Called once per placed line, so lines holds every call in order.
    void PrimText(Point p, std::u16string_view text, int underline, bool disabled) override {
        lines.push_back({p, std::u16string(text), underline, disabled});
    }
};

TEST(Gdi, DrawTextPlacesLines) {
    LineDC dc;
    Rect r{0, 0, 70, 48};
    // "ab" is 14 wide, so it lands at ((70 - 14) / 2, (48 - 16) / 2) = (28, 16). Right and bottom
    // alignment below gives (70 - 14, 48 - 16) = (56, 32).
    dc.DrawText(u"ab", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ASSERT_EQ(dc.lines.size(), 1u);
    EXPECT_EQ(dc.lines[0].at, (Point{28, 16}));
    dc.lines.clear();
    dc.DrawText(u"ab", r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    EXPECT_EQ(dc.lines[0].at, (Point{56, 32}));
    dc.lines.clear();
    Rect r40{0, 0, 40, 48};
    // Width 40 fits 5 characters. "aa bb" is exactly 5, so "cc" moves to the second line, 16
    // lower.
    dc.DrawText(u"aa bb cc", r40, DT_WORDBREAK);
    ASSERT_EQ(dc.lines.size(), 2u);
    EXPECT_EQ(dc.lines[0].text, u"aa bb");
    EXPECT_EQ(dc.lines[1].text, u"cc");
    EXPECT_EQ(dc.lines[1].at, (Point{0, 16}));
    // A word longer than the line is broken where it must be.
    dc.lines.clear();
    Rect narrow{0, 0, 21, 100};
    // Width 21 fits 3 characters, so the single word is split into "abc", "def" and "g".
    dc.DrawText(u"abcdefg", narrow, DT_WORDBREAK);
    ASSERT_EQ(dc.lines.size(), 3u);
    EXPECT_EQ(dc.lines[2].text, u"g");
}

TEST(Gdi, DrawStatePrefixTextUnderlinesAndGreys) {
    LineDC dc;
    // The prefix is removed from the drawn text. The underline index 0 points at "H", and
    // DSS_DISABLED reaches PrimText as the disabled flag.
    dc.DrawState(u"&Help", 3, 4, 0, 0, DST_PREFIXTEXT | DSS_DISABLED);
    ASSERT_EQ(dc.lines.size(), 1u);
    EXPECT_EQ(dc.lines[0].text, u"Help");
    EXPECT_EQ(dc.lines[0].underline, 0);
    EXPECT_TRUE(dc.lines[0].disabled);
    int u = -2;
    // "&&" becomes a literal "&", and "&c" marks c, which is at index 3 of "a&bc". A trailing "&"
    // has nothing to mark, so it is dropped and the index becomes -1.
    EXPECT_EQ(StripPrefix(u"a&&b&c", &u), u"a&bc");
    EXPECT_EQ(u, 3);
    EXPECT_EQ(StripPrefix(u"end&", &u), u"end");
    EXPECT_EQ(u, -1);
}

TEST(Gdi, TheScreenReportsNoPalette) {
    RecordingDC dc;
    // A fresh DC reports no palette support, so realising a palette maps no entries. Once
    // SetPaletteSize(256) is called, RealizePalette reports 20.
    EXPECT_EQ(dc.GetDeviceCaps(SIZEPALETTE), 0);
    EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
    Palette pal;
    pal.CreateStock();
    dc.SelectPalette(&pal, false);
    EXPECT_EQ(dc.RealizePalette(), 0u);
    dc.SetPaletteSize(256);
    EXPECT_EQ(dc.RealizePalette(), 20u);
}

TEST(Gdi, PaletteFromLogPaletteRecord) {
    std::vector<uint8_t> rec = {0x00, 0x03, 2, 0, 1, 2, 3, 0, 4, 5, 6, PC_NOCOLLAPSE};
    Palette p;
    // The record here is accepted with two entries. The later calls show that a record one byte
    // short is refused, and so is one with its second byte changed, after which the palette is
    // left invalid.
    ASSERT_TRUE(p.CreateFromLogPalette(rec.data(), rec.size()));
    EXPECT_EQ(p.EntryCount(), 2u);
    EXPECT_EQ(p.Entries()[1], (PaletteEntry{4, 5, 6, PC_NOCOLLAPSE}));
    EXPECT_FALSE(p.CreateFromLogPalette(rec.data(), rec.size() - 1));  // cut short
    rec[1] = 0x02;
    EXPECT_FALSE(p.CreateFromLogPalette(rec.data(), rec.size()));  // wrong version
    EXPECT_FALSE(p.IsValid());
}

namespace {

// Fields go at fixed offsets: size 40 at 0, width at 4, height at 8, one plane at 12, the bit
// depth at 14, compression at 16 and colours used at 32. Every other byte stays 0. put32 copies in
// host byte order.
std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, uint16_t bits, uint32_t used = 0, uint32_t compression = 0) {
    std::vector<uint8_t> v(40, 0);
    auto put32 = [&](size_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    put32(8, static_cast<uint32_t>(h));
    v[12] = 1;
    v[14] = static_cast<uint8_t>(bits);
    put32(16, compression);
    put32(32, used);
    return v;
}

}  // namespace

TEST(Gdi, DibDecodingOfEachDepth) {
    // 2 x 2, 8 bits, bottom-up, two colours.
    std::vector<uint8_t> info = InfoHeader(2, 2, 8, 2);
    const uint8_t table[] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
    info.insert(info.end(), table, table + 8);
    // Each row of 2 one-byte pixels is padded to 4 bytes. The data is bottom-up, so the second
    // stored row is the top row.
    const uint8_t bits[] = {0, 1, 0, 0, 1, 0, 0, 0};  // bottom row: red blue; top row: blue red
    Bitmap bm;
    ASSERT_TRUE(bm.CreateFromDib(info.data(), info.size(), bits, sizeof bits));
    // PixelAt takes x and then y. The pixel at (0, 0) is in the top row, whose first index is 1
    // (blue, 0xFF0000FF). The pixel at (0, 1) is in the bottom row, whose first index is 0 (red,
    // 0xFFFF0000).
    EXPECT_EQ(bm.PixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(bm.PixelAt(0, 1), 0xFFFF0000u);
    // 24 bits, top-down.
    std::vector<uint8_t> info24 = InfoHeader(1, -1, 24);
    const uint8_t px[] = {1, 2, 3, 0};
    ASSERT_TRUE(bm.CreateFromDib(info24.data(), info24.size(), px, sizeof px));
    // The 24-bit pixel is stored as blue, green, red and padded to 4 bytes, so bytes 1, 2, 3 read
    // back as 0xFF030201.
    EXPECT_EQ(bm.PixelAt(0, 0), 0xFF030201u);
    // 1 bit: index past a one-entry table draws black.
    std::vector<uint8_t> info1 = InfoHeader(2, 1, 1, 1);
    const uint8_t white[] = {255, 255, 255, 0};
    info1.insert(info1.end(), white, white + 4);
    // The top bits of 0x40 are 0 then 1. The first pixel uses the white entry at index 0, while
    // the second uses index 1, which is past the table.
    const uint8_t b1[] = {0x40, 0, 0, 0};
    ASSERT_TRUE(bm.CreateFromDib(info1.data(), info1.size(), b1, sizeof b1));
    EXPECT_EQ(bm.PixelAt(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bm.PixelAt(1, 0), 0xFF000000u);
}

TEST(Gdi, BadDibsAreRefused) {
    const uint8_t bits[64] = {};
    struct Case {
        std::vector<uint8_t> info;
        size_t bitsBytes;
    };
    std::vector<uint8_t> cut = InfoHeader(2, 2, 8);  // 256 colours announced, none there
    const Case cases[] = {
        {InfoHeader(4, 4, 24), 16},            // pixel bits cut short
        {InfoHeader(0, 4, 24), 64},            // no width
        {InfoHeader(100000, 1, 24), 64},       // too wide
        {InfoHeader(2, 2, 16), 64},            // unknown depth
        {InfoHeader(2, 2, 24, 0, 1), 64},      // compressed
        {InfoHeader(2, INT32_MIN, 24), 64},    // height that has no positive form
        {cut, 64},                             // colour table missing
        {InfoHeader(2, 2, 8, 300), 64},        // more colours than a table holds
    };
    // Every bad header must both fail and leave the Bitmap invalid.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Bitmap bm;
        EXPECT_FALSE(bm.CreateFromDib(cases[i].info.data(), cases[i].info.size(), bits, cases[i].bitsBytes)) << i;
        EXPECT_FALSE(bm.IsValid()) << i;
    }
}

TEST(Gdi, StretchBltNeedsABitmapInTheSource) {
    RecordingDC dc;
    auto mem = dc.CreateCompatibleDC();
    ASSERT_TRUE(mem);
    // A memory DC with no bitmap selected cannot be a source, so StretchBlt fails until one is
    // selected.
    EXPECT_FALSE(dc.StretchBlt(0, 0, 4, 4, *mem, 0, 0, 1, 1, SRCCOPY));
    Bitmap bm;
    bm.Create(1, 1);
    mem->SelectBitmap(&bm);
    EXPECT_TRUE(dc.StretchBlt(0, 0, 4, 4, *mem, 0, 0, 1, 1, SRCCOPY));
    // The memory context records into the same list.
    EXPECT_EQ(dc.CallsNamed("mem.SelectBitmap").size(), 1u);
    // Once failure is switched on, CreateCompatibleDC returns an empty result.
    dc.FailCompatibleDC(true);
    EXPECT_FALSE(dc.CreateCompatibleDC());
}
