// The directory lister: scans of a folder tree made for each test, with
// patterns and flags, error records, times and attributes, and the record
// operations of the array.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "foundation/DirectoryLister.h"
#include "foundation/PtrList.h"
#include "platform/Errors.h"
#include "platform/File.h"

namespace {

// Converts UTF-16 text to UTF-8 through plat::String, so that gtest can compare records as
// std::string and print them when a check fails.
std::string U8(const char16_t* text) { return plat::String(text).ToUtf8(); }

// One line per record: level, the name behind the base, error.
std::vector<std::string> Listing(qelDirLister& lister, int32_t from = 0) {
    // Records before index from are skipped, so records placed in front of a scan can be left out
    // of the listing.
    std::vector<std::string> out;
    for (int32_t i = from; i < lister.GetCount(); ++i) {
        const qelFileRecord* r = lister.RecordAt(i);
        // OwnName is the part of the full name past the record's base, so a top-level file shows
        // as just its name and a folder keeps its trailing slash.
        std::string line = std::to_string(r->level) + " " + U8(r->OwnName());
        if (r->error != 0) line += " error " + std::to_string(r->error);
        out.push_back(line);
    }
    return out;
}

using Lines = std::vector<std::string>;

// Removes a chain of single folders below parent (deeper than a path may
// reach), working relative to each folder.
void RemoveChain(int parent, const std::string& name) {
    // Works relative to descriptors because the full path of the deepest folder is longer than a
    // path call may take; the recursion goes into the same-named child first, so the deepest
    // folder is removed first.
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        RemoveChain(fd, name);
        close(fd);
    }
    // Runs after the children are gone, because AT_REMOVEDIR only removes an empty folder; at the
    // bottom openat fails, the recursion stops, and the last folder is removed.
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Each test gets a fresh tree: three files at the top, sub holding d.txt, and sub/deeper holding
// e.txt; B.Txt is empty and capitalised to test case handling in sorting and patterns.
class DirectoryListerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Made());
        dir.Put("a.txt", "12345");
        dir.Put("B.Txt", "");
        dir.Put("c.dat", "xy");
        MakeFolder("sub");
        dir.Put("sub/d.txt", "d");
        MakeFolder("sub/deeper");
        dir.Put("sub/deeper/e.txt", "e");
        // The temporary folder with one trailing slash, which every full record name must begin
        // with however the scan path was written.
        base = dir.Dir() + "/";
    }
    void MakeFolder(const std::string& name) {
        // Asserting here stops SetUp when a folder cannot be made, so no test runs against a
        // partial tree.
        ASSERT_EQ(mkdir(dir.Native(name).c_str(), 0755), 0);
    }
    // Scans the temporary folder and answers the listing sorted by name
    // (the order of the folder's entries is the file system's).
    Lines ScanSorted(const char16_t* const* patterns, uint16_t flags, int32_t* result = nullptr) {
        qelDirLister lister;
        const int32_t r = lister.Scan(dir.Root(), patterns, flags);
        if (result != nullptr) *result = r;
        // The prefix is checked before sorting, because the displayed lines below no longer
        // contain it.
        for (int32_t i = 0; i < lister.GetCount(); ++i)
            EXPECT_EQ(U8(lister.RecordAt(i)->name).substr(0, base.size()), base);
        // Full names sort folders before their contents.
        lister.Sort();
        // Stripping base makes the expected lines independent of where the temporary folder lives.
        std::vector<std::string> out;
        for (int32_t i = 0; i < lister.GetCount(); ++i) {
            const qelFileRecord* rec = lister.RecordAt(i);
            out.push_back(std::to_string(rec->level) + " " +
                          U8(rec->name).substr(base.size()));
        }
        return out;
    }

    xmivtest::TempDir dir;
    std::string base;
};

// After the ordinal sort the uppercase B (0x42) comes before a (0x61), which gives the order
// B.Txt, a.txt, c.dat, sub/.
TEST_F(DirectoryListerTest, ListsTheEntriesOfAFolder) {
    qelDirLister lister;
    ASSERT_EQ(lister.Scan(dir.Root(), nullptr, 0), 0);
    ASSERT_EQ(lister.GetCount(), 4);
    lister.Sort();
    EXPECT_EQ(Listing(lister), (Lines{"1 B.Txt", "1 a.txt", "1 c.dat", "1 sub/"}));
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    for (int32_t i = 0; i < lister.GetCount(); ++i) {
        const qelFileRecord* r = lister.RecordAt(i);
        EXPECT_EQ(r->baseLength, static_cast<int32_t>(base.size()));
        EXPECT_EQ(U8(r->name).substr(0, base.size()), base);
        EXPECT_EQ(r->error, 0);
        EXPECT_EQ(r->systemError, 0u);
        for (const qelFileRecord::DateTime* t : {&r->created, &r->accessed, &r->written}) {
            EXPECT_EQ(t->status, 0);
            // Made a moment ago: today, as an automation date.
            EXPECT_GT(t->date, 40000.0);
            // All three stamps of a record must lie within one day of its write time.
            EXPECT_LT(std::fabs(t->date - r->written.date), 1.0);
        }
    }
    // Index 1 after sorting is a.txt, whose content "12345" gives the size of 5 checked below.
    const qelFileRecord* a = lister.RecordAt(1);
    EXPECT_EQ(a->sizeLow, 5u);
    EXPECT_EQ(a->sizeHigh, 0u);
    EXPECT_EQ(a->attributes, plat::FILE_ATTRIBUTE_NORMAL);
    // Index 3 is the folder sub/, which carries the directory attribute and a size of zero.
    const qelFileRecord* sub = lister.RecordAt(3);
    EXPECT_EQ(sub->attributes, plat::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(sub->GetSize(), 0u);
}

TEST_F(DirectoryListerTest, PathsWithAndWithoutTheFinalSeparatorGiveAbsoluteNames) {
    // Missing, doubled and backslash separators, and "..", must all normalise to the same prefix
    // with a single slash.
    for (const std::string& path : {dir.Dir(), dir.Dir() + "/", dir.Dir() + "//",
                                    dir.Dir() + "/sub/..", dir.Dir() + "\\."}) {
        qelDirLister lister;
        ASSERT_EQ(lister.Scan(plat::String::FromUtf8(path), nullptr, 0), 0) << path;
        ASSERT_EQ(lister.GetCount(), 4) << path;
        for (int32_t i = 0; i < lister.GetCount(); ++i)
            EXPECT_EQ(U8(lister.RecordAt(i)->name).substr(0, base.size()), base) << path;
    }
}

TEST_F(DirectoryListerTest, NoPathMeansTheCurrentFolder) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The slash is added unless the current folder is the root, where adding it would give "//".
    const std::string current = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
    for (const char16_t* path : {static_cast<const char16_t*>(nullptr), u"", u"."}) {
        qelDirLister lister;
        ASSERT_EQ(lister.Scan(path, nullptr, 0), 0);
        for (int32_t i = 0; i < lister.GetCount(); ++i)
            EXPECT_EQ(U8(lister.RecordAt(i)->name).substr(0, current.size()), current);
    }
}

TEST_F(DirectoryListerTest, ARelativePathEndingWithASeparatorStaysRelative) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string relative;
    // One "../" for each slash that is not at the end climbs to the root: for "/home/u" that is
    // "../../", and the temporary path without its leading slash follows.
    for (const char* p = cwd; *p; ++p)
        if (*p == '/' && p[1] != 0) relative += "../";
    relative += dir.Dir().substr(1);

    qelDirLister kept;
    // With a trailing separator, names keep the relative form that was passed; the 5 counted below
    // is the length of "/sub/".
    ASSERT_EQ(kept.Scan(plat::String::FromUtf8(relative + "/sub/"), nullptr, 0), 0);
    ASSERT_EQ(kept.GetCount(), 2);
    for (int32_t i = 0; i < kept.GetCount(); ++i)
        EXPECT_EQ(U8(kept.RecordAt(i)->name).substr(0, relative.size() + 5), relative + "/sub/");

    qelDirLister absolute;
    // Without the trailing separator the same folder is listed under absolute names.
    ASSERT_EQ(absolute.Scan(plat::String::FromUtf8(relative + "/sub"), nullptr, 0), 0);
    ASSERT_EQ(absolute.GetCount(), 2);
    for (int32_t i = 0; i < absolute.GetCount(); ++i)
        EXPECT_EQ(U8(absolute.RecordAt(i)->name).substr(0, base.size() + 4), base + "sub/");
}

// Patterns match without case, and folders pass them unless kFilterFolders is set; kFilesOnly
// drops folder records but still descends, as the level 3 e.txt shows, and kCheckedLocalTime
// leaves the listing unchanged.
TEST_F(DirectoryListerTest, PatternsAndFlagsSelectTheRecords) {
    const char16_t* txt[] = {u"*.TXT", nullptr};
    const char16_t* two[] = {u"*.dat", u"a*", nullptr};
    const char16_t* none[] = {nullptr};
    struct Case {
        const char16_t* const* patterns;
        uint16_t flags;
        Lines expected;
    } cases[] = {
        {txt, 0, {"1 B.Txt", "1 a.txt", "1 sub/"}},
        {two, 0, {"1 a.txt", "1 c.dat", "1 sub/"}},
        {none, 0, {"1 sub/"}},  // an empty pattern list lets only folders pass
        {txt, qelDirLister::kFilterFolders, {"1 B.Txt", "1 a.txt"}},
        {txt, qelDirLister::kRecurse,
         {"1 B.Txt", "1 a.txt", "1 sub/", "2 sub/d.txt", "2 sub/deeper/", "3 sub/deeper/e.txt"}},
        {txt, qelDirLister::kRecurse | qelDirLister::kFilterFolders, {"1 B.Txt", "1 a.txt"}},
        {nullptr, qelDirLister::kRecurse | qelDirLister::kFilesOnly,
         {"1 B.Txt", "1 a.txt", "1 c.dat", "2 sub/d.txt", "3 sub/deeper/e.txt"}},
        {nullptr, qelDirLister::kFilesOnly, {"1 B.Txt", "1 a.txt", "1 c.dat"}},
        {nullptr, qelDirLister::kCheckedLocalTime, {"1 B.Txt", "1 a.txt", "1 c.dat", "1 sub/"}},
    };
    // Each case is a fresh scan that must both give its lines and return 0.
    for (const Case& c : cases) {
        int32_t result = -1;
        EXPECT_EQ(ScanSorted(c.patterns, c.flags, &result), c.expected) << c.flags;
        EXPECT_EQ(result, 0);
    }
}

TEST_F(DirectoryListerTest, AFolderRecordComesBeforeItsContents) {
    qelDirLister lister;
    // Levels count from the scanned folder, so d.txt and deeper/ are at level 1 and e.txt is at
    // level 2.
    ASSERT_EQ(lister.Scan(dir.Path("sub"), nullptr, qelDirLister::kRecurse), 0);
    Lines sorted = Listing(lister);
    std::sort(sorted.begin(), sorted.end());
    // Names behind each record's own base: that of the sub-scan for e.txt.
    EXPECT_EQ(sorted, (Lines{"1 d.txt", "1 deeper/", "2 e.txt"}));
    int32_t deeper = -1, inside = -1;
    for (int32_t i = 0; i < lister.GetCount(); ++i) {
        const std::string name = U8(lister.RecordAt(i)->name);
        if (name == base + "sub/deeper/") deeper = i;
        if (name == base + "sub/deeper/e.txt") inside = i;
    }
    ASSERT_GE(deeper, 0);
    // The contents of a folder follow its record directly in scan order, before any sorting.
    ASSERT_EQ(inside, deeper + 1);
    EXPECT_EQ(lister.RecordAt(inside)->level, 2);
    // The sub-scan's base is the whole folder name.
    EXPECT_EQ(lister.RecordAt(inside)->baseLength,
              static_cast<int32_t>(base.size() + std::string("sub/deeper/").size()));
}

TEST_F(DirectoryListerTest, RecordsAlreadyHeldStayInFront) {
    qelDirLister lister;
    // The record is made fresh, so its level is -1; the scan appends its records after it.
    std::memcpy(lister.AppendRecord()->name, u"first", sizeof u"first");
    ASSERT_EQ(lister.Scan(dir.Path("sub/deeper"), nullptr, 0), 0);
    ASSERT_EQ(lister.GetCount(), 2);
    EXPECT_EQ(U8(lister.RecordAt(0)->name), "first");
    EXPECT_EQ(lister.RecordAt(0)->level, -1);
    EXPECT_EQ(U8(lister.RecordAt(1)->OwnName()), "e.txt");
}

TEST_F(DirectoryListerTest, MissingFoldersAreEmptyAndUnreadableOnesAreReported) {
    qelDirLister lister;
    // A folder that does not exist is no failure: the result is 0 and no record is added.
    EXPECT_EQ(lister.Scan(dir.Path("no-such-folder"), nullptr, 0), 0);
    EXPECT_EQ(lister.GetCount(), 0);

    // A file is no folder: its path cannot be searched.
    EXPECT_EQ(lister.Scan(dir.Path("a.txt"), nullptr, 0), qelDirLister::kScanIncomplete);
    // The earlier scan added nothing, so the one error record is at index 0, carries the path as
    // it was given and has level -1.
    ASSERT_EQ(lister.GetCount(), 1);
    const qelFileRecord* r = lister.RecordAt(0);
    EXPECT_EQ(r->error, qelDirLister::kErrorUnreadable);
    EXPECT_EQ(r->systemError, plat::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(r->level, -1);
    EXPECT_EQ(U8(r->name), dir.Native("a.txt"));
}

TEST_F(DirectoryListerTest, AnUnreadableSubfolderIsReportedWhileTheRestIsListed) {
    // The file service refuses the sub-folder, as the system does for a
    // folder without read permission (for anyone but the super-user).
    MakeFolder("closed");
    // The scoped installation routes file operations through faults for the rest of the test; the
    // one fault refuses to open the closed folder.
    plat::FaultInjectingFileSystem faults;
    plat::ScopedFileSystem scope(&faults);
    faults.AddFault({plat::FaultInjectingFileSystem::Op::OpenFolder, plat::ERROR_ACCESS_DENIED,
                     0, -1, u"/closed"});
    int32_t result = 0;
    qelDirLister lister;
    result = lister.Scan(dir.Root(), nullptr, qelDirLister::kRecurse);
    // The fault must have fired exactly once, which shows that the closed folder was tried only
    // once.
    EXPECT_EQ(faults.Failures(), 1);
    EXPECT_EQ(result, qelDirLister::kScanIncomplete);
    bool errorSeen = false;
    int32_t files = 0;
    for (int32_t i = 0; i < lister.GetCount(); ++i) {
        const qelFileRecord* r = lister.RecordAt(i);
        if (r->error != 0) {
            errorSeen = true;
            EXPECT_EQ(r->error, qelDirLister::kErrorUnreadable);
            EXPECT_EQ(r->systemError, plat::ERROR_ACCESS_DENIED);
            EXPECT_EQ(r->level, 0);
            EXPECT_EQ(U8(r->name), dir.Native("closed/"));
        } else if (!(r->attributes & plat::FILE_ATTRIBUTE_DIRECTORY)) {
            ++files;
        }
    }
    EXPECT_TRUE(errorSeen);
    // The five files are a.txt, B.Txt, c.dat, d.txt and e.txt; the error record and the folder
    // records are left out of the count.
    EXPECT_EQ(files, 5);
}

TEST_F(DirectoryListerTest, NamesBeyondTheNameFieldGiveErrorRecords) {
    // A chain of folders deeper than the longest name the record holds,
    // made step by step relative to each parent.
    const std::string part(200, 'n');
    int fd = open(dir.Dir().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // Each level adds 200 characters plus a separator, so floor(kNameCapacity / 201) + 2 levels
    // give a chain at least 201 characters longer than the name field holds.
    const int depth = qelFileRecord::kNameCapacity / 201 + 2;
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);
    qelDirLister lister;
    // A name that does not fit still lets the scan finish, but the result is marked incomplete.
    EXPECT_EQ(lister.Scan(dir.Root(), nullptr, qelDirLister::kRecurse),
              qelDirLister::kScanIncomplete);
    int32_t errors = 0, listed = 0;
    for (int32_t i = 0; i < lister.GetCount(); ++i) {
        const qelFileRecord* r = lister.RecordAt(i);
        if (r->error != 0) {
            ++errors;
            EXPECT_EQ(r->error, qelDirLister::kErrorNoFullPath);
        } else {
            ++listed;
            // Every listed name must be shorter than the capacity, leaving room for its
            // terminator.
            EXPECT_LT(std::char_traits<char16_t>::length(r->name),
                      static_cast<size_t>(qelFileRecord::kNameCapacity));
        }
    }
    // Exactly one kErrorNoFullPath record is expected for the whole chain, not one for each level
    // too deep to name.
    EXPECT_EQ(errors, 1);
    EXPECT_GE(listed, 7 + 10);  // the other entries are all there
    const int top = open(dir.Dir().c_str(), O_RDONLY | O_DIRECTORY);
    // The chain is removed relative to descriptors because its full path is too long for a
    // path-based removal.
    RemoveChain(top, part);
    close(top);
}

TEST_F(DirectoryListerTest, AttributesAndTimes) {
    dir.Put(".hidden", "h");
    dir.Put("locked", "l");
    // Mode 0444 leaves no write bit, which must show as the read-only attribute; a leading dot
    // must show as hidden.
    ASSERT_EQ(chmod(dir.Native("locked").c_str(), 0444), 0);
    ASSERT_EQ(symlink("sub", dir.Native("link").c_str()), 0);
    // The link points at its own folder, so following links while recursing would never end; the
    // checks below show that links are listed but not descended.
    ASSERT_EQ(symlink(".", dir.Native("sub/up").c_str()), 0);  // a loop
    // A known local time: 2 January 2020 03:04:05.
    struct tm when = {};
    when.tm_year = 120;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 3;
    when.tm_min = 4;
    when.tm_sec = 5;
    // A value of -1 lets mktime decide whether daylight saving applies to the given local time.
    when.tm_isdst = -1;
    const time_t stamp = mktime(&when);
    // Access time comes first and write time second; the write time carries an extra half second.
    struct timespec times[2] = {{stamp, 0}, {stamp, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.Native("c.dat").c_str(), times, 0), 0);

    qelDirLister lister;
    ASSERT_EQ(lister.Scan(dir.Root(), nullptr, qelDirLister::kRecurse), 0);
    auto find = [&](const std::string& path) -> const qelFileRecord* {
        for (int32_t i = 0; i < lister.GetCount(); ++i)
            if (U8(lister.RecordAt(i)->name) == base + path) return lister.RecordAt(i);
        return nullptr;
    };
    ASSERT_NE(find(".hidden"), nullptr);
    EXPECT_EQ(find(".hidden")->attributes, plat::FILE_ATTRIBUTE_HIDDEN);
    ASSERT_NE(find("locked"), nullptr);
    EXPECT_EQ(find("locked")->attributes, plat::FILE_ATTRIBUTE_READONLY);
    // A link shows as what it points to, marked, and is not descended.
    ASSERT_NE(find("link/"), nullptr);
    EXPECT_EQ(find("link/")->attributes, plat::FILE_ATTRIBUTE_DIRECTORY | 0x400u);
    ASSERT_NE(find("sub/up/"), nullptr);
    EXPECT_EQ(find("link/d.txt"), nullptr);
    EXPECT_EQ(find("sub/up/d.txt"), nullptr);

    const qelFileRecord* c = find("c.dat");
    ASSERT_NE(c, nullptr);
    // The time of day is added as a fraction of 86400 seconds, 11045 / 86400 here; both stamps
    // equal it, so the half second of the write time does not reach the date.
    const double expected = 43832.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0;
    EXPECT_DOUBLE_EQ(c->written.date, expected);
    EXPECT_DOUBLE_EQ(c->accessed.date, expected);
    EXPECT_EQ(c->written.status, 0);
}

TEST_F(DirectoryListerTest, NamesThatAreNotUtf8SurviveTheTripThroughTheRecord) {
    // The byte 0xFF makes the name invalid UTF-8.
    dir.Put("bad\xFF.bin", "x");
    qelDirLister lister;
    ASSERT_EQ(lister.Scan(dir.Root(), nullptr, 0), 0);
    bool seen = false;
    for (int32_t i = 0; i < lister.GetCount(); ++i) {
        const qelFileRecord* r = lister.RecordAt(i);
        // The invalid byte becomes a lone surrogate in the record, and PathToNative must turn it
        // back into the same byte, so that the path names the existing file.
        if (std::u16string(r->OwnName()) == u"bad\xDCFF.bin") {
            seen = true;
            EXPECT_TRUE(std::filesystem::exists(plat::PathToNative(plat::String(r->name))));
        }
    }
    EXPECT_TRUE(seen);
}

// Letters compare without case, accented ones too; "FILE12" fails against "file\d" because \d
// takes one digit and the 2 is left over, while ? takes any one character.
TEST(DirectoryListerMatchTest, LettersMatchWithoutCaseUnlessEscaped) {
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool expected;
    } cases[] = {
        {u"a.txt", u"*.TXT", true},   {u"B.Txt", u"*.txt", true},
        {u"B.Txt", u"b.*", true},     {u"c.dat", u"*.txt", false},
        {u"file1", u"file\\d", true}, {u"FILE12", u"file\\d", false},
        {u"FILE12", u"file\\D", true},  // \D (a run of digits) keeps its case
        {u"Ab", u"?B", true},         {u"readme", u"*", true},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qelDirLister::MatchName(c.name, c.pattern), c.expected)
            << U8(c.name) << " ~ " << U8(c.pattern);
    // A null name or a null pattern never matches.
    EXPECT_FALSE(qelDirLister::MatchName(nullptr, u"*"));
    EXPECT_FALSE(qelDirLister::MatchName(u"x", nullptr));
}

// Records named by one letter, for the array operations.
void Fill(qelDirLister& lister, const char* names) {
    for (const char* p = names; *p; ++p) {
        qelFileRecord* r = lister.AppendRecord();
        r->name[0] = static_cast<char16_t>(*p);
        r->level = 1;
    }
}

// An empty name, as in a record inserted blank, shows as '_'.
std::string Names(qelDirLister& lister) {
    std::string out;
    for (int32_t i = 0; i < lister.GetCount(); ++i)
        out += static_cast<char>(lister.RecordAt(i)->name[0] ? lister.RecordAt(i)->name[0] : '_');
    return out;
}

TEST(DirectoryListerRecordsTest, FreshRecords) {
    qelDirLister lister;
    const qelFileRecord* r = lister.AppendRecord();
    EXPECT_EQ(r->level, -1);
    EXPECT_EQ(r->attributes, 0u);
    EXPECT_EQ(r->created.date, 0.0);
    EXPECT_EQ(r->created.status, 0);
    EXPECT_EQ(r->sizeHigh, 0u);
    EXPECT_EQ(r->name[0], 0);
    EXPECT_EQ(r->baseLength, 0);
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(lister.GetElementSize(), sizeof(qelFileRecord));
}

// InsertRecord returns the new count; a null record inserts a blank one, an index past the end
// appends, and a record from the same array is copied in: abcde becomes xabcde, then xab_cde, then
// xab_cdea.
TEST(DirectoryListerRecordsTest, InsertRemoveAndAssign) {
    qelDirLister lister;
    Fill(lister, "abcde");
    qelFileRecord x;
    x.name[0] = u'x';
    EXPECT_EQ(lister.InsertRecord(&x, 0), 6);
    EXPECT_EQ(lister.InsertRecord(nullptr, 3), 7);
    EXPECT_EQ(lister.InsertRecord(lister.RecordAt(1), 99), 8);  // a record of its own
    EXPECT_EQ(Names(lister), "xab_cdea");
    EXPECT_EQ(lister.RecordAt(3)->level, -1);

    lister.SetCursor(5);
    // Deleting two records from index 1 removes a and b and leaves six records; a start past the
    // end deletes nothing.
    EXPECT_EQ(lister.DeleteRecords(1, 2), 6);
    EXPECT_EQ(Names(lister), "x_cdea");
    EXPECT_EQ(lister.GetCursor(), 5);  // the cursor position is kept
    EXPECT_EQ(lister.DeleteRecords(10, 1), 6);

    qelPtrList indexes;
    indexes.AppendItem(0);
    indexes.AppendItem(4);
    // Indexes 0 and 4 of x_cdea remove x and e, which leaves _cda; a null list changes nothing.
    EXPECT_EQ(lister.RemoveListed(&indexes), 4);
    EXPECT_EQ(Names(lister), "_cda");
    EXPECT_EQ(lister.RemoveListed(nullptr), 4);

    qelDirLister other;
    Fill(other, "yz");
    EXPECT_EQ(lister.InsertArray(&other, 1), 6);
    EXPECT_EQ(Names(lister), "_yzcda");
    EXPECT_EQ(lister.InsertArray(nullptr, 0), 6);
    // Inserting the array into itself at its end repeats all six records.
    EXPECT_EQ(lister.InsertArray(&lister, 6), 12);
    EXPECT_EQ(Names(lister), "_yzcda_yzcda");

    // RemoveFrom keeps the first four records and returns 0 rather than a count; assigning from
    // null empties the target.
    EXPECT_EQ(lister.RemoveFrom(4), 0);
    EXPECT_EQ(Names(lister), "_yzc");
    other.Assign(&lister);
    EXPECT_EQ(Names(other), "_yzc");
    other.Assign(nullptr);
    EXPECT_EQ(other.GetCount(), 0);
    EXPECT_EQ(lister.RemoveFrom(0), 0);
    EXPECT_EQ(lister.GetCount(), 0);
}

TEST(DirectoryListerRecordsTest, SortAndFindGoByName) {
    qelDirLister lister;
    Fill(lister, "cBa");
    lister.Sort();
    // Ordinal order puts B (0x42) before a and c, and Find matches exact case only.
    EXPECT_EQ(Names(lister), "Bac");  // ordinal, case-sensitive
    EXPECT_EQ(lister.Find(u"c"), 2);
    EXPECT_EQ(lister.Find(u"C"), -1);
    qelChunkArray* made = nullptr;
    // CreateNew fills in a new empty array of the same element size, which the caller then owns
    // and deletes.
    lister.CreateNew(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetElementSize(), sizeof(qelFileRecord));
    delete made;
}

}  // namespace
