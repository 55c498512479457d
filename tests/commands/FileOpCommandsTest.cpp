// File operation commands (220 copy, 221 rename, 222 delete, 223 attributes
// and times) on real files in a temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "commands/FileCommands.h"
#include "foundation/FatalError.h"
#include "platform/File.h"
#include "tests/TempDir.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Dec;
using cmdtest::Int;
using cmdtest::IntSeq;
using cmdtest::Seq;
using cmdtest::Str;

class FileOpCommandsTest : public cmdtest::DispatcherTest {
protected:
    // Every test reads and writes files in `temp`, so a folder that could not be made stops the
    // test before any command runs.
    void SetUp() override { ASSERT_TRUE(temp.Made()); }
    // The commands take paths as UTF-16 STR objects, so U turns a name inside the temporary folder
    // into its full path in that form; for example, U("a.txt") is the path of a.txt in `temp`.
    std::u16string U(const std::string& name) const { return temp.Path(name).ToStd(); }

    // Sets a file's last access and last write time (seconds since 1970).
    void SetTimes(const std::string& name, std::time_t access, std::time_t write) {
        // Zero-initialised so tv_nsec is 0 and both times are whole seconds, which is what
        // WriteTime and AccessTime compare. Index 0 is the access time and index 1 the
        // modification time, as utimensat expects, and flags 0 make it follow a symbolic link.
        struct timespec t[2] = {};
        t[0].tv_sec = access;
        t[1].tv_sec = write;
        ASSERT_EQ(::utimensat(AT_FDCWD, temp.Native(name).c_str(), t, 0), 0);
    }
    std::time_t WriteTime(const std::string& name) {
        // Only the seconds are returned, so checks against the whole-second values given to
        // SetTimes stay exact.
        struct stat st {};
        EXPECT_EQ(::stat(temp.Native(name).c_str(), &st), 0);
        return st.st_mtim.tv_sec;
    }
    std::time_t AccessTime(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(temp.Native(name).c_str(), &st), 0);
        return st.st_atim.tv_sec;
    }
    // Mode 0444 removes write permission for owner, group and others.
    void MakeReadOnly(const std::string& name) {
        ASSERT_EQ(::chmod(temp.Native(name).c_str(), 0444), 0);
    }
    // Reads through the platform layer rather than stat, so the check sees the attribute bits the
    // commands themselves work with.
    bool IsReadOnly(const std::string& name) {
        return (plat::GetFileAttributes(temp.Path(name)) & plat::FILE_ATTRIBUTE_READONLY) != 0;
    }

    // Runs 220 and answers the message.
    std::u16string Copy(const std::string& from, const std::u16string& to, int32_t options) {
        // Operand order is source, target, then options on top. Command 220 consumes all three and
        // leaves one STR message, which is empty on success, so Depth 1 proves nothing else was
        // left.
        Push(Str(U(from)), Str(to), Int(options));
        EXPECT_EQ(Run(220), mivRC::SUCCESS);
        EXPECT_EQ(Depth(), 1);
        return PopStr();
    }

    // Reads the times with 223 (mode 3 or 5) and leaves the SEQ popped.
    mivObject ReadTimes(const std::string& name, int32_t mode) {
        // The mode goes on top. Command 223 leaves the SEQ of times under its message, so the
        // message is popped first and must be empty here.
        Push(Str(U(name)), Int(mode));
        EXPECT_EQ(Run(223), mivRC::SUCCESS);
        EXPECT_EQ(PopStr(), u"");
        return PopTyped(mivType::SEQ);
    }

    xmivtest::TempDir temp;
};

// With options 0 the copy overwrites b.txt, leaves the source as it was and, on success, leaves
// mivLastFileErrorText empty.
TEST_F(FileOpCommandsTest, CopyReplacesTheTarget) {
    temp.Put("a.txt", "source");
    temp.Put("b.txt", "old");
    EXPECT_EQ(Copy("a.txt", U("b.txt"), 0), u"");
    EXPECT_EQ(temp.Get("b.txt"), "source");
    EXPECT_EQ(temp.Get("a.txt"), "source");
    EXPECT_EQ(mivLastFileErrorText, u"");
}

// With option 1 the old target is kept under the name with "~backup" put before the extension, so
// b.txt gives b~backup.txt. The second copy replaces that backup with what b.txt held then,
// "first".
TEST_F(FileOpCommandsTest, CopyWithBackupKeepsTheOldTarget) {
    temp.Put("a.txt", "first");
    temp.Put("b.txt", "original");
    EXPECT_EQ(Copy("a.txt", U("b.txt"), 1), u"");
    EXPECT_EQ(temp.Get("b~backup.txt"), "original");
    EXPECT_EQ(temp.Get("b.txt"), "first");
    temp.Put("a.txt", "second");
    EXPECT_EQ(Copy("a.txt", U("b.txt"), 1), u"");  // the older backup goes first
    EXPECT_EQ(temp.Get("b~backup.txt"), "first");
    EXPECT_EQ(temp.Get("b.txt"), "second");
}

TEST_F(FileOpCommandsTest, CopyOntoALinkWritesWhereTheLinkLeads) {
    auto isLink = [&](const std::string& name) {
        struct stat st {};
        return ::lstat(temp.Native(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    auto inode = [&](const std::string& name) {
        struct stat st {};
        return ::stat(temp.Native(name).c_str(), &st) == 0 ? st.st_ino : 0;
    };
    temp.Put("a.txt", "source");
    temp.Put("real.txt", "old");
    // The link text is relative, so link.txt resolves to real.txt in the same folder.
    ASSERT_EQ(::symlink("real.txt", temp.Native("link.txt").c_str()), 0);
    temp.Put("one.txt", "old");
    // A hard link makes one.txt and two.txt two names for one inode, which is recorded in
    // `shared`.
    ASSERT_EQ(::link(temp.Native("one.txt").c_str(), temp.Native("two.txt").c_str()), 0);
    const auto shared = inode("one.txt");
    // The first pass copies without a backup and the second with one. Each pass writes different
    // text, so each pass's write can be told apart.
    for (int32_t options : {0, 1}) {
        SCOPED_TRACE(options);
        temp.Put("a.txt", options ? "second" : "first");
        EXPECT_EQ(Copy("a.txt", U("link.txt"), options), u"");
        // The name stays a symbolic link, so the copy wrote through it instead of putting a
        // regular file in its place.
        EXPECT_TRUE(isLink("link.txt"));
        EXPECT_EQ(temp.Get("real.txt"), options ? "second" : "first");
        EXPECT_EQ(Copy("a.txt", U("two.txt"), options), u"");
        EXPECT_EQ(temp.Get("one.txt"), options ? "second" : "first");
        // The inode is unchanged, so the data went into the existing file shared by both names,
        // and one.txt sees it.
        EXPECT_EQ(inode("two.txt"), shared);
    }
    // The backups hold what the names showed before.
    EXPECT_EQ(temp.Get("link~backup.txt"), "first");
    // The backups are made only on pass 1, so they hold "first". The link's backup is a regular
    // file, not another link.
    EXPECT_FALSE(isLink("link~backup.txt"));
    EXPECT_EQ(temp.Get("two~backup.txt"), "first");
    // The backup of two.txt is a separate inode, so it is not a further name for the data shared
    // with one.txt.
    EXPECT_NE(inode("two~backup.txt"), shared);
}

// Both a missing source and a folder as source fail. The message contains the source path and is
// also stored in mivLastFileErrorText, and the target keeps its content.
TEST_F(FileOpCommandsTest, CopyFromAMissingSourceOrAFolderNamesTheSource) {
    temp.Put("t.txt", "untouched");
    std::filesystem::create_directory(temp.Native("dir"));
    for (const char* source : {"missing.txt", "dir"}) {
        SCOPED_TRACE(source);
        const std::u16string message = Copy(source, U("t.txt"), 1);
        EXPECT_NE(message.find(U(source)), std::u16string::npos);
        EXPECT_EQ(plat::String(message), mivLastFileErrorText);
        EXPECT_EQ(temp.Get("t.txt"), "untouched");
    }
    // Option 1 was given both times, yet no backup exists, because the copy fails before the
    // target is touched.
    EXPECT_FALSE(temp.Has("t~backup.txt"));
}

// Trailing dots and spaces are cut from the target name, so "x.txt. " gives x.txt. Missing folders
// on the way, here new/deeper, are created.
TEST_F(FileOpCommandsTest, CopyTrimsTheTargetAndCreatesItsFolders) {
    temp.Put("a.txt", "x");
    EXPECT_EQ(Copy("a.txt", U("x.txt. "), 0), u"");
    EXPECT_EQ(temp.Get("x.txt"), "x");
    EXPECT_EQ(Copy("a.txt", U("new/deeper/y.txt"), 0), u"");
    EXPECT_EQ(temp.Get("new/deeper/y.txt"), "x");
}

TEST_F(FileOpCommandsTest, CopyWithTimesOntoAReadOnlyTarget) {
    temp.Put("src.txt", "data");
    temp.Put("dst.txt", "old");
    SetTimes("src.txt", 1000000000, 1100000000);
    MakeReadOnly("dst.txt");
    // Option 2 carries the source's times over to the target, which is made read-only beforehand.
    EXPECT_EQ(Copy("src.txt", U("dst.txt"), 2), u"");
    // The times first: reading the target below may move its access time.
    EXPECT_EQ(WriteTime("dst.txt"), 1100000000);
    // The copy's own read of the source may have moved its access time, so the target is compared
    // with the source's access time as it is now, not with the value set above.
    EXPECT_EQ(AccessTime("dst.txt"), AccessTime("src.txt"));  // the copy read the source
    EXPECT_EQ(temp.Get("dst.txt"), "data");
    // The read-only target is overwritten and is still read-only afterwards.
    EXPECT_TRUE(IsReadOnly("dst.txt"));
}

TEST_F(FileOpCommandsTest, CopyArgumentErrors) {
    Push(Int(1), Int(2));
    // Options are popped first, so INT 2 is taken as the options and INT 1 as the target. The
    // target fails the type check and both operands are gone.
    EXPECT_EQ(Run(220), mivRC::BAD_OBJ_TYPE);  // options taken, target is an INT
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Run(220), mivRC::EMPTY_STACK);
    Push(Str(u"only target"));
    // A lone STR is not enough operands for command 220.
    EXPECT_EQ(Run(220), mivRC::EMPTY_STACK);
}

TEST_F(FileOpCommandsTest, RenameStaysInTheSourceFolder) {
    std::filesystem::create_directory(temp.Native("d"));
    temp.Put("d/a.txt", "A");
    // The new name is pushed first and the source on top. Only the last part of the new name
    // counts, split at both / and \, so b.txt ends up beside the source in d.
    Push(Str(u"/elsewhere\\e\\b.txt"), Str(U("d/a.txt")));
    ASSERT_EQ(Run(221), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");
    EXPECT_EQ(temp.Get("d/b.txt"), "A");
    EXPECT_FALSE(temp.Has("d/a.txt"));
}

// Command 221 itself answers SUCCESS in every case; a failure shows only as a non-empty message.
TEST_F(FileOpCommandsTest, RenameCases) {
    struct Case {
        const char* name;
        std::string source;
        std::u16string newName;
        bool fails;
    };
    std::filesystem::create_directory(temp.Native("folder"));
    temp.Put("taken.txt", "t");
    temp.Put("mine.txt", "m");
    const Case cases[] = {
        {"missing source", "nothing.txt", u"x.txt", true},
        {"folder", "folder", u"renamed", false},
        {"target exists", "mine.txt", u"taken.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Push(Str(c.newName), Str(U(c.source)));
        ASSERT_EQ(Run(221), mivRC::SUCCESS);
        // The message is empty exactly when the case should succeed.
        EXPECT_EQ(PopStr().empty(), !c.fails);
        EXPECT_EQ(Depth(), 0);
    }
    EXPECT_TRUE(temp.Has("renamed"));
    // A rename onto an existing name fails without overwriting taken.txt and keeps mine.txt.
    EXPECT_EQ(temp.Get("taken.txt"), "t");
    EXPECT_EQ(temp.Get("mine.txt"), "m");
}

// Command 222 takes a path, with an optional options INT pushed on top of it.
TEST_F(FileOpCommandsTest, DeleteCases) {
    std::filesystem::create_directory(temp.Native("empty"));
    std::filesystem::create_directory(temp.Native("full"));
    temp.Put("full/f.txt", "f");
    temp.Put("file.txt", "x");
    temp.Put("later.txt", "x");
    struct Case {
        std::string name;
        int32_t options;  // -1: none given
        bool fails;
        bool remains;
    };
    // A missing name counts as success. A non-empty folder fails and stays, an empty folder is
    // removed with options 0, and a file is removed with or without options.
    const Case cases[] = {
        {"nothing-here", -1, false, false},
        {"file.txt", -1, false, false},
        {"empty", 0, false, false},
        {"full", -1, true, true},
        {"later.txt", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Push(Str(U(c.name)));
        if (c.options >= 0) Push(Int(c.options));
        ASSERT_EQ(Run(222), mivRC::SUCCESS);
        const std::u16string message = PopStr();
        EXPECT_EQ(message.empty(), !c.fails);
        if (c.fails) {
            // A failure message names the path it concerns.
            EXPECT_NE(message.find(U(c.name)), std::u16string::npos);
        }
        EXPECT_EQ(temp.Has(c.name), c.remains);
    }
}

// Deleting a symbolic link removes the link itself, whatever it leads to
// (even nothing), and leaves what it leads to in place.
TEST_F(FileOpCommandsTest, DeleteRemovesALinkItself) {
    temp.Put("target.txt", "t");
    temp.Put("locked.txt", "l");
    MakeReadOnly("locked.txt");
    std::filesystem::create_directory(temp.Native("folder"));
    temp.Put("folder/inside.txt", "i");
    struct Case {
        std::string link;
        std::string leadsTo;  // empty: nothing there
    };
    const Case cases[] = {
        {"to-file", "target.txt"},
        {"to-read-only-file", "locked.txt"},
        {"to-folder", "folder"},
        {"to-nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // "gone" is never created, so that case makes a dangling link.
        const std::string to = c.leadsTo.empty() ? temp.Native("gone") : temp.Native(c.leadsTo);
        ASSERT_EQ(::symlink(to.c_str(), temp.Native(c.link).c_str()), 0);
        Push(Str(U(c.link)));
        ASSERT_EQ(Run(222), mivRC::SUCCESS);
        EXPECT_EQ(PopStr(), u"");
        EXPECT_EQ(Depth(), 0);
        struct stat st {};
        // lstat looks at the link itself, so a failure here means the link was removed, not just
        // made to lead nowhere.
        EXPECT_NE(::lstat(temp.Native(c.link).c_str(), &st), 0);
        if (!c.leadsTo.empty()) {
            EXPECT_TRUE(temp.Has(c.leadsTo));
        }
    }
    EXPECT_EQ(temp.Get("target.txt"), "t");
    EXPECT_EQ(temp.Get("folder/inside.txt"), "i");
}

TEST_F(FileOpCommandsTest, AttributesReadAndSet) {
    temp.Put("f.txt", "x");
    // In command 223, mode 1 reads the attributes. A missing file gives -1 under a non-empty
    // message.
    Push(Str(U("missing")), Int(1));
    ASSERT_EQ(Run(223), mivRC::SUCCESS);
    EXPECT_NE(PopStr(), u"");
    EXPECT_EQ(PopInt(), -1);

    // Mode 2 sets the attributes from the INT pushed below the path.
    Push(Int(plat::FILE_ATTRIBUTE_READONLY), Str(U("f.txt")), Int(2));
    ASSERT_EQ(Run(223), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");
    EXPECT_TRUE(IsReadOnly("f.txt"));

    Push(Str(U("f.txt")), Int(1));
    ASSERT_EQ(Run(223), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");
    // Masked, because the file may carry other attribute bits as well.
    EXPECT_EQ(PopInt() & plat::FILE_ATTRIBUTE_READONLY, static_cast<int32_t>(plat::FILE_ATTRIBUTE_READONLY));

    // Setting FILE_ATTRIBUTE_NORMAL clears the read-only bit that was set before.
    Push(Int(plat::FILE_ATTRIBUTE_NORMAL), Str(U("f.txt")), Int(2));
    ASSERT_EQ(Run(223), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");
    EXPECT_FALSE(IsReadOnly("f.txt"));
}

TEST_F(FileOpCommandsTest, TimesReadInUtc) {
    temp.Put("t.txt", "x");
    // Access time 86400 + 3661 s is one day plus 1:01:01, so 1970-01-02 01:01:01. Write time
    // 951782400 is 2000-02-29 00:00, and 45296 = 12*3600 + 34*60 + 56 makes it 12:34:56.
    SetTimes("t.txt", 86400 + 3661, 951782400 + 45296);  // 2000-02-29 12:34:56 UTC
    mivObject times = ReadTimes("t.txt", 3);
    // Mode 3 gives three sequences; element 1 is the access time and element 2 the write time,
    // each as [year, month, day, hour, minute, second] in UTC.
    ASSERT_EQ(times.GetSequence()->GetCount(), 3);
    auto fields = [&](int i) {
        std::vector<int32_t> v;
        const mivSequence& s = *times.GetSequence()->At(i)->GetSequence();
        for (int32_t k = 0; k < s.GetCount(); ++k) v.push_back(s.At(k)->GetInt());
        return v;
    };
    EXPECT_EQ(fields(1), (std::vector<int32_t>{1970, 1, 2, 1, 1, 1}));
    EXPECT_EQ(fields(2), (std::vector<int32_t>{2000, 2, 29, 12, 34, 56}));
}

TEST_F(FileOpCommandsTest, TimesRoundTripUnchanged) {
    temp.Put("t.txt", "x");
    SetTimes("t.txt", 1200000000, 1300000000);
    // Each read mode is paired with the write mode one above it (3 with 4, 5 with 6). SetTimes(5,
    // 6) in between proves the write really restored the values.
    for (int32_t readMode : {3, 5}) {
        SCOPED_TRACE(readMode);
        mivObject times = ReadTimes("t.txt", readMode);
        SetTimes("t.txt", 5, 6);
        // The times are pushed lowest, then the path, then the mode.
        Push(times, Str(U("t.txt")), Int(readMode + 1));
        ASSERT_EQ(Run(223), mivRC::SUCCESS);
        EXPECT_EQ(PopStr(), u"");
        EXPECT_EQ(Depth(), 0);
        EXPECT_EQ(AccessTime("t.txt"), 1200000000);
        EXPECT_EQ(WriteTime("t.txt"), 1300000000);
    }
}

// A time the file system cannot hold (ext4 holds 1901 to 2446) is not set
// and the message says so; one it holds is set with an empty message.
TEST_F(FileOpCommandsTest, ATimeTheFileSystemCannotHoldIsAFailure) {
    temp.Put("t.txt", "x");
    struct Case {
        int32_t year;
        std::time_t seconds;  // 1 January of the year, 00:00:00 UTC
    };
    const Case cases[] = {
        {2400, 13569465600},
        {2500, 16725225600},
        {1700, -8520336000},
        {30000, 884541340800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // The known times are restored before each case, so a time that was not set shows as a
        // mismatch.
        SetTimes("t.txt", 1200000000, 1300000000);
        const auto when = [&] { return IntSeq({c.year, 1, 1, 0, 0, 0}); };
        // Mode 4 is given the same date for all three times.
        Push(Seq(when(), when(), when()), Str(U("t.txt")), Int(4));
        ASSERT_EQ(Run(223), mivRC::SUCCESS);
        const std::u16string message = PopStr();
        EXPECT_EQ(Depth(), 0);
        // Either outcome is accepted for each year, but the message must be empty exactly when
        // both times were stored as given.
        const bool held = AccessTime("t.txt") == c.seconds && WriteTime("t.txt") == c.seconds;
        EXPECT_EQ(message.empty(), held) << "access " << AccessTime("t.txt") << ", write "
                                         << WriteTime("t.txt");
        if (!held) {
            EXPECT_NE(message.find(U("t.txt")), std::u16string::npos);
        }
    }
}

TEST_F(FileOpCommandsTest, TimesOfAMissingFileGiveAnEmptySequence) {
    // Reading times (mode 5) of a missing file leaves an empty SEQ under a non-empty message.
    Push(Str(U("missing")), Int(5));
    ASSERT_EQ(Run(223), mivRC::SUCCESS);
    EXPECT_NE(PopStr(), u"");
    mivObject times = PopTyped(mivType::SEQ);
    EXPECT_EQ(times.GetSequence()->GetCount(), 0);
}

// Mode 4 answers FEW_SEQ_ELMS for fewer than three sequences or fewer than six fields, and
// BAD_OBJ_TYPE for an element of the wrong type. In every case all operands are popped.
TEST_F(FileOpCommandsTest, BadTimeSequences) {
    temp.Put("t.txt", "x");
    const auto when = [] { return IntSeq({2020, 1, 2, 3, 4, 5}); };
    struct Case {
        const char* name;
        mivObject times;
        mivResult rc;
    };
    Case cases[] = {
        {"two sequences", Seq(when(), when()), mivRC::FEW_SEQ_ELMS},
        {"an INT in place of a sequence", Seq(when(), Int(1), when()), mivRC::BAD_OBJ_TYPE},
        {"five fields", Seq(when(), when(), IntSeq({2020, 1, 2, 3, 4})), mivRC::FEW_SEQ_ELMS},
        {"a DEC field",
         Seq(when(), when(), Seq(Int(2020), Int(1), Int(2), Int(3), Dec(4.0), Int(5))),
         mivRC::BAD_OBJ_TYPE},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Push(c.times, Str(U("t.txt")), Int(4));
        EXPECT_EQ(Run(223), c.rc);
        EXPECT_EQ(Depth(), 0);
    }
}

TEST_F(FileOpCommandsTest, ATimeTheSystemRefusesIsFatal51) {
    temp.Put("t.txt", "x");
    // Month 13, 29 February of a non-leap year and hour 24 are not answered with a result code:
    // command 223 throws a qelFatalError.
    for (const std::vector<int32_t>& bad : {std::vector<int32_t>{2020, 13, 1, 0, 0, 0},
                                            std::vector<int32_t>{2021, 2, 29, 0, 0, 0},
                                            std::vector<int32_t>{2020, 1, 1, 24, 0, 0}}) {
        Push(Seq(IntSeq(bad), IntSeq(bad), IntSeq(bad)), Str(U("t.txt")), Int(4));
        int32_t code = 0;
        try {
            // If nothing is thrown, `code` stays 0 and the check below fails.
            Run(223);
        } catch (qelFatalError* err) {
            code = err->code;
            // The caught error is released through its own Delete.
            err->Delete();
        }
        EXPECT_EQ(code, qelErrPlatformCall);
    }
}

TEST_F(FileOpCommandsTest, OtherModesPushOnlyTheMessage) {
    // Mode 7 neither reads nor writes; only an empty message is pushed, and the path, which does
    // not exist, is not looked at.
    Push(Str(U("whatever")), Int(7));
    ASSERT_EQ(Run(223), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");
    EXPECT_EQ(Depth(), 0);
}

}  // namespace
