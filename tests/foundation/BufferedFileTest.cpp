/*
 * Tests qelBufferedFile's reading, writing, safe saving, copying and property-set blocks against
 * real files in a fresh temporary folder per test. Some tests swap the file service through
 * plat::ScopedFileSystem for one that fails chosen calls or reports false lengths. Catch turns a
 * thrown qelFatalError pointer into a Raised record, so each test can compare the error code, the
 * path text and the kind of cause. InjectionTest first runs an operation once to count its
 * file-service calls, then reruns it with each counted call failing in turn and checks what is
 * left in the folder. Tests close the output with CloseOutput before reading a written file back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/BufferedFile.h"
#include "foundation/FatalError.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "TempDir.h"

namespace {

using plat::String;
using Faults = plat::FaultInjectingFileSystem;
using Op = Faults::Op;

// A fresh folder per test, removed afterwards.
class BufferedFileTest : public xmivtest::TempDirTest {
protected:
    // Empties the buffer first, so the text replaces what the buffer held instead of following it.
    static void SetContent(qelByteBuffer& b, const std::string& text) {
        b.SetLength(0);
        b.AppendBytes(text.data(), static_cast<uint32_t>(text.size()));
    }
    // Copies exactly GetLength bytes, so the two zero bytes the reader puts behind the content are
    // not part of the result.
    static std::string Content(const qelByteBuffer& b) {
        return std::string(reinterpret_cast<const char*>(b.GetBytes()), b.GetLength());
    }
};

// Runs f and returns the code of the qelFatalError it throws (0: none);
// the error's message text and cause kind are kept for inspection.
struct Raised {
    // Stays 0 when f returns normally, which the tests read as success.
    int32_t code = 0;
    String text;
    bool hasCause = false;
    // This field, osError and causeIsShared are filled only when the cause is a plat::FileError;
    // any other cause leaves their defaults.
    plat::FileError::Cause cause = plat::FileError::none;
    uint32_t osError = 0;
    // True when the cause is the one object that SharedFileError returns, rather than a FileError
    // made for this failure.
    bool causeIsShared = false;
};

// f runs inside the try block; only qelFatalError pointers are caught, so any other exception
// still reaches the test.
template <typename F>
Raised Catch(F&& f) {
    Raised r;
    try {
        f();
    } catch (qelFatalError* err) {
        // Every field is copied out before err->Delete below, because the record must not point
        // into the deleted error.
        r.code = err->code;
        r.text = err->messageText.Text();
        r.hasCause = err->cause != nullptr;
        // dynamic_cast yields null for a cause of another type, so a non-file cause leaves the
        // cause fields at their defaults.
        if (auto* fe = dynamic_cast<plat::FileError*>(err->cause)) {
            r.cause = fe->GetCause();
            r.osError = fe->GetOsError();
            r.causeIsShared = fe == &qelBufferedFile::SharedFileError();
        }
        err->Delete();
    }
    return r;
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(BufferedFileTest, ReadingAnEmptyFile) {
    // An empty file reads as 0 bytes and leaves the smallest read capacity, still with two zero
    // bytes at the start.
    Put("empty", "");
    qelBufferedFile f;
    f.inputPath = Path("empty");
    EXPECT_EQ(f.ReadInput(), 0u);
    EXPECT_EQ(f.GetLength(), 0u);
    EXPECT_EQ(f.GetCapacity(), qelBufferedFile::kMinReadCapacity);
    EXPECT_EQ(f.GetBytes()[0], 0);
    EXPECT_EQ(f.GetBytes()[1], 0);
    // The input is closed after a whole-file read, so no handle is left open between reads.
    EXPECT_FALSE(f.inputFile.IsOpen());
}

// The buffer first holds 100 bytes of 'x'; a 3-byte file must shrink the length to 3, not
// overwrite the first three bytes only.
TEST_F(BufferedFileTest, ReadingReplacesTheContentAndTerminatesIt) {
    Put("small", "abc");
    qelBufferedFile f;
    SetContent(f, std::string(100, 'x'));
    f.inputPath = Path("small");
    EXPECT_EQ(f.ReadInput(), 3u);
    EXPECT_EQ(Content(f), "abc");
    // Two zero bytes follow the content at offsets 3 and 4, so it can be used as a terminated
    // string of bytes or of 16-bit units.
    EXPECT_EQ(f.GetBytes()[3], 0);
    EXPECT_EQ(f.GetBytes()[4], 0);
    // A file larger than the capacity gets length + 2.
    Put("large", std::string(60000, 'y'));
    // 60000 bytes exceed the current capacity, so the capacity becomes exactly 60000 + 2 = 60002
    // for the content and its two zeros.
    f.inputPath = Path("large");
    EXPECT_EQ(f.ReadInput(), 60000u);
    EXPECT_EQ(f.GetCapacity(), 60002u);
    EXPECT_EQ(f.GetLength(), 60000u);
}

TEST_F(BufferedFileTest, ReadFailures) {
    qelBufferedFile f;
    // A missing file is code 10, and the cause is the shared FileError with fileNotFound; the
    // shared object is not auto-deleted, so the handler's Delete leaves it alive.
    f.inputPath = Path("missing");
    Raised r = Catch([&] { f.ReadInput(); });
    EXPECT_EQ(r.code, 10);
    EXPECT_EQ(r.text, Path("missing"));
    EXPECT_TRUE(r.causeIsShared);
    EXPECT_EQ(r.cause, plat::FileError::fileNotFound);
    EXPECT_FALSE(qelBufferedFile::SharedFileError().IsAutoDelete());

    // An empty path names nothing: code 10 with an empty text.
    f.inputPath = String();
    r = Catch([&] { f.ReadInput(); });
    EXPECT_EQ(r.code, 10);
    EXPECT_TRUE(r.text.IsEmpty());

    // Failing the first Length, Read or Seek call of an existing file gives code 13, with a
    // FileError of its own that carries the injected OS error.
    Put("data", "content");
    struct Case {
        Op op;
        uint32_t error;
    };
    for (const Case& c : {Case{Op::Length, plat::ERROR_GEN_FAILURE},
                          Case{Op::Read, plat::ERROR_READ_FAULT},
                          Case{Op::Seek, plat::ERROR_SEEK}}) {
        // faults is declared before scope, so scope is destroyed first and the file service is
        // restored before the fault object goes away.
        Faults faults;
        plat::ScopedFileSystem scope(&faults);
        // Call index 0 is the first call of that kind, so the read fails at its very first step of
        // that kind.
        faults.FailNth(c.op, 0, c.error);
        f.inputPath = Path("data");
        r = Catch([&] { f.ReadInput(); });
        EXPECT_EQ(r.code, 13) << static_cast<int>(c.op);
        EXPECT_EQ(r.text, Path("data"));
        EXPECT_EQ(r.osError, c.error);
        EXPECT_FALSE(r.causeIsShared);
        // The input is closed again: another reader can open the file.
        EXPECT_FALSE(f.inputFile.IsOpen());
    }
}

// A file service whose files all claim to be five gigabytes long.
class HugeFiles : public plat::SystemFileSystem {
public:
    // 5 << 30 is 5,368,709,120 bytes; kept to 32 bits it would become 1,073,741,824, a plausible
    // size, so the reader must refuse it instead.
    uint32_t GetLength(Handle, uint64_t* length) override {
        *length = (uint64_t{5} << 30);
        return 0;
    }
};

TEST_F(BufferedFileTest, AFileTooLargeForTheBufferIsRefusedNotWrapped) {
    Put("big", "x");
    HugeFiles huge;
    plat::ScopedFileSystem scope(&huge);
    qelBufferedFile f;
    f.inputPath = Path("big");
    // The refusal is code 13 with ERROR_FILE_TOO_LARGE; the buffer stays empty and the input is
    // closed.
    const Raised r = Catch([&] { f.ReadInput(); });
    EXPECT_EQ(r.code, 13);
    EXPECT_EQ(r.osError, plat::ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(f.GetLength(), 0u);
    EXPECT_FALSE(f.inputFile.IsOpen());
}

// A file service whose files report one length when the read begins and
// another one after it, and whose first read may end short (`firstRead`
// bytes: the end of a file being written anew, met before its writer put
// the rest back).
class ReportedLengths : public plat::SystemFileSystem {
public:
    // Length reported by the first GetLength call.
    uint64_t atOpen = 0;
    // Length reported by every GetLength call after the first.
    uint64_t later = 0;
    // When nonzero, the first Read gets at most this many bytes.
    uint64_t firstRead = 0;
    // Counts GetLength calls; only call 0 gets atOpen.
    int asked = 0;
    // Counts Read calls, so only the first read can be shortened.
    int reads = 0;
    uint32_t GetLength(Handle, uint64_t* length) override {
        *length = asked++ == 0 ? atOpen : later;
        return 0;
    }
    // Every read still goes to the real file, so the bytes are those on disk and only the count of
    // the first read is cut.
    uint32_t Read(Handle handle, void* buffer, uint64_t count, uint64_t* got) override {
        if (reads++ == 0 && firstRead != 0) count = std::min(count, firstRead);
        return plat::SystemFileSystem::Read(handle, buffer, count, got);
    }
};

// A read that ends short of the reported size is taken as the content only when the size is the
// same before and after; any change is code 13.
TEST_F(BufferedFileTest, FewerBytesThanTheSizeAreTheContentOnlyWhenTheSizeStays) {
    struct Case {
        const char* name;
        uint64_t atOpen;
        uint64_t later;
        int32_t code;  // 0: read, "abc"
        const char* content = "abc";
        uint64_t firstRead = 0;  // 0: reads as the file holds
    };
    // Each case gives the name, the size at the start, the size later and the expected code. The
    // last case also sets content "abcdef" and a first read of 3: the size is unchanged, but bytes
    // remain past the short end, so it is still code 13.
    const Case cases[] = {
        {"a value file of the system (a page reported, a few bytes held)", 4096, 4096, 0},
        {"the size as the content", 3, 3, 0},
        {"cut while it was read", 4096, 3, 13},
        {"cut to nothing while it was read", 4096, 0, 13},
        {"grown while it was read", 4096, 8192, 13},
        {"written anew while it was read (its size back, bytes past the short end)", 4096, 4096, 13, "abcdef", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewriting "value" for each case makes the file hold exactly c.content, whatever an
        // earlier case left.
        Put("value", c.content);
        ReportedLengths lengths;
        lengths.atOpen = c.atOpen;
        lengths.later = c.later;
        lengths.firstRead = c.firstRead;
        plat::ScopedFileSystem scope(&lengths);
        qelBufferedFile f;
        f.inputPath = Path("value");
        uint32_t count = 0;
        // count is set only when ReadInput returns; a thrown error leaves it 0.
        const Raised r = Catch([&] { count = f.ReadInput(); });
        EXPECT_EQ(r.code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(count, 3u);
            EXPECT_EQ(Content(f), "abc");
            EXPECT_EQ(f.GetBytes()[3], 0);
        }
        // Success or failure, the input is closed when ReadInput ends.
        EXPECT_FALSE(f.inputFile.IsOpen());
    }
}

// ReadChunk keeps the input open and goes on from where the last call stopped; each chunk replaces
// the buffer's content.
TEST_F(BufferedFileTest, ReadingInChunksContinuesWhereTheLastStopped) {
    Put("chunks", "0123456789");
    qelBufferedFile f;
    f.inputPath = Path("chunks");
    EXPECT_EQ(f.ReadChunk(4), 4u);
    EXPECT_EQ(Content(f), "0123");
    EXPECT_EQ(f.GetCapacity(), qelBufferedFile::kMinReadCapacity);
    // -1 asks for the present length, which is 4 here, so the bytes "4567" follow the first four.
    EXPECT_EQ(f.ReadChunk(-1), 4u);  // as many as the present length
    EXPECT_EQ(Content(f), "4567");
    // Only 2 of the 10 bytes remain, so asking for 100 gives 2; the next call at the end gives 0
    // and leaves the file open.
    EXPECT_EQ(f.ReadChunk(100), 2u);
    EXPECT_EQ(Content(f), "89");
    EXPECT_EQ(f.ReadChunk(5), 0u);
    EXPECT_TRUE(f.inputFile.IsOpen());
    // Another input path reopens from its start.
    Put("other", "abc");
    // A different path closes the old input and starts the new file at offset 0.
    f.inputPath = Path("other");
    EXPECT_EQ(f.ReadChunk(2), 2u);
    EXPECT_EQ(Content(f), "ab");
    // The same file under a backslash spelling does not reopen.
    f.inputPath = String::FromUtf8(Dir() + "\\other");
    EXPECT_EQ(f.ReadChunk(2), 1u);
    EXPECT_EQ(Content(f), "c");
    // A chunk larger than the capacity grows it.
    qelBufferedFile g;
    Put("wide", std::string(70000, 'w'));
    g.inputPath = Path("wide");
    // A 60000-byte chunk is larger than the smallest capacity, so the capacity grows to at least
    // the chunk.
    EXPECT_EQ(g.ReadChunk(60000), 60000u);
    EXPECT_GE(g.GetCapacity(), 60000u);
    // A missing file through ReadChunk is code 10, as with ReadInput.
    f.inputPath = Path("missing");
    EXPECT_EQ(Catch([&] { f.ReadChunk(1); }).code, 10);
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(BufferedFileTest, WritingTwiceAppendsBehindTheFirst) {
    qelBufferedFile f;
    f.outputPath = Path("out.txt");
    SetContent(f, "first ");
    // WriteOutput returns the count of bytes it could not write, so 0 means all were written; the
    // output stays open, so the second call writes behind the first.
    EXPECT_EQ(f.WriteOutput(), 0u);
    SetContent(f, "second");
    EXPECT_EQ(f.WriteOutput(), 0u);
    EXPECT_TRUE(f.outputFile.IsOpen());
    f.CloseOutput();
    EXPECT_EQ(Get("out.txt"), "first second");
}

TEST_F(BufferedFileTest, OutputPathLosesTrailingBlanksAndDotsAndGetsItsFolders) {
    qelBufferedFile f;
    // The trailing ". " is cut from the name, the missing folders new/deeper are made, and
    // outputPath itself is rewritten to the cut name.
    f.outputPath = Path("new/deeper/out.txt. ");
    SetContent(f, "x");
    EXPECT_EQ(f.WriteOutput(), 0u);
    f.CloseOutput();
    EXPECT_EQ(f.outputPath.Text(), Path("new/deeper/out.txt"));
    EXPECT_EQ(Get("new/deeper/out.txt"), "x");
}

TEST_F(BufferedFileTest, WriteFailures) {
    qelBufferedFile f;
    SetContent(f, "data");
    {
        Faults faults;
        plat::ScopedFileSystem scope(&faults);
        // A refused open is code 10 with the shared cause; a failed write is code 12 with a
        // FileError of its own. Both carry the injected OS error.
        faults.FailNth(Op::Open, 0, plat::ERROR_ACCESS_DENIED);
        f.outputPath = Path("w1");
        const Raised r = Catch([&] { f.WriteOutput(); });
        EXPECT_EQ(r.code, 10);
        EXPECT_EQ(r.text, Path("w1"));
        EXPECT_TRUE(r.causeIsShared);
        EXPECT_EQ(r.osError, plat::ERROR_ACCESS_DENIED);
    }
    {
        Faults faults;
        plat::ScopedFileSystem scope(&faults);
        faults.FailNth(Op::Write, 0, plat::ERROR_WRITE_FAULT);
        f.outputPath = Path("w2");
        const Raised r = Catch([&] { f.WriteOutput(); });
        EXPECT_EQ(r.code, 12);
        EXPECT_EQ(r.text, Path("w2"));
        EXPECT_EQ(r.osError, plat::ERROR_WRITE_FAULT);
        EXPECT_FALSE(r.causeIsShared);
    }
    f.CloseOutput();
}

TEST_F(BufferedFileTest, TheOutputIsSharedForReadingOnly) {
    // While a's output is open, b cannot open the same file for writing: code 10 with a sharing
    // violation.
    qelBufferedFile a, b;
    SetContent(a, "a");
    a.outputPath = Path("shared");
    EXPECT_EQ(a.WriteOutput(), 0u);
    b.outputPath = Path("shared");
    const Raised r = Catch([&] { b.WriteOutput(); });
    EXPECT_EQ(r.code, 10);
    EXPECT_EQ(r.cause, plat::FileError::sharingViolation);
    plat::File reader;
    // A reader that shares everything can still open the file while a's output is open.
    EXPECT_TRUE(reader.Open(Path("shared"), plat::File::modeRead | plat::File::shareDenyNone));
}

TEST_F(BufferedFileTest, FullDisk) {
    // Letters that cycle through the alphabet make every prefix distinct, so the substring check
    // below shows exactly where the writing stopped.
    const std::string content = [] {
        std::string s(10000, '\0');
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
        return s;
    }();
    struct Case {
        const char* name;
        uint64_t disk;            // bytes the disk takes (0: unlimited)
        uint64_t partial;         // bytes the first failing write gets through
        bool failFreeSpace;       // the free-space query fails
        uint32_t expectWritten;   // bytes in the file afterwards
    };
    // In the "reserve" case, 7000 - 4000 leaves 3000 bytes; keeping 1024 free lets 1976 more
    // through, so 5976 are written in all.
    const Case cases[] = {
        // The first write stops at 4000 bytes with plenty of room left: the
        // rest follows behind them, nothing is written twice.
        {"continues", 0, 4000, false, 10000},
        // 3000 bytes fit after the first 4000: 1024 of them stay free.
        {"reserve", 7000, 4000, false, 4000 + 3000 - 1024},
        // 1024 bytes or less free: nothing more is written.
        {"tight", 5000, 4000, false, 4000},
        // The disk takes 2500 bytes in all.
        {"limit", 2500, 0, false, 2500},
        // The free space cannot be asked: nothing more is written.
        {"unknown", 0, 4000, true, 4000},
    };
    for (const Case& c : cases) {
        Faults faults;
        plat::ScopedFileSystem scope(&faults);
        if (c.disk) faults.SetDiskSpace(c.disk);
        // The first write fails with ERROR_DISK_FULL after letting c.partial bytes through; the
        // writer then decides from the free space whether to go on.
        if (c.partial) faults.AddFault({Op::Write, plat::ERROR_DISK_FULL, 0, 1, {}, c.partial});
        if (c.failFreeSpace) faults.FailNth(Op::FreeSpace, 0);
        qelBufferedFile f;
        SetContent(f, content);
        f.outputPath = Path(c.name);
        // The return is the unwritten rest; for "reserve" that is 10000 - 5976 = 4024, for "limit"
        // 7500.
        EXPECT_EQ(f.WriteOutput(), content.size() - c.expectWritten) << c.name;
        f.CloseOutput();
        EXPECT_EQ(Get(c.name), content.substr(0, c.expectWritten)) << c.name;
    }
}

TEST_F(BufferedFileTest, Appending) {
    qelBufferedFile f;
    SetContent(f, "tail");
    f.outputPath = Path("missing");
    // outputFlags is saved so both the failed and the successful appends can be checked for
    // leaving it unchanged.
    const uint32_t flags = f.outputFlags;
    // Appending to a missing file is code 10, and the file is not created.
    EXPECT_EQ(Catch([&] { f.AppendOutput(); }).code, 10);
    EXPECT_FALSE(Has("missing"));
    EXPECT_EQ(f.outputFlags, flags);  // restored after a failure too

    Put("log", "head ");
    f.outputPath = Path("log");
    // Each append goes behind what the file holds; the second writes behind the first while the
    // output is open, giving "head tailtail".
    EXPECT_EQ(f.AppendOutput(), 0u);
    EXPECT_EQ(f.outputFlags, flags);
    EXPECT_EQ(f.AppendOutput(), 0u);
    f.CloseOutput();
    EXPECT_EQ(Get("log"), "head tailtail");
}

// ---------------------------------------------------------------------------
// Safe save

TEST_F(BufferedFileTest, SafeSaveOfANewFileLeavesNoTemporaryFile) {
    qelBufferedFile f;
    SetContent(f, "new");
    f.outputPath = Path("data.txt");
    // SafeSave returns 0 on success; for a file that did not exist, only the file itself remains,
    // with no temporary or backup name.
    EXPECT_EQ(f.SafeSave(false, false), 0);
    f.CloseOutput();
    EXPECT_EQ(Get("data.txt"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.txt"});
}

TEST_F(BufferedFileTest, SafeSaveReplacesAndKeepsABackupOnRequest) {
    plat::RecordingMessageBox boxes;
    // The recording service shows no box to a user; the test ends by checking that no box was
    // asked for.
    plat::ScopedMessageBoxService box(&boxes);
    Put("data.txt", "old");
    Put("noext", "old2");
    qelBufferedFile f;
    SetContent(f, "new content");
    f.outputPath = Path("data.txt");
    // With a backup kept, "~backup" goes before the extension: "data.txt" gives "data~backup.txt"
    // and "noext" gives "noext~backup".
    EXPECT_EQ(f.SafeSave(true, false), 0);
    f.outputPath = Path("noext");
    EXPECT_EQ(f.SafeSave(true, false), 0);
    f.CloseOutput();
    EXPECT_EQ(Get("data.txt"), "new content");
    EXPECT_EQ(Get("data~backup.txt"), "old");
    EXPECT_EQ(Get("noext"), "new content");
    EXPECT_EQ(Get("noext~backup"), "old2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"data.txt", "data~backup.txt", "noext",
                                                 "noext~backup"}));
    // Without a backup no copy remains.
    SetContent(f, "third");
    f.outputPath = Path("data.txt");
    // A save without a backup leaves the earlier backup as it was, so four names remain.
    EXPECT_EQ(f.SafeSave(false, false), 0);
    f.CloseOutput();
    EXPECT_EQ(Get("data.txt"), "third");
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(BufferedFileTest, SafeSaveLeavesTheOutputOpenForMoreWriting) {
    Put("d", "old");
    qelBufferedFile f;
    SetContent(f, "one");
    f.outputPath = Path("d");
    // After SafeSave the output is open on the final name "d", not on a temporary one, so
    // WriteOutput appends "+two".
    EXPECT_EQ(f.SafeSave(false, false), 0);
    EXPECT_TRUE(f.outputFile.IsOpen());
    EXPECT_EQ(f.outputFile.GetFilePath(), Path("d"));
    SetContent(f, "+two");
    EXPECT_EQ(f.WriteOutput(), 0u);
    f.CloseOutput();
    EXPECT_EQ(Get("d"), "one+two");
}

TEST_F(BufferedFileTest, SafeSaveKeepsThePermissionsOfThePreviousFile) {
    Put("private", "secret");
    ::chmod(Native("private").c_str(), 0600);
    qelBufferedFile f;
    SetContent(f, "new secret");
    f.outputPath = Path("private");
    EXPECT_EQ(f.SafeSave(false, false), 0);
    f.CloseOutput();
    struct stat st;
    ASSERT_EQ(::stat(Native("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(BufferedFileTest, SafeSaveRefusesAReadOnlyFile) {
    Put("ro", "old");
    ::chmod(Native("ro").c_str(), 0444);
    qelBufferedFile f;
    SetContent(f, "new");
    f.outputPath = Path("ro");
    EXPECT_EQ(f.SafeSave(false, false), 10);
    EXPECT_EQ(Get("ro"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"ro"});
    // With rethrow the error reaches the caller.
    const Raised r = Catch([&] { f.SafeSave(true, true); });
    EXPECT_EQ(r.code, 10);
    EXPECT_EQ(r.cause, plat::FileError::accessDenied);
    EXPECT_EQ(Get("ro"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"ro"});
}

TEST_F(BufferedFileTest, SafeSaveReportsAFailedBackupAndGoesOn) {
    // The single IDOK answers the one box the failed backup brings up.
    plat::RecordingMessageBox boxes({plat::IDOK});
    plat::ScopedMessageBoxService box(&boxes);
    Put("data.txt", "old");
    Faults faults;
    plat::ScopedFileSystem scope(&faults);
    // The disk is full while the backup is written (and its free space
    // cannot be asked): the copy falls short.
    faults.AddFault({Op::Write, plat::ERROR_DISK_FULL, 0, 1, u"~backup"});
    faults.AddFault({Op::FreeSpace, plat::ERROR_GEN_FAILURE, 0, 1, u"~backup"});
    qelBufferedFile f;
    SetContent(f, "new");
    f.outputPath = Path("data.txt");
    // The backup failure is reported in a box but does not stop the save: it returns 0, the new
    // content is in place and no backup remains.
    EXPECT_EQ(f.SafeSave(true, false), 0);
    f.CloseOutput();
    EXPECT_EQ(Get("data.txt"), "new");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The box text must contain "(21)"; the whole text is printed if it does not.
    EXPECT_NE(boxes.Boxes()[0].text.View().find(u"(21)"), std::u16string_view::npos)
        << boxes.Boxes()[0].text.ToUtf8();
    EXPECT_EQ(Names(), std::vector<std::string>{"data.txt"});
}

TEST_F(BufferedFileTest, SafeSaveWithAShortWriteKeepsThePreviousFile) {
    Put("data.txt", "old");
    Faults faults;
    plat::ScopedFileSystem scope(&faults);
    // Only 5 bytes fit on the disk, so the new content cannot be written whole; SafeSave returns
    // 12, keeps "old" and closes the output.
    faults.SetDiskSpace(5);
    qelBufferedFile f;
    SetContent(f, "much longer new content");
    f.outputPath = Path("data.txt");
    EXPECT_EQ(f.SafeSave(false, false), 12);
    EXPECT_EQ(Get("data.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.txt"});
    EXPECT_FALSE(f.outputFile.IsOpen());
}

// Saves and copies through symbolic and hard links

bool IsLink(const std::string& native) {
    // lstat looks at the link itself, not at its target, so this is true only for a symbolic link.
    struct stat st;
    return ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// stat follows links; a failed stat gives inode 0.
ino_t Inode(const std::string& native) {
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(BufferedFileTest, SafeSaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
    ASSERT_EQ(::mkdir(Native("sub").c_str(), 0777), 0);
    struct Case {
        // The three fields give the name saved to, the path the link holds, and the file that must
        // end up with the content.
        const char* link;    // the name saved to
        const char* target;  // what the link holds
        const char* real;    // the file that gets the content
    } cases[] = {
        {"link.txt", "real.txt", "real.txt"},          // relative, same folder
        {"up.txt", "sub/deep.txt", "sub/deep.txt"},    // relative, another folder
        {"chain.txt", "link.txt", "real.txt"},         // a link to a link
        {"dangling.txt", "sub/new.txt", "sub/new.txt"},  // the target does not exist yet
    };
    Put("real.txt", "old");
    Put("sub/deep.txt", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Each link is made once and kept, so "chain.txt" relies on "link.txt" from the first
        // case; the cases must stay in this order.
        ASSERT_EQ(::symlink(c.target, Native(c.link).c_str()), 0);
        for (bool keep : {false, true}) {
            qelBufferedFile f;
            SetContent(f, std::string("new ") + (keep ? "kept" : "plain"));
            f.outputPath = Path(c.link);
            EXPECT_EQ(f.SafeSave(keep, false), 0);
            f.CloseOutput();
            // After both saves the name is still a link; the content went to its target, not into
            // a plain file put in its place.
            EXPECT_TRUE(IsLink(Native(c.link)));
            EXPECT_EQ(Get(c.real), std::string("new ") + (keep ? "kept" : "plain"));
        }
        // The backup holds what the link showed before the second save.
        const std::string base = std::string(c.link).substr(0, std::string(c.link).find('.'));
        EXPECT_EQ(Get(base + "~backup.txt"), "new plain");
    }
    // No temporary file is left anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Native("")))
        EXPECT_EQ(entry.path().string().find("~temp"), std::string::npos) << entry.path();
    // An absolute link and a copy through one.
    ASSERT_EQ(::symlink(Native("real.txt").c_str(), Native("abs.txt").c_str()), 0);
    Put("source.txt", "copied");
    qelBufferedFile copier;
    // CopyFile takes the destination first and the source second; through the absolute link the
    // target gets the bytes and the link stays.
    EXPECT_TRUE(copier.CopyFile(Path("abs.txt"), Path("source.txt"), false));
    EXPECT_TRUE(IsLink(Native("abs.txt")));
    EXPECT_EQ(Get("real.txt"), "copied");
}

TEST_F(BufferedFileTest, SafeSaveThroughALinkLoopFailsAndTouchesNothing) {
    ASSERT_EQ(::symlink("loop2", Native("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", Native("loop2").c_str()), 0);
    qelBufferedFile f;
    SetContent(f, "new");
    f.outputPath = Path("loop1");
    // A loop of two links fails with code 10, and neither link is replaced or joined by new files.
    EXPECT_EQ(f.SafeSave(false, false), 10);
    EXPECT_TRUE(IsLink(Native("loop1")));
    EXPECT_TRUE(IsLink(Native("loop2")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"loop1", "loop2"}));
}

TEST_F(BufferedFileTest, SafeSaveOfAFileWithHardLinksUpdatesEveryName) {
    Put("a.txt", "old content");
    ASSERT_EQ(::link(Native("a.txt").c_str(), Native("b.txt").c_str()), 0);
    // The inode is recorded so the test can show the file was updated in place, not replaced by a
    // new file under the same name.
    const ino_t inode = Inode(Native("a.txt"));
    qelBufferedFile f;
    SetContent(f, "new");
    f.outputPath = Path("a.txt");
    EXPECT_EQ(f.SafeSave(true, false), 0);
    f.CloseOutput();
    // The new content is shorter than "old content", so the file is cut to its length and no old
    // bytes remain at the end.
    EXPECT_EQ(Get("a.txt"), "new");  // shorter: the rest is cut off
    EXPECT_EQ(Get("b.txt"), "new");
    EXPECT_EQ(Inode(Native("a.txt")), inode);
    EXPECT_EQ(Inode(Native("b.txt")), inode);
    EXPECT_EQ(Get("a~backup.txt"), "old content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "a~backup.txt", "b.txt"}));
    // A copy onto one of the names too.
    Put("source.txt", "copied, and longer than before");
    qelBufferedFile copier;
    // A copy onto b.txt also writes the shared inode, so a.txt shows the copied bytes.
    EXPECT_TRUE(copier.CopyFile(Path("b.txt"), Path("source.txt"), false));
    EXPECT_EQ(Get("a.txt"), "copied, and longer than before");
    EXPECT_EQ(Inode(Native("b.txt")), inode);
}

// When an in-place update fails after the old content was touched, the previous bytes are written
// back, so both hard-linked names still read "old content".
TEST_F(BufferedFileTest, AFailedInPlaceUpdatePutsThePreviousContentBack) {
    Put("a.txt", "old content");
    ASSERT_EQ(::link(Native("a.txt").c_str(), Native("b.txt").c_str()), 0);
    struct Case {
        const char* name;
        Faults::Fault fault;
        int32_t code;
    } cases[] = {
        {"write fails", {Op::Write, plat::ERROR_WRITE_FAULT, 0, 1, u"a.txt", 4}, 12},
        {"flush fails", {Op::Flush, plat::ERROR_WRITE_FAULT, 0, 1, u"a.txt"}, 12},
        {"length fails", {Op::SetLength, plat::ERROR_WRITE_FAULT, 0, 1, u"a.txt"}, 12},
        {"open fails", {Op::Open, plat::ERROR_ACCESS_DENIED, 1, 1, u"a.txt"}, 10},
        {"read fails", {Op::Read, plat::ERROR_READ_FAULT, 0, 1, u"a.txt"}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults;
        plat::ScopedFileSystem scope(&faults);
        faults.AddFault(c.fault);
        qelBufferedFile f;
        SetContent(f, "new and much longer content");
        f.outputPath = Path("a.txt");
        EXPECT_EQ(f.SafeSave(false, false), c.code);
        // Failures() of 1 shows the injected fault was actually hit, so the old content is shown
        // to survive a real failure.
        EXPECT_EQ(faults.Failures(), 1);
        EXPECT_EQ(Get("a.txt"), "old content");
        EXPECT_EQ(Get("b.txt"), "old content");
        EXPECT_FALSE(f.outputFile.IsOpen());
    }
    // A full disk leaves the previous content too.
    Faults faults;
    plat::ScopedFileSystem scope(&faults);
    // With 5 bytes of disk, saving through b.txt fails with 12; both names keep the old content
    // and no extra file is left.
    faults.SetDiskSpace(5);
    qelBufferedFile f;
    SetContent(f, "new and much longer content");
    f.outputPath = Path("b.txt");
    EXPECT_EQ(f.SafeSave(false, false), 12);
    EXPECT_EQ(Get("a.txt"), "old content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// ---------------------------------------------------------------------------
// Every call of the file service that a save or a copy makes, failed in
// turn: the previous file is intact unless the operation reports success,
// and then the new content is complete.
struct InjectionPoint {
    Op op;
    uint32_t error;
};

// Each entry is an operation and the OS error its failure gives; Write appears twice, so a plain
// write fault and a full disk are both tried.
const InjectionPoint kInjectionPoints[] = {
    {Op::Open, plat::ERROR_ACCESS_DENIED},
    {Op::Read, plat::ERROR_READ_FAULT},
    {Op::Write, plat::ERROR_WRITE_FAULT},
    {Op::Write, plat::ERROR_DISK_FULL},
    {Op::Seek, plat::ERROR_SEEK},
    {Op::Length, plat::ERROR_GEN_FAILURE},
    {Op::SetLength, plat::ERROR_GEN_FAILURE},
    {Op::Flush, plat::ERROR_WRITE_FAULT},
    {Op::Close, plat::ERROR_GEN_FAILURE},
    {Op::Rename, plat::ERROR_ACCESS_DENIED},
    {Op::Remove, plat::ERROR_ACCESS_DENIED},
    {Op::GetInfo, plat::ERROR_GEN_FAILURE},
    {Op::SetPermissions, plat::ERROR_ACCESS_DENIED},
    {Op::FreeSpace, plat::ERROR_GEN_FAILURE},
};

class InjectionTest : public BufferedFileTest {
protected:
    // Runs op once to count the calls, then once per call with that call
    // failing; check(ok) inspects the folder after each run.
    template <typename Setup, typename Run, typename Check>
    void ForEveryStep(Setup setup, Run run, Check check) {
        // One slot per Op value, up to Op::kCount, holding how many calls of that kind the
        // successful run made.
        std::vector<int> counts(static_cast<int>(Op::kCount));
        {
            setup();
            Faults counter;
            plat::ScopedFileSystem scope(&counter);
            // The counting run must succeed; otherwise the counts would describe a failure path
            // and the loop below would miss later steps.
            ASSERT_TRUE(run());
            for (int i = 0; i < static_cast<int>(Op::kCount); ++i)
                counts[i] = counter.Calls(static_cast<Op>(i));
        }
        int runs = 0;
        int failed = 0;
        for (const InjectionPoint& p : kInjectionPoints) {
            // Call indices run from 0 to one below the count, so an operation the counting run
            // never called is never injected.
            for (int n = 0; n < counts[static_cast<int>(p.op)]; ++n) {
                // setup runs before every attempt, so each run starts from the same files whatever
                // the last one left.
                setup();
                bool ok = false;
                {
                    Faults faults;
                    plat::ScopedFileSystem scope(&faults);
                    faults.FailNth(p.op, n, p.error);
                    ok = run();
                    // Exactly one failure shows the run reached the n-th call of that kind, as the
                    // counting run did.
                    EXPECT_EQ(faults.Failures(), 1);
                }
                // The trace is opened after the fault scope, so it labels the failures of check
                // with the operation, call and error.
                SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(p.op) << " call "
                                                  << n << " error " << p.error);
                check(ok);
                ++runs;
                if (!ok) ++failed;
            }
        }
        // The table reached the steps, and many of them stop the operation
        // (failures of look-ups and clean-ups need not).
        EXPECT_GE(runs, 10);
        EXPECT_GE(failed, 5);
    }
};

TEST_F(InjectionTest, SafeSaveNeverLosesThePreviousFile) {
    // A thousand IDOK answers cover every box a failed backup may bring up across all the runs.
    plat::RecordingMessageBox boxes(std::vector<int>(1000, plat::IDOK));
    plat::ScopedMessageBoxService box(&boxes);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep backup" : "no backup");
        auto setup = [&] {
            // The whole folder is removed and made again, so leftovers such as temporary or backup
            // files from one run cannot affect the next.
            std::filesystem::remove_all(Dir());
            std::filesystem::create_directory(Dir());
            Put("data.txt", "previous content");
        };
        auto run = [&] {
            qelBufferedFile f;
            SetContent(f, "the new, longer content");
            f.outputPath = Path("data.txt");
            int32_t code = 0;
            // A run counts as successful only when nothing is thrown and the returned code is 0,
            // since SafeSave reports some failures by code and others by throwing.
            const Raised r = Catch([&] { code = f.SafeSave(keep, false); });
            return r.code == 0 && code == 0;
        };
        auto check = [&](bool ok) {
            if (ok) {
                EXPECT_EQ(Get("data.txt"), "the new, longer content");
            } else {
                EXPECT_EQ(Get("data.txt"), "previous content");
            }
            // A backup, where there is one, is a whole copy of the previous file;
            // it remains only after a successful save that keeps one.
            if (Has("data~backup.txt")) {
                EXPECT_EQ(Get("data~backup.txt"), "previous content");
                EXPECT_TRUE(ok && keep);
            }
            // No temporary file is left behind.
            for (const std::string& name : Names())
                EXPECT_TRUE(name == "data.txt" || name == "data~backup.txt") << name;
        };
        ForEveryStep(setup, run, check);
    }
}

TEST_F(InjectionTest, SafeSaveOfANewFileLeavesAllOrNothing) {
    plat::RecordingMessageBox boxes(std::vector<int>(1000, plat::IDOK));
    plat::ScopedMessageBoxService box(&boxes);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep backup" : "no backup");
        // Only an empty folder is made, so the save creates the file from nothing.
        auto setup = [&] {
            std::filesystem::remove_all(Dir());
            std::filesystem::create_directory(Dir());
        };
        auto run = [&] {
            qelBufferedFile f;
            SetContent(f, "fresh content");
            f.outputPath = Path("new.txt");
            int32_t code = 0;
            const Raised r = Catch([&] { code = f.SafeSave(keep, false); });
            return r.code == 0 && code == 0;
        };
        auto check = [&](bool ok) {
            if (ok) {
                EXPECT_EQ(Names(), std::vector<std::string>{"new.txt"});
                EXPECT_EQ(Get("new.txt"), "fresh content");
            } else {
                // A failed save of a new file must leave the folder empty: neither a partial file
                // nor a temporary one.
                EXPECT_EQ(Names(), std::vector<std::string>{});
            }
        };
        ForEveryStep(setup, run, check);
    }
}

TEST_F(InjectionTest, CopyNeverLosesTheDestination) {
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        auto setup = [&] {
            std::filesystem::remove_all(Dir());
            std::filesystem::create_directory(Dir());
            Put("src", "source bytes");
            Put("dst", "destination bytes;");
        };
        auto run = [&] {
            qelBufferedFile f;
            bool ok = false;
            // The destination comes first; with append true the source bytes follow what dst
            // already holds.
            const Raised r = Catch([&] { ok = f.CopyFile(Path("dst"), Path("src"), append); });
            return r.code == 0 && ok;
        };
        auto check = [&](bool ok) {
            // The source is only read, so it must be unchanged after every run.
            EXPECT_EQ(Get("src"), "source bytes");
            if (ok) {
                EXPECT_EQ(Get("dst"), append ? "destination bytes;source bytes" : "source bytes");
            } else {
                EXPECT_EQ(Get("dst"), "destination bytes;");
            }
            // Exactly the two files remain, so no "~temp" or other file survives any failure.
            EXPECT_EQ(Names(), (std::vector<std::string>{"dst", "src"}));
        };
        ForEveryStep(setup, run, check);
    }
}

// ---------------------------------------------------------------------------
// Copying

TEST_F(BufferedFileTest, Copying) {
    Put("src", "S");
    Put("dst", "D");
    qelBufferedFile f;
    // With append true the source goes behind the destination's "D"; a missing destination is made
    // from nothing.
    EXPECT_TRUE(f.CopyFile(Path("dst"), Path("src"), true));
    EXPECT_EQ(Get("dst"), "DS");
    EXPECT_TRUE(f.CopyFile(Path("fresh"), Path("src"), true));  // append onto nothing
    EXPECT_EQ(Get("fresh"), "S");
    EXPECT_TRUE(f.CopyFile(Path("dst"), Path("src"), false));
    EXPECT_EQ(Get("dst"), "S");
    // Copying to new/folder/copy makes the missing folders, and after each copy the output is
    // closed.
    EXPECT_TRUE(f.CopyFile(Path("new/folder/copy"), Path("src"), false));
    EXPECT_EQ(Get("new/folder/copy"), "S");
    EXPECT_FALSE(f.outputFile.IsOpen());
    // A missing source leaves the destination untouched.
    const Raised r = Catch([&] { f.CopyFile(Path("dst"), Path("nosrc"), false); });
    EXPECT_EQ(r.code, 10);
    EXPECT_EQ(Get("dst"), "S");
    EXPECT_FALSE(Has("dst.~temp"));
    // A stale, read-only temporary file of an earlier run is cleared away.
    Put("dst.~temp", "stale");
    ::chmod(Native("dst.~temp").c_str(), 0444);
    EXPECT_TRUE(f.CopyFile(Path("dst"), Path("src"), true));
    EXPECT_EQ(Get("dst"), "SS");
    EXPECT_FALSE(Has("dst.~temp"));
}

// ---------------------------------------------------------------------------
// Property-set blocks

TEST_F(BufferedFileTest, PropertySetBlockFieldsRoundTrip) {
    // The block is built as: version byte 1, a set count of 1, the 16-byte guid, a property count
    // of 3, then each property as a 4-byte id, a 2-byte type and its value.
    qelByteBuffer b;
    qelGuid g;
    // i * 7 gives distinct bytes, so a guid stored or loaded in the wrong order fails the memcmp
    // below.
    for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(i * 7);
    qelBufferedFile::StoreByte(b, 1);
    qelBufferedFile::StoreByte(b, 1);
    qelBufferedFile::StoreGuid(b, g);
    qelBufferedFile::StoreByte(b, 3);
    qelBufferedFile::StoreInt(b, 0x01020304, 4);
    qelBufferedFile::StoreInt(b, qelPropValue::VT_LPSTR, 2);
    qelPropValue narrow;
    narrow.type = qelPropValue::VT_LPSTR;
    narrow.narrow = "abc";
    qelBufferedFile::StorePropValue(b, narrow);
    qelBufferedFile::StoreInt(b, 5, 4);
    qelBufferedFile::StoreInt(b, qelPropValue::VT_LPWSTR, 2);
    qelPropValue wide;
    wide.type = qelPropValue::VT_LPWSTR;
    wide.wide = u"xy";
    qelBufferedFile::StorePropValue(b, wide);
    qelBufferedFile::StoreInt(b, 6, 4);
    qelBufferedFile::StoreInt(b, 3, 2);  // VT_I4: no value
    // The total is 2 + 16 + 1 = 19 header bytes, then 6 + 4 for the narrow string, 6 + 6 for the
    // wide one and 6 for the property without a value: 47 bytes.
    EXPECT_EQ(b.GetLength(), 2u + 16 + 1 + (6 + 4) + (6 + 6) + 6);
    // Offset 19 is the first byte of the first id 0x01020304; 0x04 there shows the integers are
    // stored low byte first.
    EXPECT_EQ(b.GetBytes()[19], 0x04);  // little-endian

    qelBufferedFile f;
    // The second byte is the number of sets, so the count is 1 for this block.
    EXPECT_EQ(f.CountPropertySets(&b, 0), 1);
    // Reading starts at offset 2, past the version byte and the set count; each loader returns the
    // offset behind what it read.
    uint32_t at = 2;
    qelGuid back;
    at = qelBufferedFile::LoadGuid(b, at, back);
    EXPECT_EQ(std::memcmp(back.bytes, g.bytes, 16), 0);
    uint8_t count = 0;
    at = qelBufferedFile::LoadByte(b, at, count);
    EXPECT_EQ(count, 3);
    uint32_t id = 0, type = 0;
    at = qelBufferedFile::LoadInt(b, at, 4, id);
    at = qelBufferedFile::LoadInt(b, at, 2, type);
    EXPECT_EQ(id, 0x01020304u);
    qelPropValue v;
    at = qelBufferedFile::LoadPropValue(b, at, static_cast<uint16_t>(type), v);
    EXPECT_STREQ(v.narrow, "abc");
    at = qelBufferedFile::LoadInt(b, at, 4, id);
    at = qelBufferedFile::LoadInt(b, at, 2, type);
    at = qelBufferedFile::LoadPropValue(b, at, static_cast<uint16_t>(type), v);
    ASSERT_NE(v.wide, nullptr);
    // Three units are copied: "xy" and the unit after them, matching the 6 bytes the wide value
    // takes.
    char16_t units[3];
    std::memcpy(units, v.wide, sizeof units);
    EXPECT_EQ(std::u16string(units, 2), u"xy");
    at = qelBufferedFile::LoadInt(b, at, 4, id);
    at = qelBufferedFile::LoadInt(b, at, 2, type);
    at = qelBufferedFile::LoadPropValue(b, at, static_cast<uint16_t>(type), v);
    // After the value-less last property the offset reaches the block's end exactly.
    EXPECT_EQ(at, b.GetLength());
    // Past the end every loader answers kBadOffset, never reads beyond.
    uint8_t byte;
    // At the end no byte is left; 3 bytes are too few for a 16-byte guid; 1 byte is too few for a
    // 2-byte integer.
    EXPECT_EQ(qelBufferedFile::LoadByte(b, at, byte), qelBufferedFile::kBadOffset);
    EXPECT_EQ(qelBufferedFile::LoadGuid(b, at - 3, back), qelBufferedFile::kBadOffset);
    EXPECT_EQ(qelBufferedFile::LoadInt(b, at - 1, 2, id), qelBufferedFile::kBadOffset);
}

TEST_F(BufferedFileTest, PropertySetBlocksAreCheckedBeforeUse) {
    Put("out", "x");
    qelBufferedFile f;
    f.outputPath = Path("out");
    qelByteBuffer b;
    // Version 2 is refused: the count is -1, and restoring fails.
    qelBufferedFile::StoreByte(b, 2);  // wrong version
    qelBufferedFile::StoreByte(b, 0);
    uint32_t at = 0;
    EXPECT_EQ(f.CountPropertySets(&b, 0), -1);
    EXPECT_FALSE(f.RestorePropertySets(&b, &at));
    // A block cut short inside a set is refused without reading beyond it.
    qelByteBuffer cut;
    // The set count is 2, but only 4 bytes follow, not even one guid, so counting still gives 2
    // and restoring fails.
    qelBufferedFile::StoreByte(cut, 1);
    qelBufferedFile::StoreByte(cut, 2);
    qelBufferedFile::StoreInt(cut, 0, 4);
    at = 0;
    EXPECT_EQ(f.CountPropertySets(&cut, 0), 2);
    EXPECT_FALSE(f.RestorePropertySets(&cut, &at));
    // An empty, valid block is applied and the offset moves behind it.
    qelByteBuffer ok;
    qelBufferedFile::StoreByte(ok, 1);
    qelBufferedFile::StoreByte(ok, 0);
    at = 0;
    // Version 1 with zero sets is accepted; the offset moves past its 2 bytes.
    EXPECT_TRUE(f.RestorePropertySets(&ok, &at));
    EXPECT_EQ(at, 2u);
    // Offset 5 lies past the 2-byte block, so the count is -1.
    EXPECT_EQ(f.CountPropertySets(&ok, 5), -1);  // offset beyond the data
}

TEST_F(BufferedFileTest, CopyingPropertySetsKeepsTheContent) {
    Put("in", "i");
    Put("out", "o");
    qelBufferedFile f;
    SetContent(f, "text");
    f.inputPath = Path("in");
    f.outputPath = Path("out");
    int32_t result = -1;
    // Copying the sets from "in" to "out" reports 0 and leaves the buffer's content "text" as it
    // was.
    EXPECT_TRUE(f.CopyPropertySets(&result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Content(f), "text");
    f.inputPath = Path("missing");
    // A missing input makes CopyPropertySets return false without throwing, since it is called
    // outside Catch, and the content stays.
    EXPECT_FALSE(f.CopyPropertySets());
    EXPECT_EQ(Content(f), "text");
}

// ---------------------------------------------------------------------------

TEST_F(BufferedFileTest, BitmapFilesAreChecked) {
    // A 58-byte header with 'B', 'M' at offsets 0 and 1 and 40 at offset 14 is the one accepted
    // form; each other file changes one of these.
    std::string header(58, '\0');
    header[0] = 'B';
    header[1] = 'M';
    header[14] = 40;
    Put("good.bmp", header);
    Put("short.bmp", header.substr(0, 57));
    std::string wrongInfo = header;
    wrongInfo[14] = 12;
    Put("info.bmp", wrongInfo);
    std::string noMagic = header;
    noMagic[0] = 'X';
    Put("magic.bmp", noMagic);
    qelBitmapFile bmp;
    // Load returns the byte count, 58, for the good file, and 0 for a short file, a 12 at offset
    // 14 or a missing 'B'.
    EXPECT_EQ(bmp.Load(Path("good.bmp")), 58u);
    EXPECT_EQ(bmp.Load(Path("short.bmp")), 0u);
    EXPECT_EQ(bmp.Load(Path("info.bmp")), 0u);
    EXPECT_EQ(bmp.Load(Path("magic.bmp")), 0u);
    // A missing bitmap is not answered with 0 but thrown as code 10.
    EXPECT_EQ(Catch([&] { bmp.Load(Path("none.bmp")); }).code, 10);
}

}  // namespace
