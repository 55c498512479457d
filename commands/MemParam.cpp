// The operations of mivMemParam: the byte buffer of a MEM object, shared
// with the MEM objects it was popped from or pushed as.
#include <algorithm>
#include <cstring>

#include "commands/Chars.h"
#include "commands/FileCommands.h"
#include "commands/LibraryApi.h"
#include "commands/Params.h"
#include "foundation/TextBuffer.h"

namespace {

// Implements the operations a library uses on a MEM parameter: each one reaches the parameter's
// mivMemParamData and its qelTextBuffer through M and B and works on that buffer. Most bodies run
// inside mivLibGuard or mivLibGuardVoid with a fallback value, and they return 0 or do nothing
// when self or a needed pointer is null. The file operations run inside FileGuard instead and
// record failure codes in lastError. Text coming from the library is checked with mivIsValidText
// before it reaches the buffer. kMemParamOps collects every operation through mivChecked, and
// mivMemParamOperations hands out that one table.
mivMemParamData* M(mivMemParam* p) noexcept { return mivData(p); }
// Dereferences the buffer pointer without a check, so every caller tests self for null first.
qelTextBuffer& B(mivMemParam* p) noexcept { return *mivData(p)->buffer; }

// Clamps negative counts and offsets to zero: -5 gives 0u, 7 gives 7u.
uint32_t NonNegative(int32_t n) noexcept { return n < 0 ? 0u : static_cast<uint32_t>(n); }

void SetCapacity(mivMemParam* self, int32_t capacity) {
    mivLibGuardVoid([&] {
        // A negative capacity is ignored, and a larger one is capped at
        // qelByteBuffer::kMaxCapacity.
        if (self == nullptr || capacity < 0) return;
        B(self).SetCapacity(std::min(static_cast<uint32_t>(capacity), qelByteBuffer::kMaxCapacity));
    });
}

void Append(mivMemParam* self, mivMemParam* other) {
    mivLibGuardVoid([&] {
        if (self == nullptr || other == nullptr) return;
        B(self).AppendBuffer(B(other));
    });
}

int32_t SetBOM(mivMemParam* self, int32_t flag) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        // A nonzero flag adds a BOM and zero strips it; the result is the buffer's own answer.
        return flag != 0 ? B(self).AddBOM(true) : B(self).StripBOM();
    });
}

void ShareOut(mivMemParam* self, mivMemParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        // Hands mivHoldBuffer the buffer pointer itself, not its bytes, together with this
        // parameter's version.
        mivHoldBuffer(holder, self->version, M(self)->buffer);
    });
}

int32_t Convert(mivMemParam* self, int32_t code) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        qelTextBuffer& buffer = B(self);
        // Code -2 detects the encoding and always returns 1, -1 checks the bytes against the
        // current code, and 0..6 convert; any other code, such as 7 or -3, gives 0.
        if (code == -2) {
            // The text file's detection leaves the recorded code alone.
            buffer.DetectEncoding(true, true);
            return 1;
        }
        if (code == -1) return buffer.ConvertToCode(buffer.GetCode());
        if (code < 0 || code > 6) return 0;
        return buffer.ConvertToCode(code);
    });
}

void CopyOut(mivMemParam* self, mivMemParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        qelTextBuffer* source = M(self)->buffer;
        // A null holder gets a new parameter whose default buffer is released and replaced by a
        // buffer of the source's capacity.
        if (*holder == nullptr) {
            *holder = mivNewMemParam(self->version);
            qelTextBuffer* fresh = new qelTextBuffer(source->GetCapacity());
            M(*holder)->buffer->Release();
            M(*holder)->buffer = fresh;
        } else {
            mivMemParamData* target = M(*holder);
            // The holder already points at the source buffer; when that buffer is shared, the
            // holder gets a buffer of its own so the copy does not write into the source.
            if (target->buffer == source) {
                if (source->GetRefCount() < 2) return;  // the holder is this very parameter
                target->buffer = new qelTextBuffer(source->GetCapacity());
                // Drops only the holder's reference; the other holders keep the source.
                source->Release();
            } else if (target->buffer->GetRefCount() < 2) {
                target->buffer->SetLength(0);
            } else {
                // The new buffer first: when it cannot be had, the holder
                // keeps the buffer it shares, reference and all.
                qelTextBuffer* fresh = new qelTextBuffer(source->GetCapacity());
                target->buffer->Release();
                target->buffer = fresh;
            }
        }
        // On every path that reaches here the holder has an emptied or new buffer, so it ends up
        // with exactly the source's bytes.
        M(*holder)->buffer->AppendBuffer(*source);
    });
}

int32_t GetText(mivMemParam* self, mivStringParam** holder) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr || holder == nullptr) return 0;
        qelTextBuffer& buffer = B(self);
        plat::String text;
        // UTF-16 LE bytes are validated in place; any other code is converted on a copy, so the
        // parameter's bytes and code stay untouched.
        if (buffer.GetCode() == qelTextCodeUtf16Le) {
            if (!buffer.IsValidUtf16(true, false)) return 0;
            // The length is in bytes, so a 10-byte buffer gives 5 UTF-16 units.
            text = plat::String(buffer.GetText(), static_cast<int>(buffer.GetLength() / 2));
        } else {
            qelTextBuffer copy;
            copy.Assign(buffer);
            if (!copy.ConvertToCode(qelTextCodeUtf16Le) || copy.GetCode() != qelTextCodeUtf16Le)
                return 0;
            text = plat::String(copy.GetText(), static_cast<int>(copy.GetLength() / 2));
        }
        // The text is cut at its first zero unit, so "ab\0cd" gives "ab". On any failure above, 0
        // is returned and the holder is left alone.
        const int nul = text.Find(u'\0');
        if (nul >= 0) text = text.Left(nul);
        mivHoldText(holder, self->version, text);
        return 1;
    });
}

int32_t CopyBytes(mivMemParam* self, void* destination, int32_t maximum) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr || destination == nullptr || maximum <= 0) return 0;
        // Copies at most the buffer's length: maximum 10 with a 4-byte buffer copies and returns
        // 4, and no terminator is added.
        const uint32_t n = std::min(static_cast<uint32_t>(maximum), B(self).GetLength());
        if (n != 0) std::memcpy(destination, B(self).GetData(), n);
        return static_cast<int32_t>(n);
    });
}

void* GetData(mivMemParam* self) { return self == nullptr ? nullptr : B(self).GetData(); }
int32_t GetLength(mivMemParam* self) {
    return self == nullptr ? 0 : static_cast<int32_t>(B(self).GetLength());
}
int32_t GetLastError(mivMemParam* self) { return self == nullptr ? 0 : M(self)->lastError; }
int32_t GetCapacity(mivMemParam* self) {
    return self == nullptr ? 0 : static_cast<int32_t>(B(self).GetCapacity());
}

int32_t AppendText(mivMemParam* self, const char16_t* text, int32_t start, int32_t count) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        if (text == nullptr) return 1;
        // The piece is kept inside the text whatever start and count say.
        const std::u16string_view whole(text);
        const size_t from = std::min<size_t>(NonNegative(start), whole.size());
        size_t n = whole.size() - from;
        if (count >= 0) n = std::min<size_t>(n, static_cast<size_t>(count));
        else if (count != -1) n = 0;
        const std::u16string_view piece = whole.substr(from, n);
        if (!mivIsValidText(piece)) return 0;
        // An empty piece, also one with start past the end, succeeds without touching the buffer.
        if (piece.empty()) return 1;
        // The piece is a view that ends in a zero only when it runs to the end of the text, so it
        // is copied to obtain a terminated string.
        const plat::String copy(piece);
        return B(self).AppendText(copy.c_str(), true);
    });
}

int32_t AppendString(mivMemParam* self, mivStringParam* text) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        if (text == nullptr) return 1;
        const plat::String copy(mivData(text)->text);
        // An empty string succeeds without touching the buffer.
        if (copy.IsEmpty()) return 1;
        return B(self).AppendText(copy.c_str(), true);
    });
}

void InsertBytes(mivMemParam* self, mivMemParam* other, int32_t offset, int32_t sourceStart,
                 int32_t count) {
    mivLibGuardVoid([&] {
        // A count below -1 makes the call do nothing; the offset and the source start are clamped
        // to their buffers' lengths, and the count is passed on unchanged.
        if (self == nullptr || other == nullptr || count < -1) return;
        const uint32_t at = std::min(NonNegative(offset), B(self).GetLength());
        const uint32_t from = std::min(NonNegative(sourceStart), B(other).GetLength());
        B(self).InsertFrom(B(other), at, from, count);
    });
}

void SetBytes(mivMemParam* self, const void* data, int32_t count) {
    mivLibGuardVoid([&] {
        if (self == nullptr) return;
        // Null data or a count of zero or below empties the buffer rather than failing.
        if (data == nullptr || count <= 0) {
            B(self).SetLength(0);
            return;
        }
        B(self).Assign(data, static_cast<uint32_t>(count), true);
    });
}

// Runs a file operation of the parameter: a fatal error thrown by it (flag
// bit 0, or a write without any path) is reported once and its code kept as
// the last error.
template <class Body>
bool FileGuard(mivMemParamData* d, Body&& body) noexcept {
    return qelGuardedEntry(body, [&](qelFatalError& err) {
        d->lastError = err.code;
        err.Report();
    });
}

int32_t ReadFile(mivMemParam* self, mivStringParam* path, int32_t flags) {
    if (self == nullptr) return -1;
    mivMemParamData* d = M(self);
    int32_t result = -1;
    FileGuard(d, [&] {
        // lastError is reset on each run; a fatal error caught by FileGuard leaves result at -1.
        d->lastError = 0;
        uint32_t bytes = 0;
        bool hadBom = false;
        const plat::String* p = path != nullptr ? &mivData(path)->text : nullptr;
        const int32_t rc = mivReadFileIntoBuffer(bytes, hadBom, *d->buffer, p, flags);
        if (rc != 0) {
            d->lastError = rc;
            result = -1;
        } else if ((flags & mivFileFlags::kBomResultOrAppend) != 0) {
            result = hadBom ? -1 : 0;
        } else {
            result = static_cast<int32_t>(bytes);
        }
    });
    return result;
}

int32_t ReadFileText(mivMemParam* self, const char16_t* path, int32_t flags) {
    if (self == nullptr) return -1;
    if (path == nullptr) return ReadFile(self, nullptr, flags);
    // An invalid path returns -1 without resetting lastError. A valid one is wrapped in a local
    // string parameter so that both entry points share ReadFile.
    if (!mivIsValidText(path)) return -1;
    mivStringParamData holder;
    holder.text = plat::String(path);
    return ReadFile(self, &holder, flags);
}

int32_t Encoding(mivMemParam* self, int32_t code, int32_t flags) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        qelTextBuffer& buffer = B(self);
        // The answer is the code before any change, or with code -2 the BOM flag as -1 or 0.
        int32_t result = buffer.GetCode();
        if (code == -2) result = buffer.GetBOMFlag() ? -1 : 0;
        else if (code >= 0 && code <= 6) buffer.SetEncodingCode(code);
        const int32_t bom = flags & mivFileFlags::kBomMask;
        // The kind is read after the code change, so setting code 2 together with kBomSet marks
        // the new UTF-8 text.
        const int32_t kind = buffer.GetKind();
        if (bom != 0 && (kind == qelTextKindUtf8 || kind == qelTextKindUtf16 || kind == qelTextKindUtf32)) {
            if (bom == mivFileFlags::kBomClear) buffer.SetBOMFlag(false);
            else if (bom == mivFileFlags::kBomSet) buffer.SetBOMFlag(true);
        }
        return result;
    });
}

[[nodiscard]] mivResult PathOperation(mivMemParam* self, mivStringParam** holder, const char16_t* newPath,
                        bool input) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr || holder == nullptr) return mivRC::GENERAL_ERR;
        qelTextBuffer& buffer = B(self);
        qelFilePath& path = input ? buffer.inputPath : buffer.outputPath;
        // The holder receives the old path before any change. An invalid new path then gives
        // BAD_OBJ_VAL, while the holder still has the old path and the path stays as it was.
        mivHoldText(holder, self->version, path);
        if (newPath == nullptr) return mivRC::SUCCESS;
        if (!mivIsValidText(newPath)) return mivRC::BAD_OBJ_VAL;
        path = plat::String(newPath);
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult InputPath(mivMemParam* self, mivStringParam** holder, const char16_t* newPath) {
    return PathOperation(self, holder, newPath, true);
}
[[nodiscard]] mivResult InputPathParam(mivMemParam* self, mivStringParam** holder, mivStringParam* newPath) {
    // Copied first: the new path's parameter may be the holder's.
    const plat::String text = newPath != nullptr ? mivData(newPath)->text : plat::String();
    return PathOperation(self, holder, newPath != nullptr ? text.c_str() : nullptr, true);
}
[[nodiscard]] mivResult OutputPath(mivMemParam* self, mivStringParam** holder, const char16_t* newPath) {
    return PathOperation(self, holder, newPath, false);
}
[[nodiscard]] mivResult OutputPathParam(mivMemParam* self, mivStringParam** holder, mivStringParam* newPath) {
    // Copied first, for the same reason as the input path.
    const plat::String text = newPath != nullptr ? mivData(newPath)->text : plat::String();
    return PathOperation(self, holder, newPath != nullptr ? text.c_str() : nullptr, false);
}

int32_t Reserve(mivMemParam* self, int32_t extra) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        // Returns the buffer's own Reserve result cast to int32_t; a negative extra counts as 0.
        return static_cast<int32_t>(B(self).Reserve(NonNegative(extra)));
    });
}

void Fill(mivMemParam* self, int32_t byteValue) {
    // Only the low 8 bits count: 0x1FF fills with 0xFF.
    if (self != nullptr) B(self).Fill(static_cast<uint8_t>(byteValue & 0xFF));
}

void SetLength(mivMemParam* self, int32_t length) {
    if (self != nullptr) B(self).SetLength(NonNegative(length));
}

int32_t WriteFile(mivMemParam* self, mivStringParam* path, int32_t append, int32_t flags) {
    if (self == nullptr) return 0;
    mivMemParamData* d = M(self);
    int32_t result = 0;
    FileGuard(d, [&] {
        d->lastError = 0;
        // A nonzero append sets the same flag bit that ReadFile reads as its BOM request; the
        // change stays local to this call.
        if (append != 0) flags |= mivFileFlags::kBomResultOrAppend;
        uint32_t notWritten = 0;
        const plat::String* p = path != nullptr ? &mivData(path)->text : nullptr;
        const int32_t rc = mivWriteBufferToFile(notWritten, *d->buffer, p, flags);
        if (rc != 0) {
            d->lastError = rc;
            result = 0;
        } else {
            // Success is 1 only when the writer reports no error and every byte was written;
            // otherwise the result is 0.
            result = notWritten == 0 ? 1 : 0;
        }
    });
    return result;
}

int32_t WriteFileText(mivMemParam* self, const char16_t* path, int32_t append, int32_t flags) {
    if (self == nullptr) return 0;
    if (path == nullptr) return WriteFile(self, nullptr, append, flags);
    // An invalid path returns 0 without touching lastError.
    if (!mivIsValidText(path)) return 0;
    mivStringParamData holder;
    holder.text = plat::String(path);
    return WriteFile(self, &holder, append, flags);
}

// Aggregate initialization fills the fields of mivMemParamOps in order, so this list must follow
// the order of its members.
const mivMemParamOps kMemParamOps = {
    mivChecked<SetCapacity>, mivChecked<Append>,          mivChecked<SetBOM>,
    mivChecked<ShareOut>,    mivChecked<Convert>,         mivChecked<CopyOut>,
    mivChecked<GetText>,     mivChecked<CopyBytes>,       mivChecked<GetData>,
    mivChecked<GetLength>,   mivChecked<GetLastError>,    mivChecked<GetCapacity>,
    mivChecked<AppendText>,  mivChecked<AppendString>,    mivChecked<InsertBytes>,
    mivChecked<SetBytes>,    mivChecked<ReadFileText>,    mivChecked<ReadFile>,
    mivChecked<Encoding>,    mivChecked<InputPath>,       mivChecked<InputPathParam>,
    mivChecked<OutputPath>,  mivChecked<OutputPathParam>, mivChecked<Reserve>,
    mivChecked<Fill>,        mivChecked<SetLength>,       mivChecked<WriteFileText>,
    mivChecked<WriteFile>,
};

}  // namespace

// Returns the address of the one static table, the same pointer on every call.
const mivMemParamOps* mivMemParamOperations() noexcept { return &kMemParamOps; }
