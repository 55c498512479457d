#include "runner/RunLog.h"

#include <string>
#include <string_view>

#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "foundation/TextFile.h"
#include "platform/File.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserFolders.h"
#include "runner/RunnerApp.h"

plat::String aRunLog::FormatLine(const plat::String& text) {
    return aShellApp::FormatLogLine(text);
}

void aRunLog::AddEntry(const plat::String& text) {
    entries_.push_back(FormatLine(text));
    app_.NoteError();
    if (path_.IsEmpty()) path_ = ChooseLogPath();
}

plat::String aRunLog::ChooseLogPath() {
    aRunOptions& options = app_.Options();
    plat::String path = options.autoLog ? plat::String() : options.logFile;
    if (path.IsEmpty()) {
        path = ChooseDesktopPath();
        options.logFile = path;
    }
    return path;
}

plat::String aRunLog::ChooseDesktopPath() {
    qelFilePath folder;
    if (folder.SetToSpecialFolder(qelShellFolder::kDesktopDirectory) != 0 || !folder.Exists(2))
        folder = plat::PrivateStateFolder(u"RunXMIV");
    if (folder.IsEmpty()) {
        app_.ReportAppError(aShellApp::AppErrorCode(12));
        return AskLogPath();
    }
    qelFilePath path(folder);
    path.Append(u"RunXMIV.log");
    bool opened = false;
    qelGuardedEntry(
        [&] {
            if (!path.Exists(1)) {
                // Made without emptying it: a run that started at the same
                // time may have made it and written its entry meanwhile.
                qelBufferedFile file;
                file.outputPath = path;
                file.outputFlags |= plat::File::modeNoTruncate;
                file.WriteOutput();
                file.CloseOutput();
            }
            opened = true;
        },
        [&](qelFatalError&) {
            qelFatalError error(21, 0, path);
            error.Report();
        });
    return opened ? plat::String(path) : AskLogPath();
}

plat::String aRunLog::AskLogPath() {
    plat::FileDialog dialog;
    dialog.open = true;
    dialog.defaultExtension = u"log";
    dialog.fileName = u"RunXMIV.log";
    dialog.flags = 0xA004;
    dialog.filter = u"Run XMIV Script Log Files (*.log)|*.log|All Files (*.*)|*.*||";
    if (plat::RunFileDialog(dialog) != plat::IDOK) return plat::String();
    return dialog.GetPathName();
}

namespace {

// Bytes at the end of UTF-8 text that begin a character without finishing
// it (an earlier write cut short); 0 when the text ends on a whole one.
uint32_t Utf8PartialTail(const uint8_t* d, uint32_t length) {
    for (uint32_t back = 1; back <= 3 && back <= length; ++back) {
        const uint8_t b = d[length - back];
        if ((b & 0xC0) == 0x80) continue;
        const uint32_t need = b >= 0xC2 && b <= 0xDF   ? 2
                              : b >= 0xE0 && b <= 0xEF ? 3
                              : b >= 0xF0 && b <= 0xF4 ? 4
                                                       : 0;
        return need > back ? back : 0;
    }
    return 0;
}

bool HasMultiByte(const uint8_t* d, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if (d[i] >= 0x80) return true;
    return false;
}

// A lone surrogate (the stand-in for a byte of a file name that is not
// UTF-8) or a NUL has no place in a text file of any encoding: U+FFFD
// stands for it, so that every encoding can hold the entries.
plat::String Writable(const plat::String& text) {
    std::u16string units(text.View());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) {
            units[i] = 0xFFFD;
        }
    }
    return plat::String(units);
}

// The text in an encoding (no byte-order mark); false when a character has
// no form in it (code page 1252 only).
bool Encode(const plat::String& text, int32_t kind, int32_t order, std::string& bytes) {
    bytes.clear();
    if (text.IsEmpty()) return true;
    qelTextFile buffer;
    buffer.Assign(static_cast<const void*>(text.c_str()),
                  static_cast<uint32_t>(text.GetLength()) * 2u, true);
    buffer.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    const void* done = nullptr;
    switch (kind) {
        case qelTextKindSingleByte: done = buffer.GetSingleByteText(); break;
        case qelTextKindUtf8: done = buffer.ConvertToUtf8(); break;
        case qelTextKindUtf16: done = buffer.ConvertToUtf16(order != qelByteOrderBig); break;
        case qelTextKindUtf32: done = buffer.ConvertToUtf32(order != qelByteOrderBig); break;
        default: break;
    }
    if (done == nullptr) return false;
    bytes.assign(static_cast<const char*>(buffer.GetData()), buffer.GetLength());
    return true;
}

// The file's bytes (without a byte-order mark) as text; false when they
// are not text of that encoding.
bool Decode(const uint8_t* d, uint32_t length, int32_t kind, int32_t order, plat::String& text) {
    text.Empty();
    if (length == 0) return true;
    qelTextFile buffer;
    buffer.Assign(static_cast<const void*>(d), length, true);
    buffer.SetEncoding(kind, order);
    const char16_t* wide = buffer.GetWideText();
    if (wide == nullptr) return false;
    text = plat::String(std::u16string_view(wide, buffer.GetLength() / 2));
    return true;
}

// How a log file reads: its encoding, the length of its byte-order mark,
// and how much of it is whole characters (an earlier write cut short
// leaves part of one at the end, which the next entry must not continue).
struct Reading {
    int32_t kind = qelTextKindUtf8;
    int32_t order = qelByteOrderNone;
    uint32_t mark = 0;
    uint32_t whole = 0;
};

// False when the bytes are no text.
bool Classify(const uint8_t* bytes, uint32_t length, Reading& reading) {
    reading = Reading();
    reading.whole = length;
    if (length == 0) return true;
    int32_t bomOrder = 0;
    const int32_t bomKind = qelTextFile::SniffBOM(bytes, length, &bomOrder);
    if (bomKind != 0) {
        reading.kind = bomKind;
        reading.order = bomOrder;
        reading.mark = bomKind == qelTextKindUtf8 ? 3 : bomKind == qelTextKindUtf16 ? 2 : 4;
    } else {
        qelTextFile file;
        file.Assign(static_cast<const void*>(bytes), length, true);
        file.DetectEncoding(false, true);
        reading.kind = file.GetKind();
        reading.order = file.GetByteOrder();
        // UTF-8 whose last character was cut: the rest decides.
        if (reading.kind == qelTextKindUnknown || reading.kind == qelTextKindSingleByte) {
            const uint32_t tail = Utf8PartialTail(bytes, length);
            qelTextFile rest;
            if (tail > 0) {
                rest.Assign(static_cast<const void*>(bytes), length - tail, true);
                rest.DetectEncoding(false, true);
            }
            if (tail > 0 && rest.GetKind() == qelTextKindUtf8) {
                reading.kind = qelTextKindUtf8;
                reading.order = qelByteOrderNone;
            }
        }
    }
    if (reading.kind == qelTextKindUnknown) return false;
    if (reading.kind == qelTextKindUtf16) reading.whole = length - length % 2;
    if (reading.kind == qelTextKindUtf32) reading.whole = length - length % 4;
    if (reading.kind == qelTextKindUtf8) reading.whole = length - Utf8PartialTail(bytes, length);
    if (reading.whole < reading.mark) reading.whole = reading.mark;
    if (bomKind != 0) {
        // A mark decides the encoding, and the whole characters behind it
        // must be text of that encoding.
        qelTextFile file;
        file.Assign(static_cast<const void*>(bytes), reading.whole, true);
        file.DetectEncoding(false, true);
        if (reading.whole > reading.mark && file.GetKind() != bomKind) return false;
    }
    return true;
}

// True when the bytes read, as the next run will read them, as the text.
bool ReadsAs(const std::string& content, const plat::String& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    const auto length = static_cast<uint32_t>(content.size());
    Reading reading;
    plat::String read;
    return Classify(bytes, length, reading) &&
           Decode(bytes + reading.mark, reading.whole - reading.mark, reading.kind, reading.order,
                  read) &&
           read == text;
}

// How long a run waits for another one that writes the same log.
constexpr int kTurnWaitMilliseconds = 10000;

// True when the open file is still the one that the path names (no other
// run has put a new file in its place since it was opened).
bool SameFile(const plat::File& file, const plat::String& path) {
    plat::FileInfo held;
    try {
        held = file.GetInfo();
    } catch (plat::Exception* e) {
        e->Delete();
        return true;
    }
    plat::FileInfo named;
    return plat::Files().GetInfo(plat::FullFilePath(path), &named) == 0 &&
           named.device == held.device && named.inode == held.inode;
}

[[noreturn]] void RaiseFor(int32_t code, const plat::String& path, plat::Exception* cause) {
    qelFatalError::Raise(code, 0, path, cause);
}

}  // namespace

bool aRunLog::AppendText(const plat::String& path, const plat::String& text) {
    // One open file serves the check, the read and the append, so the file
    // checked is the file written. The open never waits (a pipe), and
    // anything but an ordinary file is refused as no text is.
    plat::File log;
    // Runs that end together take turns: each holds the file, through a
    // second reader that no write of this process conflicts with, from its
    // read to its last write, a rewrite's safe save included. A run that
    // waited while another one put a new file in place opens that one.
    plat::File turn;
    for (int attempt = 0;; ++attempt) {
        if (!log.Open(path,
                      plat::File::modeReadWrite | plat::File::modeCreate |
                          plat::File::modeNoTruncate | plat::File::shareDenyWrite,
                      &qelBufferedFile::SharedFileError())) {
            plat::FileInfo info;
            if (plat::Files().GetInfo(plat::FullFilePath(path), &info) == 0 && !info.regular &&
                (info.attributes & plat::FILE_ATTRIBUTE_DIRECTORY) == 0)
                return false;
            RaiseFor(qelErrFileOpen, path, &qelBufferedFile::SharedFileError());
        }
        if (!turn.Open(path, plat::File::modeRead | plat::File::shareDenyNone) ||
            !turn.LockAgainstProcesses(kTurnWaitMilliseconds) || attempt == 9 ||
            (SameFile(turn, path) && SameFile(log, path)))
            break;
        turn.Abort();
        log.Abort();
    }
    std::string old;
    plat::Exception* failure = nullptr;
    bool regular = false;
    uint64_t size = 0;
    try {
        regular = log.GetInfo().regular;
        if (regular) size = log.GetLength();
        if (size > static_cast<uint64_t>(qelByteBuffer::kMaxCapacity) - 2) {
            failure = new plat::FileError(plat::ERROR_FILE_TOO_LARGE, path);
        } else if (size > 0) {
            old.resize(static_cast<size_t>(size));
            old.resize(log.Read(old.data(), static_cast<uint32_t>(size)));
        }
    } catch (plat::Exception* e) {
        failure = e;
    }
    if (failure != nullptr || old.size() != size) {
        log.Abort();
        RaiseFor(qelErrFileRead, path, failure);
    }
    if (!regular) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(old.data());
    const auto length = static_cast<uint32_t>(old.size());

    Reading reading;
    if (length > 0 && !Classify(bytes, length, reading)) return false;
    int32_t kind = reading.kind;
    const int32_t order = reading.order;
    const uint32_t mark = reading.mark;
    const uint32_t whole = reading.whole;
    const plat::String entries = Writable(text);
    // Plain 7-bit text takes the entries in UTF-8, which it is a part of.
    const bool plain = kind == qelTextKindSingleByte && !HasMultiByte(bytes, length);
    if (plain) kind = qelTextKindUtf8;
    std::string added;
    bool fits = Encode(entries, kind, order, added);
    // The entries must also leave a file that the next run reads as one
    // text of that encoding (code page 1252 text with two kinds of line
    // ends is no longer taken for text): otherwise they do not fit either.
    plat::String held;
    const bool known = Decode(bytes + mark, whole - mark, kind, order, held);
    if (fits && known) {
        std::string next(old, 0, whole);
        next += added;
        if (!ReadsAs(next, held + entries)) fits = false;
    }

    if (fits && whole == length) {
        // The usual case: the entries go behind what the file holds. A
        // write that fails leaves the file as long as it was.
        uint64_t end = 0;
        try {
            end = log.SeekToEnd();
            log.Write(added.data(), static_cast<uint32_t>(added.size()));
            log.Close();
        } catch (plat::Exception* e) {
            try {
                if (log.IsOpen()) log.SetLength(end);
            } catch (plat::Exception* e2) {
                e2->Delete();
            }
            log.Abort();
            RaiseFor(qelErrFileWrite, path, e);
        }
        return true;
    }

    // The file is written anew, by safe save, so a failure leaves it as it
    // was: without the cut character, and, when the entries do not fit its
    // encoding, converted whole to UTF-8 with its mark, so that the file
    // never holds two encodings.
    log.Abort();
    std::string content;
    if (fits) {
        content.assign(old, 0, whole);
        content += added;
    } else {
        // A file whose text cannot be carried over whole is refused as no
        // text is: never a log that the next run would refuse.
        if (!known || !Encode(held + entries, qelTextKindUtf8, qelByteOrderNone, content))
            return false;
        content.insert(0, "\xEF\xBB\xBF");
        if (!ReadsAs(content, held + entries)) return false;
    }
    qelBufferedFile saver;
    saver.Assign(static_cast<const void*>(content.data()), static_cast<uint32_t>(content.size()),
                 true);
    saver.outputPath = path;
    saver.SafeSave(false, true);
    return true;
}

void aRunLog::WriteLog() {
    if (entries_.empty()) return;
    plat::String path = ChooseLogPath();
    if (path.IsEmpty()) {
        entries_.clear();
        return;
    }
    // A path whose file cannot be made, a file that is no text, or a file
    // the run read as a script or setting: error 11, and the default place
    // instead.
    bool usable = false;
    bool created = false;
    qelGuardedEntry(
        [&] {
            if (app_.ReadsFile(path)) return;
            const qelFilePath file(path);
            if (!file.Exists(1)) {
                if (file.Exists(2)) return;
                qelBufferedFile empty;
                empty.outputPath = path;
                // Never emptied: another run may have made it and written
                // its entry meanwhile.
                empty.outputFlags |= plat::File::modeNoTruncate;
                empty.WriteOutput();
                empty.CloseOutput();
                created = true;
            }
            usable = true;
        },
        [](qelFatalError&) {});
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool refused = false;
        if (usable) {
            plat::String text;
            for (const plat::String& entry : entries_) text += entry + u"\r\n";
            bool fatal = false;
            qelGuardedEntry([&] { refused = !AppendText(path, text); },
                            [&](qelFatalError& error) {
                                error.Report();
                                fatal = true;
                            });
            if (fatal) {
                entries_.clear();
                app_.NoteError();
                app_.EndProcess();
                return;
            }
            if (!refused) {
                entries_.clear();
                return;
            }
        }
        (void)created;
        if (attempt == 1) break;
        // Error 11 names the failed path; its own entry joins the others.
        app_.MessageArguments() = {path, path};
        path = ChooseDesktopPath();
        app_.Options().logFile = path;
        app_.Options().autoLog = false;
        app_.ReportAppError(aShellApp::AppErrorCode(11));
        usable = !path.IsEmpty();
    }
    entries_.clear();
}
