// Drawing helpers: the device-context holder, palettes and their entry
// lists, bitmaps from bitmap files, rectangle geometry, the palette flush.
#include "foundation/DrawingHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/FatalError.h"
#include "foundation/Utilities.h"

using namespace plat;

namespace {

// Assembles four bytes in little-endian order, the byte order of bitmap file headers, so the value
// is the same on any host.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Sets the window origin to (0, 0) for one drawing operation and puts the
// saved one back, also when the operation raises an error.
class OriginAtZero {
public:
    // SetWindowOrg answers the origin it replaces; that point is kept so the destructor can
    // restore it and so coordinates can be shifted by it.
    explicit OriginAtZero(DeviceContext& dc) : dc_(dc), saved_(dc.SetWindowOrg(0, 0)) {}
    ~OriginAtZero() { dc_.SetWindowOrg(saved_.x, saved_.y); }
    OriginAtZero(const OriginAtZero&) = delete;
    OriginAtZero& operator=(const OriginAtZero&) = delete;
    Point Saved() const { return saved_; }
    // Maps a rectangle given under the saved origin into the zero-origin space: with a saved
    // origin of (10, 20), a left of 15 becomes 5 and a top of 30 becomes 10.
    Rect Shift(const Rect& r) const { return Rect{r.left - saved_.x, r.top - saved_.y, r.right - saved_.x, r.bottom - saved_.y}; }

private:
    DeviceContext& dc_;
    Point saved_;
};

}  // namespace

// ---------------------------------------------------------------- bitmap file accessors

const uint8_t* qelBitmapFile::InfoHeader() const { return GetLength() >= 54 ? GetBytes() + 14 : nullptr; }

// Offset 54 is the 14-byte file header plus a 40-byte info header; the colour table is taken to
// start right after them, and a file shorter than both headers gives null.
const uint8_t* qelBitmapFile::ColorTable() const { return GetLength() >= 54 ? GetBytes() + 54 : nullptr; }

// Counts everything from the info header to the end of the file, so the colour table and the bits
// are included.
uint32_t qelBitmapFile::InfoBytes() const { return GetLength() >= 54 ? GetLength() - 14 : 0; }

const uint8_t* qelBitmapFile::Bits() const {
    if (GetLength() < 54) return nullptr;
    // Bytes 10 to 13 of the file header hold the offset of the pixel bits from the start of the
    // file.
    uint32_t offset = Le32(GetBytes() + 10);
    // Bits inside the headers or past the end are no bits.
    if (offset < 54 || offset >= GetLength()) return nullptr;
    return GetBytes() + offset;
}

uint32_t qelBitmapFile::BitsBytes() const {
    const uint8_t* bits = Bits();
    // The bits run from their offset to the end of the file; with no valid offset the size is 0.
    return bits ? GetLength() - static_cast<uint32_t>(bits - GetBytes()) : 0;
}

uint32_t qelBitmapFile::ColorCount() const {
    const uint8_t* info = InfoHeader();
    if (!info) return 0;
    // Byte 32 of the info header is the number of colours used. When it is zero, the count follows
    // from the bits per pixel at byte 14: 1, 4 and 8 bits give 2, 16 and 256, and any other depth
    // gives 0 (no table).
    uint32_t used = Le32(info + 32);
    if (used != 0) return used;
    switch (info[14] | info[15] << 8) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

bool qelBitmapFile::MakePalette(qelPalette& palette) const {
    uint32_t count = ColorCount();
    // The table must hold 1 to 256 colours and lie inside the file: 256 colours need 54 + 256 * 4
    // = 1078 bytes. The 64-bit sum keeps a huge count from wrapping.
    if (count == 0 || count > 256 || 54 + uint64_t{count} * 4 > GetLength()) return false;
    const uint8_t* table = ColorTable();
    std::vector<PaletteEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* c = table + i * 4;
        // Table entries are stored blue, green, red, reserved; the reserved byte is dropped and
        // the entry flags are set to 0.
        entries[i] = PaletteEntry{c[2], c[1], c[0], 0};
    }
    return palette.CreateFromEntries(entries);
}

// ---------------------------------------------------------------- screen context holder

qelScreenDC::~qelScreenDC() = default;

// Answers the context held before, so a caller can put it back after drawing through another one.
DeviceContext* qelScreenDC::SetDC(DeviceContext* dc) { return std::exchange(dc_, dc); }

void qelScreenDC::Get() {
    owned_ = GetScreenDC();
    flags |= 1;
    // Without a screen the holder stays empty and its drawing does nothing.
    dc_ = owned_.get();
}

void qelScreenDC::DrawBitmapIn(qelBitmap& bitmap, const Rect& rect, DeviceContext* source, bool realize,
                               uint32_t rop, int stretchMode) {
    // Turns the rectangle into origin, width and height; a rectangle with right < left or bottom <
    // top passes a negative size on to DrawBitmap.
    DrawBitmap(bitmap, rect.left, rect.top, rect.Width(), rect.Height(), source, realize, rop, stretchMode);
}

// Draws the whole bitmap stretched into the target rectangle. A memory context compatible with the
// source (the screen's when none is given) holds the bitmap. Every selection is undone in reverse
// order before an error is raised, so a failed blit leaves both contexts as they were.
void qelScreenDC::DrawBitmap(qelBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                             DeviceContext* source, bool realize, uint32_t rop, int stretchMode) {
    if (!dc_) return;
    DeviceContext& dc = *dc_;
    OriginAtZero origin(dc);
    std::unique_ptr<DeviceContext> screen;
    DeviceContext* src = source;
    if (!src) {
        // The screen context lives until the function returns, so the memory context made from it
        // outlives no context it depends on.
        screen = GetScreenDC();
        src = screen.get();
    }
    std::unique_ptr<DeviceContext> mem = src ? src->CreateCompatibleDC() : nullptr;
    // Also reached when there is no screen to make the memory context from.
    if (!mem) qelFatalError::Raise(qelErrDrawingObject);

    Bitmap* oldBitmap = mem->SelectBitmap(&bitmap);
    const Palette* oldMemPalette = nullptr;
    const Palette* oldPalette = nullptr;
    bool targetPalette = false;
    // The bitmap's palette is always realized in the memory context. It goes into the target only
    // with realize, and only then is the target's palette put back.
    if (bitmap.palette) {
        oldMemPalette = mem->SelectPalette(bitmap.palette, true);
        mem->RealizePalette();
        if (realize) {
            oldPalette = dc.SelectPalette(bitmap.palette, true);
            dc.RealizePalette();
            targetPalette = true;
        }
    }
    int oldMode = dc.SetStretchBltMode(stretchMode);
    // The window origin is zero here, so the position is moved by the saved origin, as
    // OriginAtZero::Shift does.
    int32_t top = y - origin.Saved().y;
    int32_t h = height;
    // When the y axis is flipped, the blit starts at the far edge with a negative height: y 10 and
    // height 50 become top 60 and height -50.
    if (IsFlipped()) {
        top += height;
        h = -height;
    }
    bool ok = dc.StretchBlt(x - origin.Saved().x, top, width, h, *mem, 0, 0, bitmap.Width(), bitmap.Height(), rop);
    dc.SetStretchBltMode(oldMode);
    if (targetPalette) dc.SelectPalette(oldPalette, true);
    if (bitmap.palette) mem->SelectPalette(oldMemPalette, true);
    mem->SelectBitmap(oldBitmap);
    if (!ok) qelFatalError::Raise(qelErrDrawingObject);
}

// Draws the rectangle's outline and both of its diagonals in a solid pen of the given colour. The
// old pen and the current position are restored, since MoveTo and LineTo move that position.
void qelScreenDC::DrawCrossedFrame(const Rect& rect, COLORREF color) {
    if (!dc_) return;
    DeviceContext& dc = *dc_;
    OriginAtZero origin(dc);
    Rect r = origin.Shift(rect);
    LogPen oldPen = dc.SelectPen(LogPen{PS_SOLID, 0, color});
    Point pos = dc.GetCurrentPosition();
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.MoveTo(r.left, r.bottom);
    dc.LineTo(r.right, r.top);
    dc.MoveTo(pos.x, pos.y);
    dc.SelectPen(oldPen);
}

void qelScreenDC::DrawFrame(const Rect& rect) {
    if (!dc_) return;
    OriginAtZero origin(*dc_);
    Rect r = origin.Shift(rect);
    // Five points close the outline by returning to the first corner; the outline is drawn in
    // whatever pen the context holds.
    dc_->Polyline({{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}});
}

// Saves the whole context state before narrowing the clip, so each PushClip must be paired with a
// PopClip. PopClip restores the most recently saved state.
void qelScreenDC::PushClip(const Rect& rect) {
    if (!dc_) return;
    dc_->SaveDC();
    dc_->IntersectClipRect(rect);
}

void qelScreenDC::PopClip() {
    if (dc_) dc_->RestoreDC(-1);
}

bool qelScreenDC::IsFlipped() const {
    if (!dc_) return false;
    // The y axis is flipped when the window and viewport extents have opposite signs. The product
    // is taken in 64 bits so large extents cannot overflow: window 100 and viewport -100 give
    // -10000, which is flipped.
    return int64_t{dc_->GetWindowExt().cy} * dc_->GetViewportExt().cy < 0;
}

// The text and clip rectangles are moved into the zero-origin space. DrawText may write the
// rectangle back, so r is moved back into rect with the saved origin. The clip is popped before
// the origin is restored.
int qelScreenDC::DrawTextIn(const String& text, Rect& rect, uint32_t format, const Rect* clip) {
    if (!dc_) return 0;
    OriginAtZero origin(*dc_);
    Rect r = origin.Shift(rect);
    if (clip) PushClip(origin.Shift(*clip));
    int result = dc_->DrawText(text.View(), r, format);
    Point o = origin.Saved();
    rect = Rect{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    if (clip) PopClip();
    return result;
}

// ---------------------------------------------------------------- palette entry list

qelPaletteEntryList::qelPaletteEntryList() {
    // Each cell is four bytes, one palette entry; blocks of 257 cells fit a header cell plus 256
    // entries. Cell 0 is the header and is replaced by the palette header in ToLogPalette.
    SetElementSize(4);
    SetBlockCapacity(257);
    Reset(257);
    AppendNew();  // the header cell
}

qelPaletteEntryList::~qelPaletteEntryList() = default;

int32_t qelPaletteEntryList::Compare(const void* a, const void* b) {
    // Orders cells by the value KeyOfCell gives for each entry.
    return static_cast<int32_t>(KeyOfCell(*static_cast<const PaletteEntry*>(a))) -
           static_cast<int32_t>(KeyOfCell(*static_cast<const PaletteEntry*>(b)));
}

PaletteEntry* qelPaletteEntryList::Add(COLORREF color, uint8_t flags) {
    // The entry goes after every existing cell, so entries start at index 1, behind the header
    // cell.
    auto* e = static_cast<PaletteEntry*>(AppendNew());
    *e = PaletteEntry{static_cast<uint8_t>(GetRValue(color)), static_cast<uint8_t>(GetGValue(color)),
                      static_cast<uint8_t>(GetBValue(color)), flags};
    return e;
}

// Copies all cells and then overwrites cell 0 with the palette header: version 0x300 and the entry
// count, little-endian. With 17 cells the header bytes are 00 03 10 00 (16 entries). An empty list
// gives an empty vector.
std::vector<uint8_t> qelPaletteEntryList::ToLogPalette() {
    int32_t cells = GetCount();
    std::vector<uint8_t> out(static_cast<size_t>(cells) * 4);
    for (int32_t i = 0; i < cells; ++i) std::memcpy(&out[static_cast<size_t>(i) * 4], GetAt(i), 4);
    if (cells > 0) {
        uint16_t count = static_cast<uint16_t>(cells - 1);
        out[0] = 0x00;
        out[1] = 0x03;
        out[2] = static_cast<uint8_t>(count);
        out[3] = static_cast<uint8_t>(count >> 8);
    }
    return out;
}

void qelPaletteEntryList::Assign(qelPaletteEntryList* other) {
    // Emptied, the list keeps its header cell so it stays a valid list.
    Reset(257);
    if (!other) {
        AppendNew();
        return;
    }
    // Copies other's cells, header cell included, so entry positions match other's.
    for (int32_t i = 0; i < other->GetCount(); ++i) AppendBytes(other->GetAt(i));
    if (GetCount() == 0) AppendNew();
}

int32_t qelPaletteEntryList::AddMissing(qelPaletteEntryList* other) {
    if (!other) return 0;
    int32_t added = 0;
    // Starts at 1 so other's header cell is never added as a colour.
    for (int32_t i = 1; i < other->GetCount(); ++i) {
        const void* cell = other->GetAt(i);
        if (Find(cell, 0) >= 0) continue;  // cell 0 is in the search: black is always present
        AppendBytes(cell);
        ++added;
    }
    return added;
}

// ---------------------------------------------------------------- palette

bool qelPalette::CreateFromList(qelPaletteEntryList* list) {
    // The old palette is deleted first. A null list gives the stock palette, and the answer is
    // whether that palette is valid.
    Delete();
    if (!list) {
        CreateStock();
        return IsValid();
    }
    std::vector<uint8_t> record = list->ToLogPalette();
    return CreateFromLogPalette(record.data(), record.size());
}

// Replaces one entry and answers its old colour. If the entry cannot be read (for example, index
// is past the palette), it answers CLR_INVALID and changes nothing. A negative flags value keeps
// the entry's old flags.
COLORREF qelPalette::SetEntry(COLORREF color, uint32_t index, int32_t flags) {
    PaletteEntry old;
    if (GetEntries(index, 1, &old) != 1) return CLR_INVALID;
    PaletteEntry e{static_cast<uint8_t>(GetRValue(color)), static_cast<uint8_t>(GetGValue(color)),
                   static_cast<uint8_t>(GetBValue(color)), flags < 0 ? old.flags : static_cast<uint8_t>(flags)};
    SetEntries(index, 1, &e);
    return RGB(old.red, old.green, old.blue);
}

int32_t qelPalette::AppendEntriesTo(qelPaletteEntryList& list) const {
    PaletteEntry buffer[256];
    // GetEntries answers how many entries it read, at most 256. Each one is appended behind the
    // header cell.
    uint32_t n = GetEntries(0, 256, buffer);
    for (uint32_t i = 0; i < n; ++i)
        list.Add(RGB(buffer[i].red, buffer[i].green, buffer[i].blue), buffer[i].flags);
    return static_cast<int32_t>(n);
}

// Collects both palettes' colours, adds the ones this palette lacks and rebuilds the palette only
// when something was added. If EntryCount reaches 280, added drops by 24 and the list is cut to
// 257 cells, the header plus 256 entries.
int32_t qelPalette::Merge(const qelPalette* other) {
    if (!other) return 0;
    qelPaletteEntryList mine, theirs;
    AppendEntriesTo(mine);
    other->AppendEntriesTo(theirs);
    int32_t added = mine.AddMissing(&theirs);
    // A palette holds 256 entries at most: colours beyond that are left out
    // rather than losing the palette.
    if (mine.EntryCount() > 256) {
        added -= mine.EntryCount() - 256;
        mine.SetCount(257);
    }
    if (added > 0) CreateFromList(&mine);
    return added;
}

// ---------------------------------------------------------------- bitmap

qelBitmap::~qelBitmap() {
    // Bit 1 of flags marks a palette this bitmap made itself in CreateFromFile; only that palette
    // is deleted here.
    if (flags & 1) delete palette;
}

qelPalette* qelBitmap::SetPalette(qelPalette* p) {
    // A palette handed in from outside is not marked as owned, so the destructor leaves it alone.
    flags &= ~1u;
    return std::exchange(palette, p);
}

// Makes a palette from the file's colour table only when the bitmap has none. That palette is
// selected and realized in the context during creation, then the previous palette is put back. A
// failed creation raises an error only after the context is restored.
void qelBitmap::CreateFromFile(const qelBitmapFile& file, DeviceContext* dc) {
    std::unique_ptr<DeviceContext> screen;
    DeviceContext* context = dc;
    if (!context) {
        screen = GetScreenDC();
        context = screen.get();
    }
    if (!palette) {
        auto* p = new qelPalette;
        if (file.MakePalette(*p)) {
            palette = p;
            flags |= 1;
        } else {
            // A file without a usable colour table leaves the bitmap without a palette.
            delete p;
        }
    }
    const Palette* previous = nullptr;
    if (palette && context) {
        previous = context->SelectPalette(palette, false);
        context->RealizePalette();
    }
    bool ok = CreateFromDib(file.InfoHeader(), file.InfoBytes(), file.Bits(), file.BitsBytes());
    if (palette && context) {
        context->SelectPalette(previous, false);
        context->RealizePalette();
    }
    if (!ok) qelFatalError::Raise(qelErrDrawingObject);
}

// ---------------------------------------------------------------- rectangles

int32_t qelRect::Round(double v) {
    // Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and clamps to the int32_t range.
    double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Bits 0 to 1 of code place the rectangle horizontally and bits 2 to 3 place it vertically: 0
// centres, 1 and 4 align to the left or top, 2 and 8 to the right or bottom, and 3 or 12 take the
// outer edges. Centring in 0..100 moves 10..30 by (0 + 100 - 10 - 30) / 2 = 30, giving 40..60. The
// sum is done in double so it cannot overflow.
void qelRect::AlignIn(uint32_t code, const Rect& outer) {
    switch (code & 3) {
        case 0: Offset(Round((static_cast<double>(outer.left) + outer.right - left - right) / 2.0), 0); break;
        case 1: Offset(outer.left - left, 0); break;
        case 2: Offset(outer.right - right, 0); break;
        default: left = outer.left; right = outer.right; break;
    }
    switch (code & 12) {
        case 0: Offset(0, Round((static_cast<double>(outer.top) + outer.bottom - top - bottom) / 2.0)); break;
        case 4: Offset(0, outer.top - top); break;
        case 8: Offset(0, outer.bottom - bottom); break;
        default: top = outer.top; bottom = outer.bottom; break;
    }
}

namespace {

// Anchor 1 is the low edge, 2 the middle and 3 the high edge; any other value fails. The middle is
// computed in 64 bits and truncates toward zero.
bool AnchorOf(int32_t low, int32_t high, int anchor, int32_t& out) {
    switch (anchor) {
        case 1: out = low; return true;
        case 2: out = static_cast<int32_t>((int64_t{low} + high) / 2); return true;
        case 3: out = high; return true;
        default: return false;
    }
}

// One axis of the anchoring; low/high are left/right or top/bottom.
bool Anchor(int32_t& low, int32_t& high, int own, int32_t refLow, int32_t refHigh, int refAnchor, int32_t offset,
            const int32_t* ref2Low, const int32_t* ref2High, int anchor2, int32_t offset2, bool keepOrientation) {
    // Moves the span so its own anchor lands on the reference anchor plus offset, keeping its
    // size. Span 0..10 with own 1, reference 100..200 with anchor 3 and offset 5 moves by 205 and
    // becomes 205..215. With a second reference and an own anchor other than the middle, the
    // opposite edge is then set to the second anchor plus offset2.
    int32_t ownAt, refAt, secondAt = 0;
    if (!AnchorOf(low, high, own, ownAt) || !AnchorOf(refLow, refHigh, refAnchor, refAt)) return false;
    bool second = ref2Low && own != 2;
    if (second && !AnchorOf(*ref2Low, *ref2High, anchor2, secondAt)) return false;
    // The orientation is taken before the move. X always expects low <= high; Y keeps the span's
    // own direction, so a top below its bottom counts as ordered.
    bool ordered = keepOrientation ? high >= low : true;
    int32_t d = refAt + offset - ownAt;
    low += d;
    high += d;
    if (second) {
        if (own == 3) low = secondAt + offset2;
        else high = secondAt + offset2;
        bool inverted = ordered ? high - low < 0 : low - high < 0;
        // An edge pushed past the other collapses the span to its midpoint: low 50 and high 40
        // become 45 and 45.
        if (inverted) low = high = static_cast<int32_t>((int64_t{low} + high) / 2);
    }
    return true;
}

}  // namespace

bool qelRect::AnchorX(int own, const Rect& ref, int refAnchor, int32_t offset, const Rect* ref2, int anchor2,
                      int32_t offset2) {
    return Anchor(left, right, own, ref.left, ref.right, refAnchor, offset, ref2 ? &ref2->left : nullptr,
                  ref2 ? &ref2->right : nullptr, anchor2, offset2, false);
}

bool qelRect::AnchorY(int own, const Rect& ref, int refAnchor, int32_t offset, const Rect* ref2, int anchor2,
                      int32_t offset2) {
    return Anchor(top, bottom, own, ref.top, ref.bottom, refAnchor, offset, ref2 ? &ref2->top : nullptr,
                  ref2 ? &ref2->bottom : nullptr, anchor2, offset2, true);
}

void qelRect::ScaleOrigin(double fx, double fy) {
    // Moves the rectangle so its top-left corner is scaled while its size stays: left 10 with fx 2
    // moves by 10, so the rectangle starts at 20.
    Offset(Round(left * (fx - 1)), Round(top * (fy - 1)));
}

void qelRect::Scale(double fx, double fy) {
    // Scales every edge, so the size scales too; each edge is rounded on its own.
    left = Round(left * fx);
    right = Round(right * fx);
    top = Round(top * fy);
    bottom = Round(bottom * fy);
}

void qelRect::OrientFor(bool flag) {
    // With the flag set, top becomes the larger value; an already swapped rectangle is left alone.
    if (flag && top < bottom) std::swap(top, bottom);
}

qelRect qelRect::ToDevice(const Rect& rect, const DeviceContext* dc) {
    qelRect r(rect);
    if (!dc) return r;
    // On a flipped axis top and bottom are swapped before conversion. A failed conversion gives an
    // empty rectangle.
    r.OrientFor(int64_t{dc->GetWindowExt().cy} * dc->GetViewportExt().cy < 0);
    Point p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (!dc->LPtoDP(p, 2)) return qelRect();
    return qelRect(p[0].x, p[0].y, p[1].x, p[1].y);
}

qelRect qelRect::ToLogical(const Rect& rect, const DeviceContext* dc) {
    qelRect r(rect);
    if (!dc) return r;
    Point p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (!dc->DPtoLP(p, 2)) return qelRect();
    r = qelRect(p[0].x, p[0].y, p[1].x, p[1].y);
    // The converted corners may come out swapped, so the result is normalized.
    r.Normalize();
    return r;
}

int32_t qelRect::MaxOverhang(const Rect& o) const {
    // Answers the farthest distance that o reaches past any side of this rectangle; it is negative
    // when o lies inside with room to spare. With this at 0..100 and o at -5..90, the left side
    // gives 5.
    return std::max({left - o.left, o.right - right, top - o.top, o.bottom - bottom});
}

qelRect qelRect::Union(const Rect& a, const Rect& b) {
    // An empty rectangle does not widen the union; two empty ones give an empty rectangle.
    bool ea = !qelRect(a).IsNonEmpty(), eb = !qelRect(b).IsNonEmpty();
    if (ea && eb) return qelRect();
    if (ea) return qelRect(b);
    if (eb) return qelRect(a);
    return qelRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom));
}

// ---------------------------------------------------------------- palette flush

void qelUtilities::FlushSystemPalette(Window* window, bool background) {
    (void)window;  // the screen's context serves every window alike
    std::unique_ptr<DeviceContext> dc = GetScreenDC();
    // Only palette devices, those with a nonzero SIZEPALETTE, are flushed.
    if (!dc || dc->GetDeviceCaps(SIZEPALETTE) == 0) return;
    // The 255 black entries are marked PC_NOCOLLAPSE, so realizing them takes system palette slots
    // rather than matching colours already there. The previous palette is then put back, and
    // realized again only when background is false.
    std::vector<PaletteEntry> black(255, PaletteEntry{0, 0, 0, PC_NOCOLLAPSE});
    Palette flush;
    if (!flush.CreateFromEntries(black)) return;
    const Palette* previous = dc->SelectPalette(&flush, false);
    dc->RealizePalette();
    dc->SelectPalette(previous, background);
    if (!background) dc->RealizePalette();
}
