// File read and write commands (150, 151) on real files in a temporary
// folder, run through the application interpreter's dispatcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/FileCommands.h"
#include "foundation/FatalError.h"
#include "foundation/TextBuffer.h"
#include "platform/File.h"
#include "tests/TempDir.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Int;
using cmdtest::Null;
using cmdtest::Str;

class FileCommandsTest : public cmdtest::DispatcherTest {
protected:
    // Fails the test at once when the temporary folder could not be made.
    void SetUp() override { ASSERT_TRUE(temp.Made()); }
    plat::String P(const std::string& name) const { return temp.Path(name); }
    // P gives a path as the platform string that inputPath is compared with; U gives it as the
    // UTF-16 text that Str takes.
    std::u16string U(const std::string& name) const { return temp.Path(name).ToStd(); }

    // Reads a file with 150 and pops the MEM.
    mivObject Read(const std::string& name, int32_t flags) {
        Push(Str(U(name)), Int(flags));
        EXPECT_EQ(Run(150), mivRC::SUCCESS);
        return PopTyped(mivType::MEM);
    }
    // Copies exactly GetLength bytes, so the zero bytes inside UTF-16 text survive.
    static std::string Bytes(const mivObject& mem) {
        const qelTextBuffer* b = mem.GetTextBuffer();
        return std::string(reinterpret_cast<const char*>(b->GetBytes()), b->GetLength());
    }
    // A MEM holding UTF-16 LE text.
    static mivObject Utf16Mem(const char16_t* text) {
        mivObject mem;
        // An empty MEM that then receives the text as UTF-16 LE, two bytes per character, so u"ab"
        // becomes the four bytes a, 0, b, 0 that later tests compare against.
        mem.Set(mivCreate::MEM, mivValue(0));
        mem.GetTextBuffer()->AppendText(text, true);
        return mem;
    }

    xmivtest::TempDir temp;
};

TEST_F(FileCommandsTest, ReadDetectsEncodingAndMark) {
    struct Case {
        const char* name;
        std::string content;
        int32_t flags;
        std::string bytes;  // the MEM's bytes afterwards
        int32_t code;
        bool bomFlag;
    };
    // Flag 0 strips a UTF-8 mark and records it in the BOM flag; flag 2 keeps every byte raw with
    // no code; 4 strips a UTF-16 mark and clears the flag, while 12 (4 plus 8) strips it but keeps
    // the flag; 8 sets the flag for UTF-8 text that had no mark, but not for 7-bit text read as
    // single byte.
    const Case cases[] = {
        {"utf8 with mark", "\xEF\xBB\xBFh\xC3\xA9", 0, "h\xC3\xA9", qelTextCodeUtf8, true},
        {"raw keeps every byte", "\xEF\xBB\xBFhi", 2, "\xEF\xBB\xBFhi", qelTextCodeNone, false},
        {"utf16 mark cleared", std::string("\xFF\xFEh\0i\0", 6), 4, std::string("h\0i\0", 4),
         qelTextCodeUtf16Le, false},
        {"utf16 mark kept", std::string("\xFF\xFEh\0i\0", 6), 12, std::string("h\0i\0", 4),
         qelTextCodeUtf16Le, true},
        {"utf8 mark set", "h\xC3\xA9", 8, "h\xC3\xA9", qelTextCodeUtf8, true},
        {"7-bit not adjusted", "plain", 8, "plain", qelTextCodeSingleByte, false},
        {"empty file", "", 0, "", qelTextCodeNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp.Put("f.txt", c.content);
        mivObject mem = Read("f.txt", c.flags);
        ASSERT_EQ(mem.GetType(), mivType::MEM);
        EXPECT_EQ(Bytes(mem), c.bytes);
        EXPECT_EQ(mem.GetTextBuffer()->GetCode(), c.code);
        EXPECT_EQ(mem.GetTextBuffer()->GetBOMFlag(), c.bomFlag);
        // The buffer keeps the path it was read from, which a later write without a path goes back
        // to.
        EXPECT_EQ(mem.GetTextBuffer()->inputPath.Text(), P("f.txt"));
        EXPECT_EQ(Depth(), 0);
    }
}

TEST_F(FileCommandsTest, ReadWithFlag16PushesTheMarkFlag) {
    temp.Put("m.txt", "\xEF\xBB\xBFx");
    temp.Put("n.txt", "x");
    // Flag 16 pushes an INT above the MEM, -1 when the file had a mark and 0 when not, so the INT
    // is popped first.
    Push(Str(U("m.txt")), Int(16));
    ASSERT_EQ(Run(150), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    PopTyped(mivType::MEM);
    Push(Str(U("n.txt")), Int(16));
    ASSERT_EQ(Run(150), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    PopTyped(mivType::MEM);
}

TEST_F(FileCommandsTest, ReadingAMissingFileGivesCode10AndItsText) {
    Push(Str(u"below"), Str(U("missing.txt")));
    // Without flag 1 a failed open is the command's result, not a throw; the path is consumed and
    // the error text names the file.
    EXPECT_EQ(static_cast<int32_t>(Run(150)), qelErrFileOpen);
    EXPECT_EQ(Depth(), 1);  // only the object below the path
    EXPECT_FALSE(mivLastFileErrorText.IsEmpty());
    EXPECT_NE(mivLastFileErrorText.Find(u"missing.txt"), -1) << mivLastFileErrorText.ToUtf8();
}

TEST_F(FileCommandsTest, ReadingAMissingFileWithFlag1ThrowsTheFatalError) {
    Push(Str(U("missing.txt")), Int(1));
    int32_t code = 0;
    try {
        // With flag 1 the same failure throws a qelFatalError, which is freed here with Delete;
        // the stack is still emptied.
        Run(150);
    } catch (qelFatalError* err) {
        code = err->code;
        err->Delete();
    }
    EXPECT_EQ(code, qelErrFileOpen);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(FileCommandsTest, ArgumentErrors) {
    EXPECT_EQ(Run(150), mivRC::EMPTY_STACK);
    Push(Int(0));
    // The INT is taken as the flags, so the path is what is missing.
    EXPECT_EQ(Run(150), mivRC::EMPTY_STACK);  // the flags, then no path
    Push(Int(3), Int(0));
    EXPECT_EQ(Run(150), mivRC::BAD_OBJ_TYPE);  // the path is an INT
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Run(151), mivRC::EMPTY_STACK);
    Push(Int(5), Str(U("x.txt")));
    // Command 151 needs a MEM below the path; this failure creates no file and leaves the stack
    // empty.
    EXPECT_EQ(Run(151), mivRC::BAD_OBJ_TYPE);  // no MEM below the path
    EXPECT_EQ(Depth(), 0);
    EXPECT_FALSE(temp.Has("x.txt"));
}

TEST_F(FileCommandsTest, WriteBackWithoutPathReplacesTheFileAsRead) {
    const std::string content = "\xEF\xBB\xBFline one\r\nline two";
    temp.Put("w.txt", content);
    mivObject mem = Read("w.txt", 0);
    // Only the MEM is pushed, so the write goes back to the path it was read from and reproduces
    // the mark and the CRLF line ends byte for byte.
    Push(mem);
    ASSERT_EQ(Run(151), mivRC::SUCCESS);
    EXPECT_EQ(temp.Get("w.txt"), content);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(FileCommandsTest, WriteMarkSelection) {
    struct Case {
        int32_t flags;
        bool bomFlag;
        bool marked;
    };
    // With flag 0 the MEM's BOM flag decides, 8 writes a mark regardless, 4 suppresses it even
    // when the flag is set, and in 12 the 4 wins.
    const Case cases[] = {
        {0, false, false}, {0, true, true}, {8, false, true}, {4, true, false}, {12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        mivObject mem = Utf16Mem(u"ab");
        mem.GetTextBuffer()->SetBOMFlag(c.bomFlag);
        Push(mem, Str(U("o.txt")), Int(c.flags));
        ASSERT_EQ(Run(151), mivRC::SUCCESS);
        const std::string body("a\0b\0", 4);
        EXPECT_EQ(temp.Get("o.txt"), c.marked ? "\xFF\xFE" + body : body);
    }
}

TEST_F(FileCommandsTest, Utf16MarkClearedOnReadIsNotWritten) {
    temp.Put("u.txt", std::string("\xFF\xFEh\0", 4));
    // Reading with flag 4 clears the BOM flag, so writing back leaves out the mark that was in the
    // file.
    mivObject mem = Read("u.txt", 4);
    Push(mem);
    ASSERT_EQ(Run(151), mivRC::SUCCESS);
    EXPECT_EQ(temp.Get("u.txt"), std::string("h\0", 2));
}

TEST_F(FileCommandsTest, EmptyPathClearsTheOutputPathAndWritesToTheInputPath) {
    temp.Put("in.txt", "old");
    mivObject mem = Read("in.txt", 0);
    mem.GetTextBuffer()->outputPath = P("elsewhere.txt");
    mem.GetTextBuffer()->AppendBytes("+", 1);
    mivObject keep;
    // A second holder of the buffer, to inspect its paths once the command has consumed the pushed
    // copy.
    keep = mem;
    // An empty path string drops the output path set above and writes to the input path, which
    // then becomes the output path.
    Push(mem, Str(u""));
    ASSERT_EQ(Run(151), mivRC::SUCCESS);
    EXPECT_EQ(temp.Get("in.txt"), "old+");
    EXPECT_FALSE(temp.Has("elsewhere.txt"));
    EXPECT_EQ(keep.GetTextBuffer()->outputPath.Text(), P("in.txt"));
}

TEST_F(FileCommandsTest, WritingWithoutAnyPathIsFatal12) {
    mivObject mem = Utf16Mem(u"x");
    Push(mem);
    int32_t code = 0;
    try {
        // A MEM never read from a file has no path, and none is given: that throws qelErrFileWrite
        // rather than returning it.
        Run(151);
    } catch (qelFatalError* err) {
        code = err->code;
        err->Delete();
    }
    EXPECT_EQ(code, qelErrFileWrite);
}

TEST_F(FileCommandsTest, AppendAddsBehindTheOldContent) {
    temp.Put("a.txt", "old");
    mivObject mem;
    mem.Set(mivCreate::MEM, mivValue(0));
    mem.GetTextBuffer()->AppendBytes("new", 3);
    mem.GetTextBuffer()->SetEncodingCode(qelTextCodeUtf8);
    mem.GetTextBuffer()->SetBOMFlag(true);  // an append never writes a mark
    // Flag 16 on a write appends the bytes as they are, never with a mark, even though the BOM
    // flag is set.
    Push(mem, Str(U("a.txt")), Int(16));
    ASSERT_EQ(Run(151), mivRC::SUCCESS);
    EXPECT_EQ(temp.Get("a.txt"), "oldnew");
}

TEST_F(FileCommandsTest, AppendToAMissingFileGives10AndCreatesNothing) {
    mivObject mem = Utf16Mem(u"x");
    Push(mem, Str(U("sub/none.txt")), Int(16));
    // Unlike an ordinary write, an append only opens an existing file: the missing folder is not
    // made and the open error is returned.
    EXPECT_EQ(static_cast<int32_t>(Run(151)), qelErrFileOpen);
    EXPECT_FALSE(temp.Has("sub"));
    EXPECT_FALSE(mivLastFileErrorText.IsEmpty());
}

TEST_F(FileCommandsTest, SingleByteFormLeavesTheMemInUtf16) {
    mivObject mem = Utf16Mem(u"A\u00E9\u20AC");
    mem.GetTextBuffer()->SetBOMFlag(true);
    mivObject keep;
    keep = mem;
    // Flag 2 writes one byte per character, the bytes expected below, with no mark, and converts
    // only what is written: the MEM keeps its three UTF-16 characters, six bytes.
    Push(mem, Str(U("s.txt")), Int(2));
    ASSERT_EQ(Run(151), mivRC::SUCCESS);
    EXPECT_EQ(temp.Get("s.txt"), "A\xE9\x80");
    EXPECT_EQ(keep.GetTextBuffer()->GetKind(), qelTextKindUtf16);
    EXPECT_EQ(keep.GetTextBuffer()->GetLength(), 6u);
}

TEST_F(FileCommandsTest, WriteCreatesMissingFolders) {
    mivObject mem = Utf16Mem(u"z");
    Push(mem, Str(U("d1/d2/f.txt")));
    // An ordinary write makes every missing folder on the path.
    ASSERT_EQ(Run(151), mivRC::SUCCESS);
    EXPECT_EQ(temp.Get("d1/d2/f.txt"), std::string("z\0", 2));
}

TEST_F(FileCommandsTest, FailedMarkedWriteKeepsTheMemBytes) {
    std::filesystem::create_directory(temp.Native("folder"));
    mivObject mem = Utf16Mem(u"keep");
    mivObject keep;
    keep = mem;
    // The target is a folder, so the open fails; the MEM keeps its eight bytes (four characters),
    // with nothing added for the mark that flag 8 asks for.
    Push(mem, Str(U("folder")), Int(8));
    EXPECT_EQ(static_cast<int32_t>(Run(151)), qelErrFileOpen);
    EXPECT_EQ(keep.GetTextBuffer()->GetLength(), 8u);
    EXPECT_FALSE(mivLastFileErrorText.IsEmpty());
}

TEST_F(FileCommandsTest, AFailedWriteKeepsThePreviousFile) {
    temp.Put("safe.txt", "previous content");
    struct Case {
        const char* name;
        plat::FaultInjectingFileSystem::Op op;
        int32_t flags;
    };
    const Case cases[] = {
        {"write fails", plat::FaultInjectingFileSystem::Op::Write, 0},
        {"marked write fails", plat::FaultInjectingFileSystem::Op::Write, 8},
        {"flush fails", plat::FaultInjectingFileSystem::Op::Flush, 0},
        {"rename fails", plat::FaultInjectingFileSystem::Op::Rename, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh fault injector, installed for the loop body's scope, that fails
        // one file operation with a write fault.
        plat::FaultInjectingFileSystem faults;
        faults.AddFault({c.op, plat::ERROR_WRITE_FAULT, 0, -1, {}});
        plat::ScopedFileSystem scope(&faults);
        mivObject mem = Utf16Mem(u"new");
        Push(mem, Str(U("safe.txt")), Int(c.flags));
        // Whichever step fails, the previous content stays, and after all cases the folder holds
        // no file but safe.txt.
        EXPECT_NE(static_cast<int32_t>(Run(151)), 0);
        EXPECT_EQ(temp.Get("safe.txt"), "previous content");
    }
    EXPECT_EQ(temp.Names(), std::vector<std::string>{"safe.txt"});
}

TEST_F(FileCommandsTest, AFullDiskFailsTheWriteAndKeepsThePreviousFile) {
    temp.Put("full.txt", "previous");
    plat::FaultInjectingFileSystem faults;
    // The disk space is too small for the new text, so the write fails with qelErrFileWrite and
    // the old file survives.
    faults.SetDiskSpace(2);
    plat::ScopedFileSystem scope(&faults);
    mivObject mem = Utf16Mem(u"much longer text");
    Push(mem, Str(U("full.txt")));
    EXPECT_EQ(static_cast<int32_t>(Run(151)), qelErrFileWrite);
    EXPECT_EQ(temp.Get("full.txt"), "previous");
}

TEST_F(FileCommandsTest, ReadingAnUnreadableFileGives13) {
    temp.Put("r.txt", "content");
    plat::FaultInjectingFileSystem faults;
    // Only the first read fails; the result is qelErrFileRead and the path is consumed.
    faults.FailNth(plat::FaultInjectingFileSystem::Op::Read, 0, plat::ERROR_READ_FAULT);
    plat::ScopedFileSystem scope(&faults);
    Push(Str(U("r.txt")));
    EXPECT_EQ(static_cast<int32_t>(Run(150)), qelErrFileRead);
    EXPECT_EQ(Depth(), 0);
}

}  // namespace

namespace {

TEST_F(FileCommandsTest, WritingOntoASpecialFileLeavesItAsItIs) {
    // A named pipe (with and without the mark's own write) and, where this
    // user may make one, a device like /dev/null: never replaced by an
    // ordinary file (for /dev/null that would end it for every program).
    ASSERT_EQ(::mkfifo(temp.Native("pipe").c_str(), 0600), 0);
    std::vector<std::string> names = {"pipe"};
    // Making a device node may be refused to this user, so the device copy is tested only when
    // mknod succeeds.
    if (::mknod(temp.Native("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        names.push_back("null");
    for (const std::string& name : names) {
        for (const int32_t flags : {4, 8}) {
            SCOPED_TRACE(name + " " + std::to_string(flags));
            mivObject mem = Utf16Mem(u"text");
            Push(mem, Str(U(name)), Int(flags));
            // With flag 4 and with flag 8 alike, the open is refused, and lstat confirms that the
            // name is still not a regular file.
            EXPECT_EQ(static_cast<int32_t>(Run(151)), qelErrFileOpen);
            EXPECT_FALSE(mivLastFileErrorText.IsEmpty());
            struct stat st;
            ASSERT_EQ(::lstat(temp.Native(name).c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode));
        }
    }
}

}  // namespace

namespace {

TEST_F(FileCommandsTest, ReadingASystemFileThatReportsNoSizeGivesItsWholeText) {
    // The system's own files (procfs) report the size 0 yet hold text:
    // command 150 reads them to their end, however long (the symbol table
    // is far longer than a buffer's first capacity). A device that
    // streams for ever is not such a file.
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    // The test depends on procfs reporting size 0 for a file that has content.
    ASSERT_EQ(info.st_size, 0);
    Push(Str(u"/proc/self/status"));
    ASSERT_EQ(Run(150), mivRC::SUCCESS);
    const std::string status = Bytes(PopTyped(mivType::MEM));
    // The text must start with its first line and reach a later Pid line, so the read did not stop
    // at the reported size.
    EXPECT_EQ(status.rfind("Name:", 0), 0u) << status;
    EXPECT_NE(status.find("\nPid:"), std::string::npos) << status;

    // A long one, where the system offers it: the same bytes as a plain read.
    std::string symbols;
    {
        std::ifstream in("/proc/kallsyms", std::ios::binary);
        symbols.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Compared only when the plain read gives more than four times the first read capacity, so the
    // command must have grown its buffer; where the file is empty or unreadable the check is
    // skipped.
    if (symbols.size() > 4 * size_t{qelBufferedFile::kMinReadCapacity}) {
        Push(Str(u"/proc/kallsyms"), Int(2));
        ASSERT_EQ(Run(150), mivRC::SUCCESS);
        EXPECT_EQ(Bytes(PopTyped(mivType::MEM)), symbols);
    }

    // A device whose bytes may never end is a file that cannot be read
    // (it had read as empty); the null device, which ends at once, reads as
    // an empty file.
    Push(Str(u"/dev/zero"), Int(2));
    // /dev/zero never ends and fails as unreadable with its path consumed, while /dev/null ends at
    // once and gives an empty MEM.
    EXPECT_EQ(static_cast<int32_t>(Run(150)), qelErrFileRead);
    EXPECT_EQ(Depth(), 0);
    Push(Str(u"/dev/null"), Int(2));
    ASSERT_EQ(Run(150), mivRC::SUCCESS);
    EXPECT_TRUE(Bytes(PopTyped(mivType::MEM)).empty());
}

}  // namespace
