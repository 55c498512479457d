/*
 * Checks the file path type in two groups. The first is pure text work: name parts, folders,
 * appending, folding to a full path and character access. The second touches the disk in a fresh
 * temporary folder: existence by kind, folder creation by level, unique file names driven by a
 * manual clock, and system folders driven by environment variables. Failures arrive as thrown
 * qelFatalError pointers that each test must Delete. The fixture also checks after every test that
 * the current folder did not move.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Path.h"
#include "TempDir.h"

using plat::String;

namespace {

// Converts to UTF-8 for gtest failure messages.
std::string Utf8(const String& s) { return s.ToUtf8(); }

// A fresh folder under the temporary folder, removed afterwards.
class FilePathFiles : public xmivtest::TempDirTest {
protected:
    // Records the current folder before the test so TearDown can compare against it.
    void SetUp() override {
        TempDirTest::SetUp();
        cwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        // No operation may change the current folder.
        EXPECT_EQ(std::filesystem::current_path(), cwd_);
    }
    // Returns true only for an existing folder; a file or a missing name gives false.
    bool IsDir(const std::string& rel) const {
        struct stat st;
        return stat(Native(rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Creates an empty file, or truncates an existing one. A failed ASSERT returns only from this
    // helper.
    void Touch(const std::string& rel) const {
        std::FILE* f = std::fopen(Native(rel).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }

    std::filesystem::path cwd_;
};

}  // namespace

// Every construction, copy included, sets both slash kinds as delimiters. AssignPath with a null
// pointer empties the text.
TEST(FilePath, ConstructionSetsPathDelimiters) {
    EXPECT_EQ(qelFilePath().delimiters, u"\\/");
    EXPECT_EQ(qelFilePath(u"a/b").delimiters, u"\\/");
    qelFilePath p(u"x/y");
    qelFilePath q(p);
    EXPECT_EQ(q.Text(), u"x/y");
    EXPECT_EQ(q.delimiters, u"\\/");
    qelFilePath r;
    r.AssignText(u"c/d");
    EXPECT_EQ(r.Text(), u"c/d");
    r.AssignPath(&p);
    EXPECT_EQ(r.Text(), u"x/y");
    r.AssignPath(nullptr);
    EXPECT_EQ(r.Text(), u"");
}

// The drive is "/" only for a path that starts with a slash of either kind. The extension is read
// from the file name only, after its last dot: ".profile" has an empty base, and "name." an empty
// extension.
TEST(FilePath, NameParts) {
    struct Case {
        const char16_t* path;
        const char16_t* drive;
        const char16_t* name;
        const char16_t* base;
        const char16_t* ext;
    };
    const Case cases[] = {
        {u"/dir/f.txt", u"/", u"f.txt", u"f", u"txt"},
        {u"dir\\f.txt", u"", u"f.txt", u"f", u"txt"},
        {u"/dir/", u"/", u"", u"", u""},
        {u"f.txt", u"", u"f.txt", u"f", u"txt"},
        {u"a.b.c", u"", u"a.b.c", u"a.b", u"c"},
        {u".profile", u"", u".profile", u"", u"profile"},
        {u"name.", u"", u"name.", u"name", u""},
        {u"/d.x/name", u"/", u"name", u"name", u""},  // folders are not searched for "."
        {u"x/a:b", u"", u"a:b", u"a:b", u""},          // ":" is an ordinary character
        {u"C:", u"", u"C:", u"C:", u""},
        {u"\\root\\f", u"/", u"f", u"f", u""},         // "\" is read as "/"
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        qelFilePath p(c.path);
        EXPECT_EQ(p.GetDrive(), c.drive) << Utf8(c.path);
        EXPECT_EQ(p.GetFileName(), c.name) << Utf8(c.path);
        EXPECT_EQ(p.GetBaseName(), c.base) << Utf8(c.path);
        EXPECT_EQ(p.GetExtension(), c.ext) << Utf8(c.path);
    }
}

// GetFolder(true) keeps the leading "/" and GetFolder(false) drops it. The trailing separator
// goes, but the inner separators stay as written, as in "dir\\sub". A leading "//" becomes a
// single root, so "//server/share/f" gives "/server/share".
TEST(FilePath, FolderKeepsTheRoot) {
    struct Case {
        const char16_t* path;
        const char16_t* withDrive;
        const char16_t* withoutDrive;
    };
    const Case cases[] = {
        {u"/tmp/a.txt", u"/tmp", u"tmp"},
        {u"/dir/", u"/dir", u"dir"},
        {u"/f.txt", u"/", u""},
        {u"/", u"/", u""},
        {u"f.txt", u"", u""},
        {u"dir/f", u"dir", u"dir"},
        {u"dir\\sub\\", u"dir\\sub", u"dir\\sub"},
        {u"a/b/c/f", u"a/b/c", u"a/b/c"},
        {u"//server/share/f", u"/server/share", u"server/share"},
        {u"x/a:b/f", u"x/a:b", u"x/a:b"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        qelFilePath p(c.path);
        qelFilePath with = p.GetFolder(true);
        EXPECT_EQ(with.Text(), c.withDrive) << Utf8(c.path);
        EXPECT_EQ(with.delimiters, u"\\/");
        EXPECT_EQ(p.GetFolder(false).Text(), c.withoutDrive) << Utf8(c.path);
    }
}

// Append returns the same object, so calls can chain. A separator is added unless the path already
// ends in one. "." and ".." survive as names, while "x.." loses its trailing dots.
TEST(FilePath, AppendAndAddExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* part;
        const char16_t* expected;
    };
    const Case appends[] = {
        {u"/dir", u"f. ", u"/dir/f"},
        {u"/dir/", u"f. ", u"/dir/f. "},
        {u"", u"f", u"/f"},
        {u"dir", u"..", u"dir/.."},  // a parent name is not trimmed away
        {u"dir", u".", u"dir/."},
        {u"dir", u"sub/..", u"dir/sub/.."},
        {u"dir", u"x..", u"dir/x"},
    };
    for (const auto& c : appends) {
        qelFilePath p(c.path);
        EXPECT_EQ(&p.Append(c.part), &p);
        EXPECT_EQ(p.Text(), c.expected) << Utf8(c.path) << " + " << Utf8(c.part);
    }
    // Exactly one dot joins name and extension, whichever side brings it. Trailing dots and spaces
    // leave the extension, an empty extension changes nothing, and an empty name gets the bare
    // extension.
    const Case extensions[] = {
        {u"name", u"txt", u"name.txt"},
        {u"name", u".txt", u"name.txt"},
        {u"name.", u"txt", u"name.txt"},
        {u"name", u"", u"name"},
        {u"", u"txt", u"txt"},
        {u"name", u"txt. ", u"name.txt"},
    };
    for (const auto& c : extensions) {
        qelFilePath p(c.path);
        EXPECT_EQ(&p.AddExtension(c.part), &p);
        EXPECT_EQ(p.Text(), c.expected) << Utf8(c.path) << " + " << Utf8(c.part);
    }
}

// Folding is textual: "." goes, ".." removes the previous name but never climbs past the root,
// runs of separators become one "/", and a trailing separator is kept. An empty path gives the
// current folder, a relative one is resolved from it, and anything beyond kMaxPath gives an empty
// path.
TEST(FilePath, FullPathFoldsNamesWithoutTouchingTheDisk) {
    EXPECT_EQ(qelFilePath(u"/a/./b/../c").GetFullPath().Text(), u"/a/c");
    EXPECT_EQ(qelFilePath(u"/a//b\\c/").GetFullPath().Text(), u"/a/b/c/");
    EXPECT_EQ(qelFilePath(u"/../x").GetFullPath().Text(), u"/x");
    EXPECT_EQ(qelFilePath(u"/").GetFullPath().Text(), u"/");
    const String cwd = String::FromUtf8(std::filesystem::current_path().string());
    EXPECT_EQ(qelFilePath().GetFullPath().Text(), cwd);
    EXPECT_EQ(qelFilePath(u"rel/f").GetFullPath().Text(),
              qelFilePath(cwd + u"/rel/f").GetFullPath().Text());
    // Longer than the platform's limit: an empty path.
    EXPECT_EQ(qelFilePath(String(u'/', 1) + String(u'x', plat::kMaxPath + 5)).GetFullPath().Text(),
              u"");
}

// A negative start searches from 0, a start past the end finds nothing, and out-of-range indexes
// read as '\0'.
TEST(FilePath, CharacterAccess) {
    qelFilePath p(u"a/b/c");
    EXPECT_EQ(p.FindChar(u'/', 0), 1);
    EXPECT_EQ(p.FindChar(u'/', 2), 3);
    EXPECT_EQ(p.FindChar(u'/', 4), -1);
    EXPECT_EQ(p.FindChar(u'/', -3), 1);
    EXPECT_EQ(p.FindChar(u'/', 99), -1);
    EXPECT_EQ(p.FindLastChar(u'/'), 3);
    EXPECT_EQ(p.FindLastChar(u'x'), -1);
    EXPECT_EQ(p.GetCharAt(2), u'b');
    EXPECT_EQ(p.GetCharAt(99), u'\0');
    EXPECT_EQ(p.GetCharAt(-1), u'\0');
}

// Kind 1 holds only for a file and kind 2 only for a folder; kinds 0 and 4 never hold. Kind 3
// holds for "/" but not for the test folder. An empty path is not a folder.
TEST_F(FilePathFiles, ExistsKinds) {
    Touch("file");
    qelFilePath dir(Root());
    qelFilePath file(Root() + u"/file");
    qelFilePath missing(Root() + u"/none");
    EXPECT_FALSE(dir.Exists(1));
    EXPECT_TRUE(dir.Exists(2));
    EXPECT_FALSE(dir.Exists(3));
    EXPECT_TRUE(file.Exists(1));
    EXPECT_FALSE(file.Exists(2));
    EXPECT_FALSE(missing.Exists(1));
    EXPECT_FALSE(missing.Exists(2));
    EXPECT_FALSE(dir.Exists(4));
    EXPECT_FALSE(dir.Exists(0));
    EXPECT_TRUE(qelFilePath(u"/").Exists(3));
    EXPECT_TRUE(qelFilePath(u"/").Exists(2));
    EXPECT_FALSE(qelFilePath().Exists(2));
    // Backslashes are read as slashes.
    String back = Root() + u"\\file";
    EXPECT_TRUE(qelFilePath(back).Exists(1));
}

// Level -1 treats the last part as a file name and creates the folders above it. -2, or any other
// negative level, creates every part. Level 0 creates nothing.
TEST_F(FilePathFiles, CreateFoldersLevels) {
    qelFilePath p(Root() + u"/a/b/f.txt");
    p.CreateFolders(-1);
    EXPECT_TRUE(IsDir("a"));
    EXPECT_TRUE(IsDir("a/b"));
    EXPECT_FALSE(IsDir("a/b/f.txt"));

    qelFilePath all(Root() + u"\\c\\d");
    all.CreateFolders(-2);
    EXPECT_TRUE(IsDir("c/d"));

    qelFilePath other(Root() + u"/e/f");
    other.CreateFolders(-7);  // any other negative level: every part
    EXPECT_TRUE(IsDir("e/f"));

    qelFilePath none(Root() + u"/g/h");
    none.CreateFolders(0);
    EXPECT_FALSE(IsDir("g"));
}

// A positive level counts from the root, so depth + 1 creates only x.
TEST_F(FilePathFiles, CreateFoldersCountsLevelsFromTheRoot) {
    // Level n creates the first n parts of the path, the root's own parts
    // included: create every level above the test folder first.
    qelFilePath base(Root());
    const int depth = base.CountFields();
    qelFilePath p(Root() + u"/x/y/z");
    p.CreateFolders(depth + 1);
    EXPECT_TRUE(IsDir("x"));
    EXPECT_FALSE(IsDir("x/y"));
}

// Names are used as given, so sub is created and ".." then steps back out of it. Only trailing
// dots and spaces are cut: "new. " becomes new and "deeper ." becomes deeper.
TEST_F(FilePathFiles, CreateFoldersTrimsOnlyTheEndOfNames) {
    qelFilePath p(Root() + u"/sub/../new. /deeper ./f");
    p.CreateFolders(-1);
    EXPECT_TRUE(IsDir("new"));
    EXPECT_TRUE(IsDir("new/deeper"));
    EXPECT_FALSE(IsDir("sub/../new. "));
    // The walk used "sub" and ".." as given: "sub" was created first.
    EXPECT_TRUE(IsDir("sub"));

    // A relative path with a leading ".." is built from the current folder
    // and keeps its leading dots; the operation itself never moves the
    // current folder (the test does, and moves it back).
    std::filesystem::create_directories(Dir() + "/cwd");
    std::filesystem::current_path(Dir() + "/cwd");
    qelFilePath q(u"../new2/f");
    // Catching here records the error as a failure instead of letting it escape before the current
    // folder is restored.
    try {
        q.CreateFolders(-1);
    } catch (qelFatalError* err) {
        err->Delete();
        ADD_FAILURE() << "error";
    }
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(Dir() + "/cwd"));
    // Restored before TearDown, which compares it; "../new2" seen from Dir()/cwd is Dir()/new2.
    std::filesystem::current_path(cwd_);
    EXPECT_TRUE(IsDir("new2"));
}

// An existing file where a folder would go is passed over. Creating a folder below it fails with
// code 22, the message holds the folder that could not be made, and a system error is attached.
TEST_F(FilePathFiles, CreateFoldersPassesOverFilesAndReportsFailures) {
    Touch("plain");
    qelFilePath p(Root() + u"/plain");
    p.CreateFolders(-2);  // exists as a file: skipped without error
    qelFilePath below(Root() + u"/plain/sub/f");
    try {
        below.CreateFolders(-1);
        FAIL() << "no error";
    } catch (qelFatalError* err) {
        EXPECT_EQ(err->code, 22);
        EXPECT_EQ(err->messageText.Text(), Root() + u"/plain/sub");
        EXPECT_NE(err->systemError, 0u);
        err->Delete();
    }
}

// With the clock at 1234567 and 3 digits, the last three give "log567.txt". The file is created,
// so the second call finds it taken and moves on to 568. -1 keeps every digit; 0, 1 and -5 keep
// one digit, "7". A leading dot in ".tmp" does not double.
TEST_F(FilePathFiles, MakeUniqueNameCreatesTheFile) {
    plat::ManualClock clock(1234567);
    plat::ScopedClock scope(&clock);
    qelFilePath p(Root());
    EXPECT_EQ(&p.MakeUniqueName(u"log", u"txt", 3), &p);
    EXPECT_EQ(p.Text(), Root() + u"/log567.txt");
    EXPECT_TRUE(p.Exists(1));
    // A second call in the same tick takes the next free name.
    qelFilePath q(Root());
    q.MakeUniqueName(u"log", u"txt", 3);
    EXPECT_EQ(q.Text(), Root() + u"/log568.txt");
    // All digits, and widths below one use one digit.
    qelFilePath all(Root());
    all.MakeUniqueName(u"a", u"", -1);
    EXPECT_EQ(all.Text(), Root() + u"/a1234567");
    for (int digits : {0, 1, -5}) {
        qelFilePath one(Root());
        one.MakeUniqueName(String::Format(u"w%ld_", digits), u".tmp", digits);
        EXPECT_EQ(one.Text(), Root() + String::Format(u"/w%ld_7.tmp", digits));
    }
    // A tick count past 2^31 reads as negative with all digits.
    plat::ManualClock wrapped(0xFFFFFFFFu);
    plat::ScopedClock wrappedScope(&wrapped);
    qelFilePath neg(Root());
    neg.MakeUniqueName(u"n", u"", -1);
    EXPECT_EQ(neg.Text(), Root() + u"/n-1");
}

// With one digit the clock value 40 gives 0, and t0 through t9 already exist. Every candidate is
// taken, so the call fails with code 10 and a file-exists error, and the path keeps its text.
TEST_F(FilePathFiles, MakeUniqueNameStopsWhenEveryNameIsTaken) {
    plat::ManualClock clock(40);
    plat::ScopedClock scope(&clock);
    for (int i = 0; i < 10; ++i) Touch("t" + std::to_string(i) + ".x");
    qelFilePath p(Root());
    try {
        p.MakeUniqueName(u"t", u"x", 1);
        FAIL() << "no error";
    } catch (qelFatalError* err) {
        EXPECT_EQ(err->code, 10);
        EXPECT_EQ(err->systemError, plat::ERROR_FILE_EXISTS);
        err->Delete();
    }
    EXPECT_EQ(p.Text(), Root());  // unchanged
}

// The folder is missing, so creating the file fails with the error mapped from ENOENT.
TEST_F(FilePathFiles, MakeUniqueNameInAMissingFolderFails) {
    qelFilePath p(Root() + u"/missing");
    try {
        p.MakeUniqueName(u"t", u"x", 4);
        FAIL() << "no error";
    } catch (qelFatalError* err) {
        EXPECT_EQ(err->code, 10);
        EXPECT_EQ(err->systemError, plat::WinErrorFromErrno(ENOENT));
        err->Delete();
    }
}

// A TMPDIR that does not exist falls back to "/tmp/", as an unset one does, while an existing "/"
// is used as is. The saved value is put back only if there was one, and the variable is already
// unset at that point.
TEST(FilePathSystem, TempFolder) {
    const char* saved = getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    setenv("TMPDIR", "/definitely/not/here", 1);
    EXPECT_EQ(qelFilePath().SetToTempFolder().Text(), u"/tmp/");
    setenv("TMPDIR", "/", 1);
    EXPECT_EQ(qelFilePath().SetToTempFolder().Text(), u"/");
    unsetenv("TMPDIR");
    EXPECT_EQ(qelFilePath().SetToTempFolder().Text(), u"/tmp/");
    if (saved) setenv("TMPDIR", keep.c_str(), 1);
}

// The profile folder is HOME, the personal folder is HOME/Documents, and the app-data folder is
// XDG_CONFIG_HOME even when it does not exist. Success returns 0. An unknown id returns
// kInvalidArgument and leaves the text alone.
TEST(FilePathSystem, SpecialFolders) {
    const char* savedHome = getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    const char* savedConfig = getenv("XDG_CONFIG_HOME");
    const std::string config = savedConfig ? savedConfig : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);
    qelFilePath p(u"unchanged");
    EXPECT_EQ(p.SetToSpecialFolder(qelShellFolder::kProfile), 0);
    EXPECT_EQ(p.Text(), u"/home/someone");
    EXPECT_EQ(p.SetToSpecialFolder(qelShellFolder::kPersonal), 0);
    EXPECT_EQ(p.Text(), u"/home/someone/Documents");
    EXPECT_EQ(p.SetToSpecialFolder(qelShellFolder::kAppData), 0);
    EXPECT_EQ(p.Text(), u"/nonexistent-config");
    p = u"unchanged";
    EXPECT_EQ(p.SetToSpecialFolder(0x7E), qelShellFolder::kInvalidArgument);
    EXPECT_EQ(p.Text(), u"unchanged");
    if (savedHome) setenv("HOME", home.c_str(), 1); else unsetenv("HOME");
    if (savedConfig) setenv("XDG_CONFIG_HOME", config.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

// Both results carry no trailing slash. The module folder is the folder of the running executable,
// read through /proc/self/exe.
TEST(FilePathSystem, CurrentAndModuleFolders) {
    const String cwd = String::FromUtf8(std::filesystem::current_path().string());
    EXPECT_EQ(qelFilePath().SetToCurrentFolder().Text(), cwd);
    const String exe = String::FromUtf8(std::filesystem::read_symlink("/proc/self/exe").string());
    qelFilePath module;
    module.SetToModuleFolder();
    EXPECT_EQ(module.Text() + u"/", exe.Left(exe.ReverseFind(u'/') + 1));
}
