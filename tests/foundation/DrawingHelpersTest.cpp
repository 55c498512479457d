/*
 * Tests for the drawing helpers. qelRect alignment, anchoring, scaling, rounding and
 * device-to-logical conversion are checked against RecordingDC, a context that logs every call.
 * qelScreenDC is checked through that log: its window origin is moved to zero for the drawing and
 * then put back. Bitmap files are loaded into qelBitmap and qelPalette, including damaged files.
 * Palette entry lists and palettes are built, merged and flushed, with the screen-context factory
 * swapped so the calls made inside FlushSystemPalette can be inspected afterwards.
 */
#include <gtest/gtest.h>

#include "BmpFixture.h"
#include "TempDir.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"

using namespace plat;
using Call = DeviceContext::Call;

// Each case aligns start inside outer with a code and compares the outcome. With code 0 the
// rectangle is centred: (25 - 10) / 2 = 7.5 rounds to 8, giving 8..18. The expected results put
// 1|4 at outer's left and top corner, 2|8 at its right and bottom, 3|12 over the whole of outer,
// and 1|12 at the left with full height.
TEST(QelRect, AlignIn) {
    struct Case {
        uint32_t code;
        Rect outer;
        Rect start;
        Rect result;
    };
    const Case cases[] = {
        {0, {0, 0, 25, 25}, {0, 0, 10, 10}, {8, 8, 18, 18}},      // 7.5 rounds away from zero
        {0, {-25, -25, 0, 0}, {0, 0, 10, 10}, {-18, -18, -8, -8}}, // -17.5 too
        {1 | 4, {5, 6, 50, 50}, {0, 0, 10, 10}, {5, 6, 15, 16}},
        {2 | 8, {5, 6, 50, 50}, {0, 0, 10, 10}, {40, 40, 50, 50}},
        {3 | 12, {5, 6, 50, 50}, {0, 0, 10, 10}, {5, 6, 50, 50}},
        {1 | 12, {5, 6, 50, 50}, {0, 0, 10, 10}, {5, 6, 15, 50}},
    };
    for (const Case& c : cases) {
        qelRect r(c.start);
        r.AlignIn(c.code, c.outer);
        // The code is streamed so a failing case can be identified.
        EXPECT_EQ(static_cast<Rect>(r), c.result) << c.code;
    }
}

TEST(QelRect, Anchoring) {
    Rect ref{100, 100, 200, 150};
    qelRect r(0, 0, 20, 10);
    // Traced: ref's right edge is 200, plus 5 gives left 205, and the width of 20 is kept, so
    // right is 225.
    ASSERT_TRUE(r.AnchorX(1, ref, 3, 5));  // left edge to ref's right + 5
    EXPECT_EQ(r.left, 205);
    EXPECT_EQ(r.right, 225);
    // Middles: ref's centre is 150, so a 20-wide rectangle starts at 140.
    ASSERT_TRUE(r.AnchorX(2, ref, 2, 0));  // middles
    EXPECT_EQ(r.left, 140);
    // Stretch: own right edge to ref's right, left edge to a second ref.
    Rect ref2{0, 0, 50, 50};
    // Right goes to 200, and left goes to ref2's right plus 10, which is 60, so the width is no
    // longer kept.
    ASSERT_TRUE(r.AnchorX(3, ref, 3, 0, &ref2, 3, 10));
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.right, 200);
    // A second anchor that crosses collapses to the midpoint.
    qelRect c(0, 0, 20, 10);
    // Left would go to 100 and right to 0, which cross, so both edges settle on (100 + 0) / 2 =
    // 50.
    ASSERT_TRUE(c.AnchorX(1, ref, 1, 0, &ref2, 1, 0));  // left 100, right 0
    EXPECT_EQ(c.left, 50);
    EXPECT_EQ(c.right, 50);
    // Bad anchors leave it alone.
    qelRect b(1, 2, 3, 4);
    // Both anchor codes here are rejected, so the calls return false and the rectangle is left as
    // it was.
    EXPECT_FALSE(b.AnchorX(0, ref, 1, 0));
    EXPECT_FALSE(b.AnchorY(1, ref, 4, 0));
    EXPECT_EQ(static_cast<Rect>(b), (Rect{1, 2, 3, 4}));
    // Vertical keeps a flipped rectangle's orientation.
    qelRect f(0, 10, 10, 0);  // top > bottom
    // Both targets cross here too, so top and bottom collapse to 50.
    ASSERT_TRUE(f.AnchorY(3, ref, 1, 0, &ref2, 1, 0));  // bottom to 100, then top to 0: still flipped-ordered? top 0 < bottom 100
    EXPECT_EQ(f.top, 50);
    EXPECT_EQ(f.bottom, 50);
}

TEST(QelRect, ScalingRoundingAndOrientation) {
    qelRect r(3, 5, 13, 15);
    // Only the origin is scaled: 3 * 1.5 = 4.5 rounds to 5 and 5 * 2 = 10; the 10 by 10 size is
    // kept.
    r.ScaleOrigin(1.5, 2.0);  // moves by (1.5 -> 2, 5)
    EXPECT_EQ(static_cast<Rect>(r), (Rect{5, 10, 15, 20}));
    qelRect s(-3, 3, 5, 7);
    // Every edge is scaled: -1.5 rounds away from zero to -2, and 1.5, 2.5 and 3.5 become 2, 3 and
    // 4.
    s.Scale(0.5, 0.5);
    EXPECT_EQ(static_cast<Rect>(s), (Rect{-2, 2, 3, 4}));
    qelRect o(0, 0, 10, 10);
    // OrientFor(false) keeps top below bottom; OrientFor(true) swaps them, so the same rectangle
    // reads top 10, bottom 0.
    o.OrientFor(false);
    EXPECT_EQ(o.top, 0);
    o.OrientFor(true);
    EXPECT_EQ(o.top, 10);
    EXPECT_EQ(o.bottom, 0);
    // Halves round away from zero in both directions; -2.4 still goes toward zero.
    EXPECT_EQ(qelRect::Round(2.5), 3);
    EXPECT_EQ(qelRect::Round(-2.5), -3);
    EXPECT_EQ(qelRect::Round(-2.4), -2);
}

TEST(QelRect, UnionOverhangAndPredicates) {
    // An empty rectangle adds nothing to a union, in either argument position.
    EXPECT_EQ(static_cast<Rect>(qelRect::Union(Rect{}, Rect{1, 1, 3, 3})), (Rect{1, 1, 3, 3}));
    EXPECT_EQ(static_cast<Rect>(qelRect::Union(Rect{1, 1, 3, 3}, Rect{})), (Rect{1, 1, 3, 3}));
    EXPECT_EQ(static_cast<Rect>(qelRect::Union(Rect{}, Rect{})), (Rect{}));
    EXPECT_EQ(static_cast<Rect>(qelRect::Union(Rect{1, 1, 3, 3}, Rect{-1, 2, 2, 9})), (Rect{-1, 1, 3, 9}));
    // The largest distance other sticks out past this rectangle: the top at -5 is 5 beyond 0, and
    // the other edges are inside.
    EXPECT_EQ(qelRect(0, 0, 10, 10).MaxOverhang(Rect{2, -5, 9, 9}), 5);
    // A zero-width rectangle with height still counts as non-empty; only the all-zero one is
    // empty.
    EXPECT_TRUE(qelRect(0, 0, 0, 5).IsNonEmpty());
    EXPECT_FALSE(qelRect(0, 0, 0, 0).IsNonEmpty());
    EXPECT_FALSE(qelRect(5, 0, 0, 5).IsOrdered());
}

TEST(QelRect, DeviceAndLogicalConversion) {
    RecordingDC dc;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(10, 10);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(2, 2);
    // Window origin 10,10 with a 1:2 window-to-viewport extent: (10-10)*2 = 0 and (30-10)*2 = 40,
    // which gives {0,0,20,40}.
    qelRect d = qelRect::ToDevice(Rect{10, 10, 20, 30}, &dc);
    EXPECT_EQ(static_cast<Rect>(d), (Rect{0, 0, 20, 40}));
    EXPECT_EQ(static_cast<Rect>(qelRect::ToLogical(d, &dc)), (Rect{10, 10, 20, 30}));
    // With no context the rectangle passes through unchanged.
    EXPECT_EQ(static_cast<Rect>(qelRect::ToDevice(Rect{1, 2, 3, 4}, nullptr)), (Rect{1, 2, 3, 4}));
    // A flipped mapping turns the rectangle over before converting.
    dc.SetViewportExt(2, -2);
    // A negative viewport y extent maps 10 and 30 to 0 and -40; the rectangle is turned over so
    // that top, -40, stays the smaller value.
    d = qelRect::ToDevice(Rect{10, 10, 20, 30}, &dc);
    EXPECT_EQ(d.top, -40);
    EXPECT_EQ(d.bottom, 0);
}

TEST(ScreenDC, DrawsWithTheOriginAtZeroAndRestoresIt) {
    RecordingDC dc;
    dc.SetWindowOrg(5, 7);
    dc.ClearCalls();
    qelScreenDC holder;
    EXPECT_EQ(holder.SetDC(&dc), nullptr);
    // The frame at 5,7 is drawn after the origin is moved to 0,0, so its points are shifted by
    // -5,-7 into 0..10. The polyline closes on its first point, and the old origin 5,7 is set
    // again last.
    holder.DrawFrame(Rect{5, 7, 15, 17});
    const auto& calls = dc.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (Call{"SetWindowOrg", {0, 0}, u""}));
    EXPECT_EQ(calls[1], (Call{"Polyline", {0, 0, 0, 10, 10, 10, 10, 0, 0, 0}, u""}));
    EXPECT_EQ(calls[2], (Call{"SetWindowOrg", {5, 7}, u""}));
}

TEST(ScreenDC, CrossedFrameDrawsOutlineAndDiagonalsAndPutsThePositionBack) {
    RecordingDC dc;
    dc.MoveTo(1, 1);
    dc.ClearCalls();
    qelScreenDC holder;
    holder.SetDC(&dc);
    // The log should show the outline as a MoveTo and four LineTo calls, then two diagonals, then
    // a MoveTo that restores the saved position, all between a pen selection and a pen restore.
    holder.DrawCrossedFrame(Rect{0, 0, 10, 20}, RGB(255, 0, 0));
    std::vector<std::string> names;
    for (const Call& c : dc.Calls()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SetWindowOrg", "SelectPen", "MoveTo", "LineTo", "LineTo", "LineTo",
                                               "LineTo", "LineTo", "MoveTo", "LineTo", "MoveTo", "SelectPen",
                                               "SetWindowOrg"}));
    // RGB(255,0,0) packs red into the low byte, so the pen colour is logged as 0xFF.
    EXPECT_EQ(dc.Calls()[1].args, (std::vector<int64_t>{PS_SOLID, 0, 0xFF}));
    // The outline ends back at 0,0, so the fifth LineTo, to the far corner 10,20, draws the first
    // diagonal.
    EXPECT_EQ(dc.Calls()[7].args, (std::vector<int64_t>{10, 20}));  // the first diagonal
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{1, 1}));
}

TEST(ScreenDC, DrawTextInClipsAndGivesTheRectangleBack) {
    RecordingDC dc;
    dc.SetWindowOrg(100, 0);
    dc.ClearCalls();
    qelScreenDC holder;
    holder.SetDC(&dc);
    Rect r{100, 0, 200, 50};
    Rect clip{110, 0, 150, 20};
    // DT_CALCRECT only measures: the returned height of 16 and the width of 21 are written back
    // into r in logical coordinates. The clip is applied inside a SaveDC/RestoreDC pair, so no
    // clip remains afterwards.
    int h = holder.DrawTextIn(u"abc", r, DT_CALCRECT, &clip);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(r, (Rect{100, 0, 121, 16}));
    std::vector<std::string> names;
    for (const Call& c : dc.Calls()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SetWindowOrg", "SaveDC", "IntersectClipRect", "DrawText",
                                               "RestoreDC", "SetWindowOrg"}));
    // The clip is shifted by the old origin of 100: 110..150 becomes 10..50.
    EXPECT_EQ(dc.Calls()[2].args, (std::vector<int64_t>{10, 0, 50, 20}));
    EXPECT_FALSE(dc.HasClip());
}

TEST(ScreenDC, FlippedWhenTheExtentsDisagree) {
    RecordingDC dc;
    qelScreenDC holder;
    // With no context attached, the holder reports not flipped.
    EXPECT_FALSE(holder.IsFlipped());
    holder.SetDC(&dc);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetViewportExt(1, -1);
    // The viewport y extent is -1 against a positive window extent, so the signs differ and the
    // holder counts as flipped.
    EXPECT_TRUE(holder.IsFlipped());
}

TEST(ScreenDC, GetBorrowsTheScreen) {
    qelScreenDC holder;
    holder.Get();
    // Get sets the lowest bit of flags and attaches a screen context.
    EXPECT_EQ(holder.flags & 1, 1u);
    ASSERT_NE(holder.GetDC(), nullptr);
    // The screen context made by default reports a palette size of 0.
    EXPECT_EQ(holder.GetDC()->GetDeviceCaps(SIZEPALETTE), 0);
}

class BitmapFileTest : public xmivtest::TempDirTest {};

TEST_F(BitmapFileTest, PaletteAndBitmapFromAnEightBitFile) {
    // A 2 by 2, 8-bit file with two colour-table entries and pixels alternating between them.
    Put("p.bmp", bmpfixture::Make(2, 2, 8, {0xFF0000, 0x0000FF}, {0, 1, 1, 0}, 2));
    qelBitmapFile file;
    ASSERT_GT(file.Load(Path("p.bmp")), 0u);
    EXPECT_EQ(file.ColorCount(), 2u);
    qelPalette pal;
    ASSERT_TRUE(file.MakePalette(pal));
    EXPECT_EQ(pal.Entries()[0], (PaletteEntry{255, 0, 0, 0}));
    qelBitmap bm;
    RecordingDC dc;
    bm.CreateFromFile(file, &dc);
    EXPECT_EQ(bm.GetWidth(), 2);
    EXPECT_EQ(bm.GetHeight(), 2);
    // Colour-table entries come out of PixelAt with 0xFF in the top byte.
    EXPECT_EQ(bm.PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bm.PixelAt(1, 0), 0xFF0000FFu);
    ASSERT_NE(bm.palette, nullptr);
    EXPECT_EQ(bm.flags & 1, 1u);
    // The palette went into the context and back out.
    EXPECT_EQ(dc.CallsNamed("SelectPalette").size(), 2u);
    EXPECT_EQ(dc.CurrentPalette(), nullptr);
}

TEST_F(BitmapFileTest, TwentyFourBitsMakeNoPalette) {
    // A 24-bit file has no colour table, so ColorCount is 0, MakePalette fails and the bitmap gets
    // no palette.
    Put("t.bmp", bmpfixture::Make(1, 1, 24, {}, {0x102030}));
    qelBitmapFile file;
    ASSERT_GT(file.Load(Path("t.bmp")), 0u);
    EXPECT_EQ(file.ColorCount(), 0u);
    qelPalette pal;
    EXPECT_FALSE(file.MakePalette(pal));
    qelBitmap bm;
    bm.CreateFromFile(file);
    EXPECT_EQ(bm.palette, nullptr);
    EXPECT_EQ(bm.PixelAt(0, 0), 0xFF102030u);
}

// The first three damaged files still pass Load, but CreateFromFile must raise qelErrDrawingObject
// and leave the bitmap invalid. The 57-byte file is refused by Load itself.
TEST_F(BitmapFileTest, BadFilesAreRefused) {
    std::string good = bmpfixture::Make(4, 4, 8, {0, 0xFFFFFF}, std::vector<uint32_t>(16, 1), 2);
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    std::string cut = good.substr(0, good.size() - 5);
    std::string lyingOffset = good;
    // Byte offsets 10 and 46 are the pixel-data offset and the colours-used count of the standard
    // BMP headers.
    bmpfixture::Put32(lyingOffset, 10, 0x7FFFFFF0);
    std::string hugeCount = good;
    bmpfixture::Put32(hugeCount, 46, 100000);
    std::string small = good.substr(0, 57);
    const Case cases[] = {
        {"pixels cut short", cut, true},
        {"bits offset past the end", lyingOffset, true},
        {"colour count beyond the file", hugeCount, true},
        {"57 bytes", small, false},
    };
    for (const Case& c : cases) {
        Put("bad.bmp", c.bytes);
        qelBitmapFile file;
        uint32_t n = file.Load(Path("bad.bmp"));
        EXPECT_EQ(n > 0, c.loads) << c.name;
        // A file that failed to load has nothing to build from.
        if (!n) continue;
        qelBitmap bm;
        bool raised = false;
        try {
            bm.CreateFromFile(file);
        } catch (qelFatalError* e) {
            raised = e->code == qelErrDrawingObject;
            e->Delete();
        }
        EXPECT_TRUE(raised) << c.name;
        EXPECT_FALSE(bm.IsValid()) << c.name;
    }
}

TEST(PaletteEntryList, HeaderCellAndLogPalette) {
    qelPaletteEntryList list;
    // An empty list already counts one cell, and its block holds 257 cells, one more than 256
    // entries.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetBlockCapacity(), 257u);
    list.Add(RGB(1, 2, 3), PC_NOCOLLAPSE);
    list.Add(RGB(4, 5, 6), 0);
    // The LOGPALETTE record is 4 header bytes plus 4 bytes for each of the 2 entries, which makes
    // 12. The header holds version 0x300, stored little-endian as 00 03, followed by the count.
    // Each entry is red, green, blue, flags.
    std::vector<uint8_t> rec = list.ToLogPalette();
    ASSERT_EQ(rec.size(), 12u);
    EXPECT_EQ(rec[0], 0x00);
    EXPECT_EQ(rec[1], 0x03);
    EXPECT_EQ(rec[2], 2);
    EXPECT_EQ(rec[4], 1);
    EXPECT_EQ(rec[7], PC_NOCOLLAPSE);
    qelPalette pal;
    ASSERT_TRUE(pal.CreateFromList(&list));
    EXPECT_EQ(pal.EntryCount(), 2u);
    // A null list gives the 20-entry stock palette.
    ASSERT_TRUE(pal.CreateFromList(nullptr));
    EXPECT_EQ(pal.EntryCount(), 20u);  // the stock palette
}

TEST(PaletteEntryList, AddMissingSkipsBlackAndPresentColours) {
    qelPaletteEntryList a, b;
    a.Add(RGB(10, 0, 0), 0);
    b.Add(RGB(10, 0, 0), 0);
    b.Add(RGB(0, 0, 0), 0);
    b.Add(RGB(0, 20, 0), 0);
    b.Add(RGB(0, 20, 0), 0);
    // Only RGB(0,20,0) is added. The colour already in a is skipped, black is skipped, and the
    // duplicate is skipped because its first copy is now present.
    EXPECT_EQ(a.AddMissing(&b), 1);
    EXPECT_EQ(a.EntryCount(), 2);
    EXPECT_EQ(a.AddMissing(nullptr), 0);
    // Assign copies all four entries, including black and the duplicate. Assigning null empties
    // the list but keeps the header cell.
    a.Assign(&b);
    EXPECT_EQ(a.EntryCount(), 4);
    a.Assign(nullptr);
    EXPECT_EQ(a.EntryCount(), 0);
    EXPECT_EQ(a.GetCount(), 1);
}

TEST(Palette, SetEntryAppendAndMerge) {
    qelPaletteEntryList list;
    list.Add(RGB(1, 1, 1), PC_RESERVED);
    list.Add(RGB(2, 2, 2), 0);
    qelPalette a;
    ASSERT_TRUE(a.CreateFromList(&list));
    // SetEntry returns the old colour. The two-argument form keeps the entry's flags, and the
    // three-argument form replaces them.
    EXPECT_EQ(a.SetEntry(RGB(9, 9, 9), 0), RGB(1, 1, 1));
    EXPECT_EQ(a.Entries()[0], (PaletteEntry{9, 9, 9, PC_RESERVED}));  // flags kept
    a.SetEntry(RGB(9, 9, 9), 0, 0);
    EXPECT_EQ(a.Entries()[0].flags, 0);
    // Index 5 is past the two entries, so CLR_INVALID comes back.
    EXPECT_EQ(a.SetEntry(0, 5), CLR_INVALID);
    qelPaletteEntryList out;
    EXPECT_EQ(a.AppendEntriesTo(out), 2);
    EXPECT_EQ(out.EntryCount(), 2);

    qelPaletteEntryList other;
    other.Add(RGB(2, 2, 2), 0);
    other.Add(RGB(3, 3, 3), 0);
    qelPalette b;
    b.CreateFromList(&other);
    // Only 3,3,3 is new to a, because 2,2,2 is already there.
    EXPECT_EQ(a.Merge(&b), 1);
    EXPECT_EQ(a.EntryCount(), 3u);
    EXPECT_EQ(a.Merge(nullptr), 0);
}

TEST(Palette, MergingFullPalettesKeepsAPalette) {
    qelPaletteEntryList l1, l2;
    // i & 0xFF turns 256 into 0, so each list still holds 256 distinct colours.
    for (int i = 1; i <= 256; ++i) {
        l1.Add(RGB(i & 0xFF, 1, 0), 0);
        l2.Add(RGB(i & 0xFF, 2, 0), 0);
    }
    qelPalette a, b;
    ASSERT_TRUE(a.CreateFromList(&l1));
    ASSERT_TRUE(b.CreateFromList(&l2));
    // Neither palette has room to spare, so nothing is merged, and a is left valid with its 256
    // entries.
    EXPECT_EQ(a.Merge(&b), 0);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.EntryCount(), 256u);
}

namespace {

// A screen context that leaves its calls behind when it goes.
std::vector<Call> g_screenCalls;
// Read by the factory lambda each time a screen context is made.
int g_paletteSize = 0;
class KeptDC : public RecordingDC {
public:
    // The screen context is created and destroyed inside the call under test, so its log is copied
    // out as it is destroyed.
    ~KeptDC() override { g_screenCalls = Calls(); }
};

}  // namespace

TEST(Palette, FlushRealisesBlackOnlyOnAPaletteDisplay) {
    // The previous factory is kept and put back at the end so that later tests see the normal
    // screen.
    ScreenDCFactory old = SetScreenDCFactory([]() -> std::unique_ptr<DeviceContext> {
        auto dc = std::make_unique<KeptDC>();
        dc->SetPaletteSize(g_paletteSize);
        return dc;
    });
    g_screenCalls.clear();
    g_paletteSize = 0;
    // With no palette on the display, no screen calls are recorded at all.
    qelUtilities::FlushSystemPalette(nullptr, true);
    EXPECT_TRUE(g_screenCalls.empty());
    g_paletteSize = 256;
    qelUtilities::FlushSystemPalette(nullptr, false);
    std::vector<std::string> names;
    for (const Call& c : g_screenCalls) names.push_back(c.name);
    // On a 256-entry display, a palette is selected and realised twice.
    EXPECT_EQ(names, (std::vector<std::string>{"SelectPalette", "RealizePalette", "SelectPalette", "RealizePalette"}));
    EXPECT_EQ(g_screenCalls[0].args, (std::vector<int64_t>{255, 0}));
    g_paletteSize = 256;
    qelUtilities::FlushSystemPalette(nullptr, true);
    // With true, only three calls are logged, and the third carries {-1, 1}.
    EXPECT_EQ(g_screenCalls.size(), 3u);
    EXPECT_EQ(g_screenCalls[2].args, (std::vector<int64_t>{-1, 1}));
    SetScreenDCFactory(old);
}
