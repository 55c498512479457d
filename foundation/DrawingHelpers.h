// Drawing helpers over the drawing layer: a holder of a device context that
// can borrow the screen's and draws bitmaps, frames and clipped text in it;
// palettes from entry lists or a bitmap file's colour table; bitmaps made
// from bitmap files; rectangle geometry.
//
// Contract: every drawing operation of qelScreenDC sets the context's window
// origin to (0, 0) for its work, shifts its own coordinates by minus the
// saved origin, and restores the origin afterwards, so callers may draw in
// a context whose origin they have moved. Failures of the drawing layer that
// leave nothing to draw with raise qelFatalError code 50.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BufferedFile.h"
#include "foundation/ChunkArray.h"
#include "platform/Gdi.h"

class qelBitmap;
class qelPaletteEntryList;

class qelScreenDC {
public:
    qelScreenDC() = default;
    virtual ~qelScreenDC();
    qelScreenDC(const qelScreenDC&) = delete;
    qelScreenDC& operator=(const qelScreenDC&) = delete;

    // Lends a context (not owned); returns the previous one.
    plat::DeviceContext* SetDC(plat::DeviceContext* dc);
    plat::DeviceContext* GetDC() const { return dc_; }
    // Acquires the screen's context (owned, released by the destructor).
    void Get();

    void DrawBitmapIn(qelBitmap& bitmap, const plat::Rect& rect, plat::DeviceContext* source = nullptr,
                      bool realize = false, uint32_t rop = plat::SRCCOPY, int stretchMode = plat::COLORONCOLOR);
    void DrawBitmap(qelBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                    plat::DeviceContext* source = nullptr, bool realize = false, uint32_t rop = plat::SRCCOPY,
                    int stretchMode = plat::COLORONCOLOR);
    void DrawCrossedFrame(const plat::Rect& rect, plat::COLORREF color);
    void DrawFrame(const plat::Rect& rect);
    void PushClip(const plat::Rect& rect);
    void PopClip();
    bool IsFlipped() const;
    int DrawTextIn(const plat::String& text, plat::Rect& rect, uint32_t format, const plat::Rect* clip = nullptr);

    uint32_t flags = 0;  // bit 0: the screen's context was acquired here

private:
    plat::DeviceContext* dc_ = nullptr;
    std::unique_ptr<plat::DeviceContext> owned_;
};

// The palette entry list: 4-byte cells (red, green, blue, flags); cell 0 is
// the header reserved for the logical-palette record.
class qelPaletteEntryList : public qelChunkArray {
public:
    qelPaletteEntryList();
    ~qelPaletteEntryList() override;

    // Cells compare by the difference of their 24-bit colours.
    int32_t Compare(const void* a, const void* b) override;

    // Appends a cell; returns it.
    plat::PaletteEntry* Add(plat::COLORREF color, uint8_t flags);
    // A contiguous copy of all cells whose header holds 0x300 and the entry
    // count: a logical-palette record.
    std::vector<uint8_t> ToLogPalette();
    // Copies all cells of the other list, or empties this one for null.
    void Assign(qelPaletteEntryList* other);
    // Appends the other list's cells whose colour is not present yet (the
    // header cell counts as colour 0); the number appended.
    int32_t AddMissing(qelPaletteEntryList* other);
    // Entries after the header.
    int32_t EntryCount() const { return GetCount() > 0 ? GetCount() - 1 : 0; }
    plat::PaletteEntry* Entry(int32_t index) { return static_cast<plat::PaletteEntry*>(GetAt(index + 1)); }

    static uint32_t KeyOfCell(const plat::PaletteEntry& e) {
        return uint32_t{e.red} | uint32_t{e.green} << 8 | uint32_t{e.blue} << 16;
    }
};

class qelPalette : public plat::Palette {
public:
    // From the list, or the default stock palette without one; whether a
    // palette was made.
    bool CreateFromList(qelPaletteEntryList* list);
    // Replaces one entry's colour (flags -1 keeps the old ones); the old
    // entry's colour, or CLR_INVALID for an index outside the palette.
    plat::COLORREF SetEntry(plat::COLORREF color, uint32_t index, int32_t flags = -1);
    // Appends every entry to the list; the count.
    int32_t AppendEntriesTo(qelPaletteEntryList& list) const;
    // Adds the other palette's colours that this one lacks; the number added.
    int32_t Merge(const qelPalette* other);
};

class qelBitmap : public plat::Bitmap {
public:
    qelBitmap() = default;
    virtual ~qelBitmap();
    qelBitmap(const qelBitmap&) = delete;
    qelBitmap& operator=(const qelBitmap&) = delete;

    // Makes the bitmap from a loaded bitmap file, in the given context or
    // the screen's. Raises code 50 when the file's pixels cannot be made
    // into a bitmap.
    void CreateFromFile(const qelBitmapFile& file, plat::DeviceContext* dc = nullptr);
    // Sets a palette that the bitmap does not own; returns the previous one.
    qelPalette* SetPalette(qelPalette* palette);
    qelPalette* GetPalette() const { return palette; }
    int32_t GetWidth() const { return Width(); }
    int32_t GetHeight() const { return Height(); }

    uint32_t flags = 0;  // bit 0: the bitmap owns its palette
    qelPalette* palette = nullptr;
};

class qelRect : public plat::Rect {
public:
    qelRect() = default;
    qelRect(int32_t l, int32_t t, int32_t r, int32_t b) : plat::Rect{l, t, r, b} {}
    qelRect(const plat::Rect& r) : plat::Rect(r) {}  // NOLINT: a platform rectangle is one

    void AlignIn(uint32_t code, const plat::Rect& outer);
    // Anchors: 1 left (top), 2 middle, 3 right (bottom). False, and nothing
    // moved, for an anchor outside 1..3; a second reference with own
    // anchor 2 is ignored.
    bool AnchorX(int own, const plat::Rect& ref, int refAnchor, int32_t offset,
                 const plat::Rect* ref2 = nullptr, int anchor2 = 0, int32_t offset2 = 0);
    bool AnchorY(int own, const plat::Rect& ref, int refAnchor, int32_t offset,
                 const plat::Rect* ref2 = nullptr, int anchor2 = 0, int32_t offset2 = 0);
    void ScaleOrigin(double fx, double fy);
    void Scale(double fx, double fy);
    void OrientFor(bool flag);
    static qelRect ToDevice(const plat::Rect& rect, const plat::DeviceContext* dc);
    static qelRect ToLogical(const plat::Rect& rect, const plat::DeviceContext* dc);
    int32_t MaxOverhang(const plat::Rect& other) const;
    static qelRect Union(const plat::Rect& a, const plat::Rect& b);
    bool IsOrdered() const { return right >= left && bottom >= top; }
    bool IsNonEmpty() const { return IsOrdered() && (right - left != 0 || bottom - top != 0); }

    // Rounding to the nearest integer, halves away from zero.
    static int32_t Round(double v);
};
