// File read and write: 150 reads a whole file into a new MEM object and
// detects its encoding, 151 writes a MEM object's bytes to a file. A failure
// of the file layer becomes the command's result code (its text kept in
// mivLastFileErrorText) unless flag bit 0 asks for the fatal error itself.
//
// Writing never loses the previous file: a whole-file write goes to a
// temporary file beside the target and replaces the target only once it is
// complete. A full disk therefore fails the write (code 12) and keeps the
// old file instead of leaving a cut one. An append (flag 16) writes behind
// the existing content and needs the file to exist; an append that cannot
// be written whole fails (code 12) and leaves the file as it was.
#include <cstring>
#include <memory>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/FileCommands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "foundation/FatalError.h"
#include "foundation/TextBuffer.h"
#include "platform/File.h"

plat::String mivLastFileErrorText;

namespace {


// Runs one step of file work. A fatal error (a platform exception becomes
// code 102, any other exception code 103) is thrown on with flag bit 0,
// after `beforeThrow`; otherwise its text goes to mivLastFileErrorText and
// its code is the answer.
template <class Body, class BeforeThrow>
int32_t RunFileStep(int32_t flags, Body&& body, BeforeThrow&& beforeThrow) {
    qelFatalError* failure = qelCatchFatal(body);
    if (failure == nullptr) return 0;
    if ((flags & mivFileFlags::kThrowFatal) != 0) {
        beforeThrow();
        throw failure;
    }
    failure->GetMessageText();
    mivLastFileErrorText = failure->displayText;
    const int32_t code = failure->code;
    failure->Delete();
    return code;
}

// The byte-order mark of an encoding kind and byte order; 0 bytes when the
// kind has none.
uint32_t MarkOf(int32_t kind, int32_t order, uint8_t (&mark)[4]) {
    const bool little = order == qelByteOrderLittle;
    const bool big = order == qelByteOrderBig;
    switch (kind) {
        case qelTextKindUtf8:
            mark[0] = 0xEF;
            mark[1] = 0xBB;
            mark[2] = 0xBF;
            return 3;
        case qelTextKindUtf16:
            if (little) {
                mark[0] = 0xFF;
                mark[1] = 0xFE;
                return 2;
            }
            if (big) {
                mark[0] = 0xFE;
                mark[1] = 0xFF;
                return 2;
            }
            return 0;
        case qelTextKindUtf32:
            if (little) {
                mark[0] = 0xFF;
                mark[1] = 0xFE;
                mark[2] = 0;
                mark[3] = 0;
                return 4;
            }
            if (big) {
                mark[0] = 0;
                mark[1] = 0;
                mark[2] = 0xFE;
                mark[3] = 0xFF;
                return 4;
            }
            return 0;
        default:
            return 0;
    }
}

// Code 10 for an append to a file that is not there: the append never
// creates the file nor any folder of its path.
void RequireExistingFile(const qelFilePath& path) {
    if (path.Exists(1)) return;
    const plat::String text = path.Text();
    const uint32_t error =
        path.GetFolder(true).Text().IsEmpty() || path.GetFolder(true).Exists(2) ||
                path.GetFolder(true).Exists(3)
            ? plat::ERROR_FILE_NOT_FOUND
            : plat::ERROR_PATH_NOT_FOUND;
    qelBufferedFile::SharedFileError().Set(error, plat::FullFilePath(text));
    qelFatalError::Raise(qelErrFileOpen, 0, text, &qelBufferedFile::SharedFileError());
}

}  // namespace

int32_t mivReadFileIntoBuffer(uint32_t& byteCount, bool& hadBom, qelTextBuffer& buffer,
                              const plat::String* path, int32_t flags) {
    byteCount = 0;
    hadBom = false;
    if (path != nullptr) buffer.inputPath = *path;
    mivLastFileErrorText.Empty();
    const mivResult rc = RunFileStep(
        flags, [&] { byteCount = buffer.ReadInput(); }, [] {});
    if (rc != 0) return rc;

    if ((flags & mivFileFlags::kRawOrAnsi) == 0) {
        buffer.DetectEncoding(true, true);
        buffer.SetEncodingCode(buffer.GetEncodingCode());
    } else {
        buffer.SetEncodingCode(qelTextCodeNone);
    }
    hadBom = buffer.GetBOMFlag();
    const int32_t code = buffer.GetCode();
    if (code >= qelTextCodeUtf8 && code <= qelTextCodeUtf32Be) {
        const int32_t mark = flags & mivFileFlags::kBomMask;
        if (mark == mivFileFlags::kBomClear) buffer.SetBOMFlag(false);
        if (mark == mivFileFlags::kBomSet) buffer.SetBOMFlag(true);
    }
    return 0;
}

int32_t mivWriteBufferToFile(uint32_t& notWritten, qelTextBuffer& buffer,
                             const plat::String* path, int32_t flags) {
    notWritten = 0;
    plat::String chosen;
    if (path != nullptr && !path->IsEmpty()) {
        chosen = *path;
    } else {
        if (path != nullptr) buffer.outputPath = plat::String();
        chosen = !buffer.outputPath.Text().IsEmpty() ? buffer.outputPath.Text()
                                                     : buffer.inputPath.Text();
    }
    if (chosen.IsEmpty()) qelFatalError::Raise(qelErrFileWrite, 0, plat::String());
    buffer.outputPath = chosen;

    // The code page 1252 form goes through a copy; the MEM keeps its bytes.
    std::unique_ptr<qelTextBuffer> single;
    qelTextBuffer* source = &buffer;
    if ((flags & mivFileFlags::kRawOrAnsi) != 0) {
        single = std::make_unique<qelTextBuffer>();
        single->Assign(buffer);
        if (single->GetSingleByteText() != nullptr) {
            source = single.get();
        } else {
            single->SetLength(0);
        }
    }

    mivLastFileErrorText.Empty();
    const bool append = (flags & mivFileFlags::kBomResultOrAppend) != 0;
    uint8_t mark[4] = {};
    uint32_t markLength = 0;
    if (!append) {
        const int32_t markBits = flags & mivFileFlags::kBomMask;
        if (markBits == mivFileFlags::kBomSet || (markBits == 0 && source->GetBOMFlag()))
            markLength = MarkOf(source->GetKind(), source->GetByteOrder(), mark);
    }

    const mivResult rc = RunFileStep(
        flags,
        [&] {
            if (append) {
                RequireExistingFile(source->outputPath);
                // All or nothing: an append that does not fit leaves the
                // file as it was and is a failed write.
                notWritten = source->AppendOutput(true);
                if (notWritten != 0) {
                    const plat::String text = source->outputPath.Text();
                    qelFatalError::Raise(qelErrFileWrite, 0, text,
                                         new plat::FileError(plat::ERROR_DISK_FULL,
                                                             plat::FullFilePath(text)));
                }
                return;
            }
            if (markLength == 0) {
                source->SafeSave(false, true);
                return;
            }
            // The mark and the text go out as one new file.
            qelBufferedFile withMark;
            withMark.outputPath = source->outputPath;
            withMark.SetCapacity(markLength + source->GetLength());
            withMark.AppendBytes(mark, markLength);
            withMark.AppendBytes(source->GetBytes(), source->GetLength());
            withMark.SafeSave(false, true);
            withMark.CloseOutput();
        },
        [&] {
            source->CloseOutput();
            buffer.CloseOutput();
        });
    source->CloseOutput();
    buffer.CloseOutput();
    return rc;
}

// 150: [STR path] [INT flags]? -> MEM [INT mark]?
[[nodiscard]] mivResult mivCmdReadFile(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t flags = 0;
    mivResult rc = mivPopOptionalInt(stack, flags);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject pathObject;
    rc = mivPopTyped(stack, pathObject, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;

    mivObject mem;
    mem.Set(mivCreate::MEM, mivValue(0));
    uint32_t count = 0;
    bool hadBom = false;
    const plat::String path = pathObject.GetString();
    const int32_t result =
        mivReadFileIntoBuffer(count, hadBom, *mem.GetTextBuffer(), &path, flags);
    if (result != 0) return result;
    rc = stack.Push(mem);
    if (rc != mivRC::SUCCESS) return rc;
    if ((flags & mivFileFlags::kBomResultOrAppend) != 0)
        return mivPushInt(stack, hadBom ? -1 : 0);
    return 0;
}

// 151: [MEM] [STR path]? [INT flags]? -> nothing
[[nodiscard]] mivResult mivCmdWriteFile(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t flags = 0;
    mivResult rc = mivPopOptionalInt(stack, flags);
    if (rc != mivRC::SUCCESS) return rc;
    uint8_t type = 0;
    rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    bool havePath = false;
    plat::String path;
    if (type == mivType::STR) {
        mivObject pathObject;
        rc = mivPopTyped(stack, pathObject, mivType::STR);
        if (rc != mivRC::SUCCESS) return rc;
        path = pathObject.GetString();
        havePath = true;
    }
    mivObject mem;
    rc = mivPopTyped(stack, mem, mivType::MEM);
    if (rc != mivRC::SUCCESS) return rc;
    if (mem.GetTextBuffer() == nullptr) return mivRC::BAD_OBJ_VAL;
    uint32_t notWritten = 0;
    return mivWriteBufferToFile(notWritten, *mem.GetTextBuffer(), havePath ? &path : nullptr,
                                flags);
}
