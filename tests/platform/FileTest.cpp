/*
 * Tests for plat::File and the plat file functions: opening with create, truncate and share flags,
 * seeking, 64-bit lengths, renaming, deleting, attributes, link resolution and failures injected
 * through a fault-injecting file system. Each TEST_F runs inside a fresh temporary folder, and the
 * fixture helpers used unqualified here (Put, Get, Has, Native, Dir, Path) work on files in that
 * folder. Failures are reported in two ways. Open returns false and fills an optional FileError,
 * while Read, Write, Seek, Flush and similar calls throw a heap-allocated FileError* that the
 * catcher must Delete. Every failure carries a Windows error number and a FileError cause, and
 * most also set plat::GetLastError.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "TempDir.h"

namespace {

using plat::File;
using plat::FileError;
using plat::String;
using Op = plat::FaultInjectingFileSystem::Op;

// A fresh folder per test, removed afterwards.
using FileTest = xmivtest::TempDirTest;

// Catches the FileError* a call throws and gives its Windows number.
template <typename F>
uint32_t ErrorOf(F&& f) {
    // If f returns normally, the result is 0, so a 0 result means the call did not throw. Only
    // FileError* is caught; any other exception passes through to the test.
    try {
        f();
    } catch (FileError* e) {
        // The code is read before Delete, because Delete frees the heap record.
        const uint32_t code = e->GetOsError();
        e->Delete();
        return code;
    }
    return 0;
}

TEST_F(FileTest, WritesReadsSeeksAndReportsLength) {
    File f;
    FileError err;
    // Passing &err means a failed Open reports its details there instead of only returning false.
    ASSERT_TRUE(f.Open(Path("a.bin"), File::modeCreate | File::modeReadWrite, &err));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetFilePath(), Path("a.bin"));
    // Writing 11 bytes to an empty file moves the position to 11 and also grows the length to 11.
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetPosition(), 11u);
    EXPECT_EQ(f.GetLength(), 11u);
    f.SeekToBegin();
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 11u);
    EXPECT_EQ(std::string(buf, 11), "hello world");
    // The seek is relative to the end of an 11-byte file: 11 - 5 = 6, which is where "world"
    // starts.
    EXPECT_EQ(f.Seek(-5, File::end), 6u);
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(f.Read(buf, 5), 0u);  // at the end
    f.Flush();
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // Close also forgets the path, so GetFilePath comes back empty.
    EXPECT_TRUE(f.GetFilePath().IsEmpty());
    EXPECT_EQ(Get("a.bin"), "hello world");
}

TEST_F(FileTest, CreateDispositions) {
    Put("f", "old content");
    File f;
    // Create truncates, create + no-truncate keeps, plain write needs the file.
    ASSERT_TRUE(f.Open(Path("f"), File::modeCreate | File::modeNoTruncate | File::modeWrite));
    // The flags include modeNoTruncate, so the 11 bytes of "old content" are kept.
    EXPECT_EQ(f.GetLength(), 11u);
    ASSERT_TRUE(f.Open(Path("f"), File::modeCreate | File::modeWrite));
    EXPECT_EQ(f.GetLength(), 0u);
    f.Close();
    FileError err;
    // Without modeCreate, opening a missing file fails with file-not-found. The next check
    // confirms that the failed open did not create the file.
    EXPECT_FALSE(f.Open(Path("missing"), File::modeWrite, &err));
    EXPECT_EQ(err.GetOsError(), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(err.GetCause(), FileError::fileNotFound);
    EXPECT_FALSE(Has("missing"));
}

TEST_F(FileTest, OpenFailuresCarryWindowsNumbers) {
    Put("ro", "x");
    ::chmod(Native("ro").c_str(), 0444);
    // The folder is here so that opening a directory as a file can be checked; it is expected to
    // be access-denied.
    std::filesystem::create_directory(Native("sub"));
    struct Case {
        String path;
        uint32_t flags;
        uint32_t error;
        FileError::Cause cause;
    };
    const Case cases[] = {
        {Path("missing.txt"), File::modeRead, plat::ERROR_FILE_NOT_FOUND, FileError::fileNotFound},
        {Path("nofolder/x.txt"), File::modeCreate | File::modeWrite, plat::ERROR_PATH_NOT_FOUND,
         FileError::badPath},
        {Path("sub"), File::modeRead, plat::ERROR_ACCESS_DENIED, FileError::accessDenied},
        {Path("ro"), File::modeWrite, plat::ERROR_ACCESS_DENIED, FileError::accessDenied},
        {Path("ro"), File::modeCreate | File::modeWrite, plat::ERROR_ACCESS_DENIED,
         FileError::accessDenied},
        {String(), File::modeRead, plat::ERROR_PATH_NOT_FOUND, FileError::badPath},
        {Path("ro"), 3u, plat::ERROR_INVALID_PARAMETER, FileError::genericException},
    };
    // Each case checks three results together: the return value, the error stored in err, and the
    // thread's last error, which must all agree.
    for (const Case& c : cases) {
        File f;
        FileError err;
        EXPECT_FALSE(f.Open(c.path, c.flags, &err)) << c.path.ToUtf8();
        EXPECT_EQ(err.GetOsError(), c.error) << c.path.ToUtf8();
        EXPECT_EQ(err.GetCause(), c.cause) << c.path.ToUtf8();
        EXPECT_EQ(plat::GetLastError(), c.error);
        EXPECT_FALSE(f.IsOpen());
    }
    // The read-only file is still readable and unchanged.
    File f;
    ASSERT_TRUE(f.Open(Path("ro"), File::modeRead));
    EXPECT_EQ(Get("ro"), "x");
}

// In each case, the first open holds a share while the second open is tried. A refused second open
// must fail with ERROR_SHARING_VIOLATION.
TEST_F(FileTest, SharingAmongOpenFilesFollowsTheShareModes) {
    Put("s", "data");
    struct Case {
        uint32_t first;
        uint32_t second;
        bool opens;
    };
    const uint32_t R = File::modeRead, W = File::modeWrite;
    const Case cases[] = {
        // The default output (write, deny write) lets readers that allow a
        // writer in, and nobody else.
        {W | File::shareDenyWrite, R | File::shareDenyNone, true},
        {W | File::shareDenyWrite, R | File::shareDenyWrite, false},
        {W | File::shareDenyWrite, W | File::shareDenyNone, false},
        {W | File::shareDenyWrite, R, false},  // compatibility = exclusive
        {R, R, false},
        {R | File::shareDenyNone, R | File::shareDenyNone, true},
        {R | File::shareDenyWrite, R | File::shareDenyWrite, true},
        {R | File::shareDenyRead, R | File::shareDenyNone, false},
        {R | File::shareDenyNone, W | File::shareDenyNone, true},
        {R | File::shareExclusive, R | File::shareDenyNone, false},
    };
    // In {R, R, false}, neither open has a share flag, so both count as exclusive and even two
    // readers conflict.
    for (const Case& c : cases) {
        File a, b;
        ASSERT_TRUE(a.Open(Path("s"), c.first)) << c.first;
        FileError err;
        EXPECT_EQ(b.Open(Path("s"), c.second, &err), c.opens) << c.first << " " << c.second;
        if (!c.opens) {
            EXPECT_EQ(err.GetOsError(), plat::ERROR_SHARING_VIOLATION);
        }
        a.Close();
        // Closing releases the share: the second open now succeeds.
        EXPECT_TRUE(b.Open(Path("s"), c.second)) << c.first << " " << c.second;
    }
}

TEST_F(FileTest, OpenPathsCompareAfterNormalisationOnly) {
    Put("n.txt", "x");
    File a, b, c;
    ASSERT_TRUE(a.Open(Path("n.txt"), File::modeWrite | File::shareDenyWrite));
    // Backslashes, doubled separators and "." name the same file.
    String other = String::FromUtf8(Dir() + "\\.\\\\n.txt");
    // The file is already held with write access and deny-write, so this refused write open shows
    // that the differently spelled path is looked up as the same open file.
    EXPECT_FALSE(b.Open(other, File::modeWrite | File::shareDenyNone));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION);
    // Names compare with their case: another name is another file.
    Put("N.txt", "y");
    // Only the case of the name differs, yet the open succeeds, so no share conflict exists with
    // the file held through "n.txt".
    EXPECT_TRUE(c.Open(Path("N.txt"), File::modeWrite | File::shareDenyWrite));
    // FullFilePath collapses "x/.." so the result equals the plain path of n.txt.
    EXPECT_EQ(plat::FullFilePath(String::FromUtf8(Dir() + "/x/../n.txt")), Path("n.txt"));
    EXPECT_EQ(a.GetFilePath(), Path("n.txt"));
}

TEST_F(FileTest, Utf8NamesRoundTrip) {
    // The name is built in UTF-16. Reading the file back by its byte name below shows that the
    // name is stored as UTF-8 on disk.
    const String name = Path("") + u"\u00e4\u4e2d\u00df.txt";
    File f;
    ASSERT_TRUE(f.Open(name, File::modeCreate | File::modeWrite));
    f.Write("z", 1);
    f.Close();
    EXPECT_EQ(Get("\xc3\xa4\xe4\xb8\xad\xc3\x9f.txt"), "z");
    EXPECT_NE(plat::GetFileAttributes(name), plat::INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileTest, OperationsOnAClosedFileThrow) {
    File f;
    char c;
    // Read, Write and GetLength on a File that was never opened each throw ERROR_INVALID_HANDLE.
    EXPECT_EQ(ErrorOf([&] { f.Read(&c, 1); }), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(ErrorOf([&] { f.Write("x", 1); }), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(ErrorOf([&] { f.GetLength(); }), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(ErrorOf([&] { f.Close(); }), 0u);  // closing a closed file is fine
}

TEST_F(FileTest, SeekBeforeTheStartIsABadSeek) {
    File f;
    ASSERT_TRUE(f.Open(Path("s"), File::modeCreate | File::modeReadWrite));
    try {
        // A negative position from the beginning is refused with the badSeek cause. The thrown
        // record also carries the file's path.
        f.Seek(-1, File::begin);
        FAIL() << "no exception";
    } catch (FileError* e) {
        EXPECT_EQ(e->GetCause(), FileError::badSeek);
        EXPECT_EQ(e->GetFileName(), Path("s"));
        e->Delete();
    }
}

TEST_F(FileTest, LengthsBeyondFourGigabytesDoNotWrap) {
    File f;
    ASSERT_TRUE(f.Open(Path("big"), File::modeCreate | File::modeReadWrite));
    // The length is 2^32 + 10 = 4294967306. Cut to 32 bits, it would wrap to 10, so the checks
    // below catch any truncation.
    const uint64_t big = (uint64_t{1} << 32) + 10;  // sparse
    try {
        f.SetLength(big);
    } catch (FileError* e) {
        e->Delete();
        // Some file systems refuse a length this large, so the test skips instead of failing.
        GTEST_SKIP() << "the file system refuses large files";
    }
    EXPECT_EQ(f.GetLength(), big);
    EXPECT_EQ(f.SeekToEnd(), big);
    // From the end, 2^32 + 10, stepping back 10 lands exactly on 2^32. Writing 3 bytes then gives
    // 2^32 + 3.
    EXPECT_EQ(f.Seek(-10, File::current), uint64_t{1} << 32);
    f.Write("end", 3);
    EXPECT_EQ(f.GetPosition(), (uint64_t{1} << 32) + 3);
}

TEST_F(FileTest, RenameWithoutReplaceKeepsAnExistingTarget) {
    Put("a", "A");
    Put("b", "B");
    // Without replace, MoveFile refuses an existing target with ERROR_ALREADY_EXISTS and leaves
    // both files unchanged.
    EXPECT_FALSE(plat::MoveFile(Path("a"), Path("b")));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Get("a"), "A");
    EXPECT_EQ(Get("b"), "B");
    EXPECT_TRUE(plat::MoveFile(Path("a"), Path("c")));
    EXPECT_FALSE(Has("a"));
    EXPECT_EQ(Get("c"), "A");
    // MoveFileReplace overwrites the existing b and removes the source.
    EXPECT_TRUE(plat::MoveFileReplace(Path("c"), Path("b")));
    EXPECT_EQ(Get("b"), "A");
    EXPECT_FALSE(Has("c"));
    EXPECT_FALSE(plat::MoveFile(Path("missing"), Path("x")));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
}

TEST_F(FileTest, DeleteRefusesReadOnlyFilesAndFolders) {
    Put("ro", "x");
    // With the read-only attribute set, DeleteFile refuses with ERROR_ACCESS_DENIED until the
    // attribute is cleared again.
    EXPECT_TRUE(plat::SetFileAttributes(Path("ro"), plat::FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(plat::DeleteFile(Path("ro")));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Has("ro"));
    EXPECT_TRUE(plat::SetFileAttributes(Path("ro"), plat::FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(plat::DeleteFile(Path("ro")));
    EXPECT_FALSE(Has("ro"));
    EXPECT_FALSE(plat::DeleteFile(Path("ro")));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
    std::filesystem::create_directory(Native("d"));
    // A folder cannot be removed through DeleteFile; the failure is also reported as access
    // denied.
    EXPECT_FALSE(plat::DeleteFile(Path("d")));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, Attributes) {
    Put("plain", "x");
    Put(".hidden", "x");
    std::filesystem::create_directory(Native("dir"));
    EXPECT_EQ(plat::GetFileAttributes(Path("plain")), plat::FILE_ATTRIBUTE_NORMAL);
    // A name that starts with a dot reports the hidden attribute.
    EXPECT_EQ(plat::GetFileAttributes(Path(".hidden")), plat::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(plat::GetFileAttributes(Path("dir")), plat::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(plat::GetFileAttributes(Path("dir/")), plat::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(plat::GetFileAttributes(Path("nothing")), plat::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
    // The errors differ by what is missing. A missing file in an existing folder gives
    // FILE_NOT_FOUND, while a missing parent folder gives PATH_NOT_FOUND.
    EXPECT_EQ(plat::GetFileAttributes(Path("none/nothing")), plat::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_PATH_NOT_FOUND);
    ::chmod(Native("plain").c_str(), 0640);
    EXPECT_TRUE(plat::SetFileAttributes(Path("plain"), plat::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(plat::GetFileAttributes(Path("plain")), plat::FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(plat::GetFilePermissions(Path("plain")), 0440u);
    EXPECT_TRUE(plat::SetFileAttributes(Path("plain"), 0));
    EXPECT_EQ(plat::GetFilePermissions(Path("plain")), 0640u);
}

TEST_F(FileTest, FreeSpaceOfAFolderAndOfAPathNotYetThere) {
    uint64_t a = 0, b = 0;
    EXPECT_TRUE(plat::GetDiskFreeSpace(Path(""), &a));
    // A path whose folders do not exist yet still gets a free-space answer.
    EXPECT_TRUE(plat::GetDiskFreeSpace(Path("not/yet/there.txt"), &b));
    EXPECT_GT(a, 0u);
    EXPECT_GT(b, 0u);
}

TEST(FileErrorTest, CausesAndTexts) {
    struct Case {
        uint32_t error;
        FileError::Cause cause;
    };
    const Case cases[] = {
        {plat::ERROR_FILE_NOT_FOUND, FileError::fileNotFound},
        {plat::ERROR_PATH_NOT_FOUND, FileError::badPath},
        {plat::ERROR_ACCESS_DENIED, FileError::accessDenied},
        {plat::ERROR_SHARING_VIOLATION, FileError::sharingViolation},
        {plat::ERROR_DISK_FULL, FileError::diskFull},
        {plat::ERROR_HANDLE_DISK_FULL, FileError::diskFull},
        {plat::ERROR_SEEK, FileError::badSeek},
        {plat::ERROR_GEN_FAILURE, FileError::hardIO},
        {plat::ERROR_TOO_MANY_OPEN_FILES, FileError::tooManyOpenFiles},
        {plat::ERROR_FILE_TOO_LARGE, FileError::genericException},
        {0, FileError::none},
    };
    // Each Windows number maps to one cause. ERROR_FILE_TOO_LARGE has no cause of its own and
    // falls to genericException, and 0 maps to none.
    for (const Case& c : cases) EXPECT_EQ(FileError::CauseOf(c.error), c.cause) << c.error;
    EXPECT_EQ(plat::WinErrorFromErrno(ENOSPC), plat::ERROR_DISK_FULL);

    String text;
    FileError none;
    // A default-constructed FileError holds no error, so it has no message to give.
    EXPECT_FALSE(none.GetErrorMessage(text));
    FileError err(plat::ERROR_FILE_NOT_FOUND, u"/x");
    EXPECT_TRUE(err.GetErrorMessage(text));
    EXPECT_EQ(text, plat::SystemErrorText(plat::ERROR_FILE_NOT_FOUND));
    // A heap record is freed by Delete (the sanitizer sees a leak otherwise);
    // a shared one survives it.
    (new FileError(plat::ERROR_DISK_FULL, u"/y"))->Delete();
    // With auto-delete turned off, Delete leaves the object alone. That is what allows this stack
    // object to be passed through Delete without harm.
    FileError shared;
    shared.SetAutoDelete(false);
    shared.Delete();
    EXPECT_EQ(shared.GetCause(), FileError::none);
}

// ---------------------------------------------------------------------------
// Fault injection

TEST_F(FileTest, LinksResolveToTheirFinalTargetAndNamesAreCounted) {
    Put("real", "x");
    // The links below cover several cases: a relative link, a link inside sub that points back
    // through "..", an absolute link to a missing file, and a two-link cycle.
    ASSERT_EQ(::mkdir(Native("sub").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("real", Native("l1").c_str()), 0);
    ASSERT_EQ(::symlink("../l1", Native("sub/l2").c_str()), 0);
    ASSERT_EQ(::symlink(Native("missing").c_str(), Native("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loopB", Native("loopA").c_str()), 0);
    ASSERT_EQ(::symlink("loopA", Native("loopB").c_str()), 0);
    struct Case {
        const char* name;
        const char* resolved;  // null: refused
    } cases[] = {
        {"real", "real"},         {"l1", "real"},           {"sub/l2", "real"},
        {"dangling", "missing"},  {"none", "none"},         {"loopA", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String resolved;
        // Each link is followed to its last target. A name that does not exist resolves to itself,
        // and a dangling link resolves to its missing target. The cycle is refused with
        // ERROR_CANT_RESOLVE_FILENAME.
        const bool ok = plat::ResolveFileLinks(Path(c.name), &resolved);
        if (c.resolved == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(plat::GetLastError(), plat::ERROR_CANT_RESOLVE_FILENAME);
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(resolved, Path(c.resolved));
        }
    }
    EXPECT_EQ(plat::GetFileLinkCount(Path("real")), 1u);
    ASSERT_EQ(::link(Native("real").c_str(), Native("second").c_str()), 0);
    // After the hard link "second" is added, real has two names. Asking through the symbolic link
    // l1 gives the same count, and a missing file gives 0.
    EXPECT_EQ(plat::GetFileLinkCount(Path("real")), 2u);
    EXPECT_EQ(plat::GetFileLinkCount(Path("l1")), 2u);
    EXPECT_EQ(plat::GetFileLinkCount(Path("none")), 0u);
    // The fault-injecting service can refuse the look-up.
    plat::FaultInjectingFileSystem faults;
    // The fault-injecting service is installed through scope, so the plat calls that follow in
    // this test go through it.
    plat::ScopedFileSystem scope(&faults);
    // An index of 0 makes the first ResolveLinks call fail.
    faults.FailNth(Op::ResolveLinks, 0, plat::ERROR_ACCESS_DENIED);
    String resolved;
    EXPECT_FALSE(plat::ResolveFileLinks(Path("l1"), &resolved));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, InjectedOpenFailureReachesTheCaller) {
    plat::FaultInjectingFileSystem faults;
    plat::ScopedFileSystem scope(&faults);
    // An index of 1 makes only the second Open fail. The first and third opens succeed, so three
    // calls are counted and one failure.
    faults.FailNth(Op::Open, 1, plat::ERROR_ACCESS_DENIED);
    File a, b, c;
    EXPECT_TRUE(a.Open(Path("1"), File::modeCreate | File::modeWrite));
    FileError err;
    EXPECT_FALSE(b.Open(Path("2"), File::modeCreate | File::modeWrite, &err));
    EXPECT_EQ(err.GetOsError(), plat::ERROR_ACCESS_DENIED);
    // The injected failure happens before the file is created, so "2" is not on disk.
    EXPECT_FALSE(Has("2"));
    EXPECT_TRUE(c.Open(Path("3"), File::modeCreate | File::modeWrite));  // once only
    EXPECT_EQ(faults.Calls(Op::Open), 3);
    EXPECT_EQ(faults.Failures(), 1);
}

TEST_F(FileTest, InjectedFaultsMatchByPath) {
    plat::FaultInjectingFileSystem faults;
    plat::ScopedFileSystem scope(&faults);
    // This fault is tied to the path "bad". Writes to the good file pass, while each write to bad
    // throws ERROR_WRITE_FAULT.
    faults.AddFault({Op::Write, plat::ERROR_WRITE_FAULT, 0, -1, u"bad"});
    File good, bad;
    ASSERT_TRUE(good.Open(Path("good"), File::modeCreate | File::modeWrite));
    ASSERT_TRUE(bad.Open(Path("bad"), File::modeCreate | File::modeWrite));
    good.Write("ok", 2);
    EXPECT_EQ(ErrorOf([&] { bad.Write("no", 2); }), plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(ErrorOf([&] { bad.Write("no", 2); }), plat::ERROR_WRITE_FAULT);  // every time
    good.Close();
    EXPECT_EQ(Get("good"), "ok");
}

TEST_F(FileTest, DiskFullAfterNBytesWritesWhatFits) {
    plat::FaultInjectingFileSystem faults;
    plat::ScopedFileSystem scope(&faults);
    // Only 6 bytes of space are allowed. The first 4 bytes fit, so just 2 of the next 6 can be
    // written before the write throws disk-full.
    faults.SetDiskSpace(6);
    File f;
    ASSERT_TRUE(f.Open(Path("full"), File::modeCreate | File::modeWrite));
    f.Write("abcd", 4);
    try {
        f.Write("efghij", 6);
        FAIL() << "no exception";
    } catch (FileError* e) {
        EXPECT_EQ(e->GetCause(), FileError::diskFull);
        EXPECT_EQ(e->GetOsError(), plat::ERROR_DISK_FULL);
        e->Delete();
    }
    // The bytes that fitted reached the file and the position moved by them.
    EXPECT_EQ(f.GetPosition(), 6u);
    uint64_t free = 99;
    EXPECT_TRUE(plat::GetDiskFreeSpace(Path("full"), &free));
    EXPECT_EQ(free, 0u);
    f.Close();
    EXPECT_EQ(Get("full"), "abcdef");
}

TEST_F(FileTest, PartialWriteFaultPassesSomeBytesOn) {
    plat::FaultInjectingFileSystem faults;
    plat::ScopedFileSystem scope(&faults);
    // The last field, 3, lets 3 of the 6 bytes through before the write fails with
    // ERROR_DISK_FULL. That leaves the position at 3 and "123" in the file.
    plat::FaultInjectingFileSystem::Fault fault{Op::Write, plat::ERROR_DISK_FULL, 0, 1, {}, 3};
    faults.AddFault(fault);
    File f;
    ASSERT_TRUE(f.Open(Path("p"), File::modeCreate | File::modeWrite));
    EXPECT_EQ(ErrorOf([&] { f.Write("123456", 6); }), plat::ERROR_DISK_FULL);
    EXPECT_EQ(f.GetPosition(), 3u);
    f.Close();
    EXPECT_EQ(Get("p"), "123");
}

TEST_F(FileTest, InjectedFlushRenameAndCloseFailures) {
    plat::FaultInjectingFileSystem faults;
    plat::ScopedFileSystem scope(&faults);
    Put("a", "A");
    // Each of these faults hits only the first call of its kind. That is why the second
    // MoveFileReplace below succeeds.
    faults.FailNth(Op::Flush, 0, plat::ERROR_WRITE_FAULT);
    faults.FailNth(Op::Rename, 0, plat::ERROR_ACCESS_DENIED);
    faults.FailNth(Op::Close, 0, plat::ERROR_GEN_FAILURE);
    File f;
    ASSERT_TRUE(f.Open(Path("a"), File::modeWrite | File::modeCreate | File::modeNoTruncate));
    EXPECT_EQ(ErrorOf([&] { f.Flush(); }), plat::ERROR_WRITE_FAULT);
    // A failing close still closes the file and releases its share.
    EXPECT_EQ(ErrorOf([&] { f.Close(); }), plat::ERROR_GEN_FAILURE);
    // Reopening for read succeeds after the failed close, which shows that the share was really
    // released.
    EXPECT_FALSE(f.IsOpen());
    File g;
    EXPECT_TRUE(g.Open(Path("a"), File::modeRead));
    g.Close();
    EXPECT_FALSE(plat::MoveFileReplace(Path("a"), Path("b")));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get("a"), "A");
    EXPECT_TRUE(plat::MoveFileReplace(Path("a"), Path("b")));
    EXPECT_EQ(Get("b"), "A");
}

}  // namespace
