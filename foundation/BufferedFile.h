// A byte buffer bound to one input file and one output file. Files are never
// streamed: a file is read whole into the buffer, worked on in memory, and
// the buffer is written out whole. Besides that the class appends to an
// existing file, saves safely (the new content is written to a temporary
// file beside the target, made durable, and only then put in the target's
// place, so a failure at any step leaves the previous file as it was) and
// copies files. Saves and copies write to the file that a symbolic link
// leads to, so the link stays; a link in a sticky folder that everyone may
// write which belongs neither to the user nor to the folder's owner is not
// followed, and the save is refused (code 10) before anything is written.
// The temporary file is new, of a unique name ("<file>.~temp" and six
// random characters), so nothing planted under a known name receives the
// content. A file with several hard links is written in place (its
// previous content put back when that fails), so that every name sees the
// new content.
//
// Failures raise qelFatalError: 10 a file cannot be opened, 12 a write
// fails, 13 a read fails or ends short, 21 the safe save cannot make its
// backup (reported, not thrown). A failed open leaves its cause in one
// shared file-error record (SharedFileError), which the code-10 error names
// as its cause without owning it.
#pragma once

#include <cstdint>

#include "foundation/ByteBuffer.h"
#include "foundation/FilePath.h"
#include "platform/File.h"
#include "platform/String.h"

// A property-set format identifier as it lies in memory.
struct qelGuid {
    uint8_t bytes[16];
};

// One property value of a serialised property-set block. For VT_LPSTR the
// narrow text, for VT_LPWSTR the wide text (both zero-terminated); other
// types carry no value.
struct qelPropValue {
    static constexpr uint16_t VT_LPSTR = 30;
    static constexpr uint16_t VT_LPWSTR = 31;
    uint16_t type = 0;
    const char* narrow = nullptr;
    const char16_t* wide = nullptr;
};

class qelBufferedFile : public qelByteBuffer {
public:
    // Default open flags of the output (create, write, deny others writing)
    // and the input (read, compatibility sharing).
    static constexpr uint32_t kDefaultOutputFlags =
        plat::File::modeCreate | plat::File::modeWrite | plat::File::shareDenyWrite;
    static constexpr uint32_t kDefaultInputFlags = plat::File::modeRead;
    // The capacity a buffer gets for its first read.
    static constexpr uint32_t kMinReadCapacity = 50000;
    // Space left free on a full disk when the rest of a write is squeezed in.
    static constexpr uint64_t kDiskReserve = 1024;
    // The result of a Load... helper whose field runs past the data.
    static constexpr uint32_t kBadOffset = 0xFFFFFFFFu;

    qelBufferedFile();
    ~qelBufferedFile() override;
    qelBufferedFile(const qelBufferedFile&) = delete;
    qelBufferedFile& operator=(const qelBufferedFile&) = delete;

    // Input flags 0, output flags 0x1021; marks the shared file-error record
    // as not auto-delete.
    void ResetOpenFlags();

    // Close first, then open the input (output) path with its flags; true
    // when opened. OpenOutput creates the missing folders of the path
    // first. A failure leaves its cause in the shared file-error record.
    bool OpenInput();
    bool OpenOutput();
    // Close the file when open; a failure to close is swallowed.
    void CloseInput();
    void CloseOutput();

    // Reads the whole input file into the buffer (replacing what it held),
    // writes a 16-bit zero behind it and closes the file; returns the count.
    uint32_t ReadInput();
    // Reads up to n bytes (-1: the buffer's present length) at the input
    // file's present position into the start of the buffer; the file stays
    // open so the next call continues. Returns the count read.
    uint32_t ReadChunk(int32_t n = -1);
    // Writes the whole content at the output file's present position (the
    // file stays open, so a second call continues behind the first);
    // returns the bytes not written (0: all). On a full disk it writes what
    // fits, leaving 1024 bytes free.
    uint32_t WriteOutput();
    // Writes the whole content at the end of the existing output file. All
    // or nothing: when not all of it can be written (a full disk, a failed
    // write), the file is cut back to its previous length and the shortfall
    // is returned, or the write's error raised. durable: the appended
    // content is also made durable before it counts as written. unit: the
    // size of the file's code unit (2 for UTF-16); a piece of a unit that an
    // earlier, cut-short write left at the end is dropped first, so the
    // content starts on a unit boundary.
    uint32_t AppendOutput(bool durable = false, uint32_t unit = 1);
    // Saves the content to the output path so that a failure never loses
    // the previous file. With keepBackup the previous file stays as
    // "<folder>/<base>~backup.<ext>". Returns 0, or the code of the error
    // that stopped it (rethrown when rethrow is set).
    int32_t SafeSave(bool keepBackup, bool rethrow);
    // Copies source to destination (append: behind the destination's
    // present content) through this object's buffer. The source is read
    // before the destination is touched, and the destination is replaced
    // only once the new content is durable. True on success.
    bool CopyFile(const plat::String& destination, const plat::String& source, bool append);

    // Property sets of files. This platform keeps none: the block saved for
    // a file holds no set, and restoring a valid block has nothing to apply.
    bool CopyPropertySets(int32_t* lastResult = nullptr);
    bool SavePropertySets(qelByteBuffer* target = nullptr, uint32_t* start = nullptr,
                          int32_t* result = nullptr);
    bool RestorePropertySets(qelByteBuffer* buffer = nullptr, uint32_t* offset = nullptr,
                             int32_t* result = nullptr);
    // -1 when the byte at offset is not the block version 1, else the set
    // count behind it.
    int32_t CountPropertySets(const qelByteBuffer* buffer = nullptr, uint32_t offset = 0) const;

    // Fields of the serialised block, little-endian, appended to a buffer.
    static void StoreByte(qelByteBuffer& buffer, uint8_t value);
    static void StoreGuid(qelByteBuffer& buffer, const qelGuid& guid);
    // size: 1, 2 or 4 bytes.
    static void StoreInt(qelByteBuffer& buffer, uint32_t value, uint32_t size);
    // The value field of a property of value.type.
    static void StorePropValue(qelByteBuffer& buffer, const qelPropValue& value);
    // Read a field at offset; return the offset behind it, or kBadOffset
    // when it runs past the data. LoadPropValue points into the buffer; the
    // block has no alignment, so read a wide text there with memcpy.
    static uint32_t LoadByte(const qelByteBuffer& buffer, uint32_t offset, uint8_t& value);
    static uint32_t LoadGuid(const qelByteBuffer& buffer, uint32_t offset, qelGuid& guid);
    static uint32_t LoadInt(const qelByteBuffer& buffer, uint32_t offset, uint32_t size,
                            uint32_t& value);
    static uint32_t LoadPropValue(const qelByteBuffer& buffer, uint32_t offset, uint16_t type,
                                  qelPropValue& value);

    // The record that receives the cause of every failed open.
    static plat::FileError& SharedFileError();

    uint32_t outputFlags = kDefaultOutputFlags;
    uint32_t inputFlags = kDefaultInputFlags;
    plat::File outputFile;
    plat::File inputFile;
    qelFilePath outputPath;
    qelFilePath inputPath;

private:
    // Removes blanks and dots from the end of the output path text.
    void TrimOutputPath();
    // Writes the content at the open output file's position (full-disk
    // handling included); returns the shortfall.
    uint32_t WriteOpenOutput();
    // Writes the content to a new temporary file beside the file that
    // target's symbolic links lead to, makes it durable and renames it over
    // that file; a file with more than one name is updated in place instead.
    // keepOpen leaves the output file open. Returns the shortfall (nothing
    // replaced when not 0).
    uint32_t ReplaceWithContent(const qelFilePath& target, uint32_t permissions, bool keepOpen);
    // Writes the content over the file real (a name of which is target)
    // where it is; a failure puts the previous content back.
    uint32_t UpdateInPlace(const qelFilePath& target, const qelFilePath& real, bool keepOpen);
};

class qelPalette;

// A bitmap file: loads a file and checks that it is a Windows bitmap.
class qelBitmapFile : public qelBufferedFile {
public:
    // Reads the file; the byte count, or 0 when it is not a bitmap with a
    // 40-byte information header (fewer than 58 bytes, no "BM").
    uint32_t Load(const plat::String& path);

    // Accessors into the loaded bytes (foundation/DrawingHelpers.cpp). Each
    // answers null when the loaded bytes do not reach that far, so a cut or
    // lying file is never read beyond its end.
    const uint8_t* InfoHeader() const;
    const uint8_t* ColorTable() const;
    const uint8_t* Bits() const;
    // Bytes from each address to the end of the loaded file (0 for null).
    uint32_t InfoBytes() const;
    uint32_t BitsBytes() const;
    // The used-colour count of the header, else 2, 16 or 256 for 1, 4 or 8
    // bits a pixel, else 0.
    uint32_t ColorCount() const;
    // Makes the palette from the colour table; false without colours, when
    // the table does not fit in the file or holds more than 256 entries.
    bool MakePalette(qelPalette& palette) const;
};
