// Path and folder commands (152-155, 200-211) and the folder listing
// command (159), on a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/FileCommands.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "platform/Path.h"
#include "tests/TempDir.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Int;
using cmdtest::Null;
using cmdtest::Seq;
using cmdtest::Str;

// Fixture for every test here: each test gets its own temporary folder, and setup stops the test
// if that folder could not be made. U joins a name onto that folder and Root gives the folder
// itself, both as UTF-16 text as the commands take it.
class PathCommandsTest : public cmdtest::DispatcherTest {
protected:
    void SetUp() override { ASSERT_TRUE(temp.Made()); }
    std::u16string U(const std::string& name) const { return temp.Path(name).ToStd(); }
    std::u16string Root() const { return temp.Root().ToStd(); }

    xmivtest::TempDir temp;
};

// Keeps the process's current folder and puts it back.
class CurrentFolderGuard {
public:
    // The folder is saved when the guard is built and set back in the destructor, so a test that
    // changes the current folder through 153 or chdir leaves later tests where they started.
    CurrentFolderGuard() : saved_(std::filesystem::current_path()) {}
    ~CurrentFolderGuard() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

TEST_F(PathCommandsTest, PathExists) {
    temp.Put("f.txt", "x");
    struct Case {
        const char* name;
        std::u16string path;
        int32_t kind;  // 0: no kind given
        int32_t answer;
    };
    // The answers are -1 for true and 0 for false. Without a kind, a file counts but a folder does
    // not; with kind 2 it is the other way round. Kind 3 accepts the root, kind 4 refuses a plain
    // file, and backslashes work as separators.
    const Case cases[] = {
        {"file, no kind", U("f.txt"), 0, -1},
        {"missing, no kind", U("none"), 0, 0},
        {"folder, no kind", Root(), 0, 0},
        {"folder, kind 2", Root(), 2, -1},
        {"file, kind 2", U("f.txt"), 2, 0},
        {"root, kind 3", u"/", 3, -1},
        {"file, kind 4", U("f.txt"), 4, 0},
        {"backslashes", Root() + u"\\f.txt", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Push(Str(c.path));
        // The kind is optional and lies above the path; a case with kind 0 pushes only the path.
        if (c.kind != 0) Push(Int(c.kind));
        ASSERT_EQ(Run(155), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), c.answer);
        EXPECT_EQ(PopStr(), c.path);  // the path stays below the answer
        EXPECT_EQ(Depth(), 0);
    }
}

// The INT 2 on top is taken as the kind, and then the INT 1 below it is refused as a path.
TEST_F(PathCommandsTest, PathExistsArgumentErrors) {
    Push(Int(1), Int(2));
    EXPECT_EQ(Run(155), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 1);  // the upper INT is gone
    EXPECT_EQ(PopInt(), 1);
    // A kind with no path under it is consumed and gives EMPTY_STACK, so the next run finds the
    // stack empty as well.
    Push(Int(2));
    EXPECT_EQ(Run(155), mivRC::EMPTY_STACK);
    EXPECT_EQ(Run(155), mivRC::EMPTY_STACK);
    Push(Null());
    EXPECT_EQ(Run(155), mivRC::BAD_OBJ_TYPE);  // a NULL is no kind
}

TEST_F(PathCommandsTest, TextOperations) {
    struct Case {
        uint32_t code;
        std::vector<std::u16string> args;  // pushed in order; the last on top
        int32_t flag;                      // 206 only: pushed first
        std::u16string result;
    };
    // 204 adds the name to the folder, adding a separator only when one is missing and dropping a
    // trailing dot. 205 adds the extension with a single dot. 206 gives the last folder name with
    // flag 0, or the whole folder without its trailing separator with flag 1. 207 gives the
    // extension, which is empty when the only dot is in a folder name. 208 gives the name, 209 the
    // name without its extension, and 210 the root, which is "/" only for an absolute path.
    const Case cases[] = {
        {204, {u"x", u"/d/"}, 0, u"/d/x"},
        {204, {u"x.txt.", u"/d"}, 0, u"/d/x.txt"},
        {204, {u"x", u""}, 0, u"/x"},
        {204, {u"x", u"C:\\d\\"}, 0, u"C:\\d\\x"},
        {205, {u"bak", u"a.txt"}, 0, u"a.txt.bak"},
        {205, {u".txt", u"a"}, 0, u"a.txt"},
        {205, {u"txt", u"a."}, 0, u"a.txt"},
        {206, {u"/d/f.txt"}, 0, u"d"},
        {206, {u"/d/f.txt"}, 1, u"/d"},
        {206, {u"/d/"}, 1, u"/d"},
        {206, {u"d\\e\\f.txt"}, 1, u"d\\e"},
        {207, {u"a.b.c"}, 0, u"c"},
        {207, {u"/d.x/name"}, 0, u""},
        {208, {u"/d/"}, 0, u""},
        {208, {u"/d/e.txt"}, 0, u"e.txt"},
        {209, {u"a.b.c"}, 0, u"a.b"},
        {209, {u"/x/noext"}, 0, u"noext"},
        {210, {u"/d/x"}, 0, u"/"},
        {210, {u"d/x"}, 0, u""},
        {210, {u"C:\\d"}, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + plat::String(c.args.back()).ToUtf8());
        // For 206 the flag lies below the path, so it is pushed first.
        if (c.code == 206) Push(Int(c.flag));
        for (const std::u16string& a : c.args) Push(Str(a));
        ASSERT_EQ(Run(c.code), mivRC::SUCCESS);
        EXPECT_EQ(PopStr(), c.result);
        EXPECT_EQ(Depth(), 0);
    }
}

// Each code pops the INT, refuses it and leaves nothing behind, so the second run finds an empty
// stack.
TEST_F(PathCommandsTest, TextOperationsRefuseOtherTypes) {
    for (uint32_t code : {202u, 204u, 205u, 206u, 207u, 208u, 209u, 210u}) {
        SCOPED_TRACE(code);
        Push(Int(1));
        EXPECT_EQ(Run(code), mivRC::BAD_OBJ_TYPE);
        EXPECT_EQ(Run(code), mivRC::EMPTY_STACK);
    }
    // The path on top is popped, then the STR where the flag should be is refused; both are gone
    // afterwards.
    Push(Str(u"not an INT"), Str(u"/d/f"));
    EXPECT_EQ(Run(206), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
}

// 153 answers -1 when it could change folder and 0 when it could not; 152 pushes the current
// folder so the change can be checked.
TEST_F(PathCommandsTest, CurrentFolderIsSetAndRead) {
    CurrentFolderGuard guard;
    Push(Str(Root()));
    ASSERT_EQ(Run(153), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    ASSERT_EQ(Run(152), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), Root());
    Push(Str(U("missing")));
    ASSERT_EQ(Run(153), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    ASSERT_EQ(Run(152), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), Root());  // unchanged by the failure

    // A relative path is taken from the current folder.
    std::filesystem::create_directory(temp.Native("sub"));
    // The path passes through a missing folder "x", so 202 resolves ".." and "." as text and does
    // not look at the disk: Root/x/../sub/./f.txt becomes Root/sub/f.txt.
    Push(Str(u"x/../sub/./f.txt"));
    ASSERT_EQ(Run(202), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), Root() + u"/sub/f.txt");
}

TEST_F(PathCommandsTest, CurrentFolderWithAStrayByteShowsAQuestionMark) {
    CurrentFolderGuard guard;
    // The folder name holds a byte that is not valid UTF-8. 152 shows it as '?', while the text
    // made by PathFromNative still reaches the same folder.
    const std::string odd = temp.Native("a\xFFz");
    ASSERT_TRUE(std::filesystem::create_directory(odd));
    ASSERT_EQ(::chdir(odd.c_str()), 0);
    ASSERT_EQ(Run(152), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), Root() + u"/a?z");
    // The system's name itself still works as a path.
    Push(Str(plat::PathFromNative(odd).ToStd()));
    ASSERT_EQ(Run(153), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
}

TEST_F(PathCommandsTest, ReplaceSurrogates) {
    // Every surrogate unit is replaced, paired or lone, so the pair and the lone one give three
    // marks. With 0 they are dropped. The text is not well formed only because of the lone unit at
    // the end.
    const plat::String text(u"a\xD83D\xDE00" u"b\xDC80");
    EXPECT_EQ(mivReplaceSurrogates(text, u'?'), u"a??b?");
    EXPECT_EQ(mivReplaceSurrogates(text, 0), u"ab");
    EXPECT_FALSE(mivIsWellFormedUtf16(text));
    EXPECT_TRUE(mivIsWellFormedUtf16(plat::String(u"a\xD83D\xDE00")));
    EXPECT_EQ(mivSystemText(plat::String(u"a\xD83D\xDE00")), u"a\xD83D\xDE00");
}

TEST_F(PathCommandsTest, CreateFolderLevels) {
    struct Case {
        int32_t level;
        std::vector<std::string> made;
        std::vector<std::string> notMade;
    };
    // Level -1 makes each folder of the path but not its last part, and -2 makes the last part as
    // a folder too. Levels 0 and -3 make nothing.
    const Case cases[] = {
        {-1, {"a", "a/b"}, {"a/b/c.txt"}},
        {-2, {"a", "a/b", "a/b/c.txt"}, {}},
        {0, {}, {"a"}},
        {-3, {}, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The tree is removed so that each case starts with nothing made.
        std::filesystem::remove_all(temp.Native("a"));
        Push(Int(c.level), Str(U("a/b/c.txt")));
        ASSERT_EQ(Run(200), mivRC::SUCCESS);
        EXPECT_EQ(Depth(), 0);
        for (const std::string& m : c.made) EXPECT_TRUE(std::filesystem::is_directory(temp.Native(m))) << m;
        for (const std::string& m : c.notMade) EXPECT_FALSE(temp.Has(m)) << m;
    }
    // Relative to the root: the first levels exist already and are passed over.
    const std::string depth = std::to_string(std::count(temp.Dir().begin(), temp.Dir().end(), '/'));
    Push(Int(std::stoi(depth) + 1), Str(U("p/q")));
    ASSERT_EQ(Run(200), mivRC::SUCCESS);
    EXPECT_TRUE(temp.Has("p"));
    EXPECT_FALSE(temp.Has("p/q"));
}

TEST_F(PathCommandsTest, CreateFolderBelowAFileIsFatal22) {
    temp.Put("file", "x");
    Push(Int(-2), Str(U("file/sub")));
    int32_t code = 0;
    // The failure comes out as a thrown qelFatalError pointer, which the catcher must free with
    // Delete.
    try {
        Run(200);
    } catch (qelFatalError* err) {
        code = err->code;
        err->Delete();
    }
    EXPECT_EQ(code, qelErrCreateFolder);
}

TEST_F(PathCommandsTest, UniqueFileName) {
    // Advancing by the difference puts the tick count at exactly 1234567.
    clock.Advance(1234567 - clock.TickCount());
    // From the top down: folder, prefix, extension, and the digit count at the bottom. With 4
    // digits, tick 1234567 gives its last four digits, 4567.
    Push(Int(4), Str(u"txt"), Str(u"log"), Str(Root()));
    ASSERT_EQ(Run(203), mivRC::SUCCESS);
    const std::u16string first = PopStr();
    EXPECT_EQ(first, Root() + u"/log4567.txt");
    // The same tick again: the name is taken, another one comes.
    Push(Int(4), Str(u"txt"), Str(u"log"), Str(Root()));
    ASSERT_EQ(Run(203), mivRC::SUCCESS);
    const std::u16string second = PopStr();
    // The second name is another name of the same shape: same folder, prefix and length, so only
    // the digits differ.
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(second.substr(0, Root().size() + 4), Root() + u"/log");
}

TEST_F(PathCommandsTest, SystemFolders) {
    ASSERT_EQ(Run(201), mivRC::SUCCESS);
    const std::u16string tempFolder = PopStr();
    ASSERT_FALSE(tempFolder.empty());
    EXPECT_EQ(tempFolder.back(), u'/');

    ASSERT_EQ(Run(211), mivRC::SUCCESS);
    const std::u16string module = PopStr();
    // The module folder must exist as a folder (kind 2), unless 154 reports it as the root.
    EXPECT_TRUE(qelFilePath(plat::String(module)).Exists(2) || module == u"/");

    // For an unknown folder id, 154 leaves an empty STR and then the INT 0 on top.
    Push(Int(0x7E));  // no such folder
    ASSERT_EQ(Run(154), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(PopStr(), u"");
    Push(Str(u"not an INT"));
    EXPECT_EQ(Run(154), mivRC::BAD_OBJ_TYPE);
}

// ---------------------------------------------------------------------------
// Folder listing (159)

class FolderListTest : public PathCommandsTest {
protected:
    // One field for each of the 11 items of a record, in the same order. Items 2 to 4 are 6-INT
    // sequences, but only item 4 is kept.
    struct Record {
        int32_t depth;
        int32_t attributes;
        std::vector<int32_t> written;
        int32_t sizeHigh;
        int32_t sizeLow;
        std::u16string path;
        int32_t offset;
        int32_t kind;
        int32_t error;
    };

    // Runs 159 and answers the records; result receives the INT.
    std::vector<Record> List(const std::u16string& folder, mivObject filters, int32_t options,
                             int32_t& result) {
        std::vector<Record> records;
        // The options are at the bottom, then the filters, with the folder on top. 159 answers
        // with the record SEQ and then the result INT on top.
        Push(Int(options), filters, Str(folder));
        EXPECT_EQ(Run(159), mivRC::SUCCESS);
        result = PopInt();
        mivObject list = PopTyped(mivType::SEQ);
        EXPECT_EQ(Depth(), 0);
        for (int32_t i = 0; i < list.GetSequence()->GetCount(); ++i) {
            const mivSequence& r = *list.GetSequence()->At(i)->GetSequence();
            EXPECT_EQ(r.GetCount(), 11);
            Record rec;
            rec.depth = r.At(0)->GetInt();
            rec.attributes = r.At(1)->GetInt();
            for (int k = 2; k <= 4; ++k) EXPECT_EQ(r.At(k)->GetSequence()->GetCount(), 6);
            const mivSequence& w = *r.At(4)->GetSequence();
            for (int32_t k = 0; k < 6; ++k) rec.written.push_back(w.At(k)->GetInt());
            rec.sizeHigh = r.At(5)->GetInt();
            rec.sizeLow = r.At(6)->GetInt();
            rec.path = r.At(7)->GetString().ToStd();
            rec.offset = r.At(8)->GetInt();
            rec.kind = r.At(9)->GetInt();
            rec.error = r.At(10)->GetInt();
            records.push_back(rec);
        }
        // Sorting by path lets the tests compare results without depending on the order in which
        // entries are read.
        std::sort(records.begin(), records.end(),
                  [](const Record& a, const Record& b) { return a.path < b.path; });
        return records;
    }
    // offset is where the name starts inside path. Folders keep their trailing '/', so Names gives
    // "sub/".
    static std::u16string Name(const Record& r) { return r.path.substr(static_cast<size_t>(r.offset)); }
    static std::vector<std::u16string> Names(const std::vector<Record>& records) {
        std::vector<std::u16string> names;
        for (const Record& r : records) names.push_back(Name(r));
        return names;
    }
    // "*.txt" matches B.TXT as well as a.txt, while c.dat matches no test filter.
    void MakeTree() {
        std::filesystem::create_directories(temp.Native("sub/deep"));
        temp.Put("a.txt", "12345");
        temp.Put("B.TXT", "");
        temp.Put("c.dat", "");
        temp.Put("sub/s.txt", "");
        temp.Put("sub/deep/d.txt", "");
    }
};

TEST_F(FolderListTest, EmptyFolder) {
    int32_t result = -1;
    EXPECT_TRUE(List(Root(), Seq(), 0, result).empty());
    EXPECT_EQ(result, 0);
}

// A folder that cannot be read gives a single record carrying the folder's own path, kind 33 and
// error 3, and the result 0x10020.
TEST_F(FolderListTest, MissingFolderGivesAnErrorRecord) {
    int32_t result = 0;
    const auto records = List(U("nowhere"), Seq(), 0, result);
    EXPECT_EQ(result, 0x10020);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, 33);
    EXPECT_EQ(records[0].error, 3);
    EXPECT_EQ(records[0].path, U("nowhere"));
}

TEST_F(FolderListTest, FiltersAndOptions) {
    MakeTree();
    struct Case {
        int32_t options;
        std::vector<std::u16string> names;
    };
    // Subfolders are listed with option 0 whatever the filter; option 2 leaves them out. Option 1
    // also lists everything below them, and option 5 lists the matching files below but leaves out
    // the folders.
    const Case cases[] = {
        {0, {u"B.TXT", u"a.txt", u"sub/"}},
        {2, {u"B.TXT", u"a.txt"}},
        {5, {u"B.TXT", u"a.txt", u"d.txt", u"s.txt"}},
        {1, {u"B.TXT", u"a.txt", u"sub/", u"deep/", u"d.txt", u"s.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        int32_t result = -1;
        auto records = List(Root(), Seq(Str(u"*.txt")), c.options, result);
        EXPECT_EQ(result, 0);
        std::vector<std::u16string> names = Names(records);
        std::vector<std::u16string> expected = c.names;
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        for (const Record& r : records) {
            // One level per folder between the listed folder and the entry.
            std::u16string relative = r.path.substr(Root().size() + 1);
            if (!relative.empty() && relative.back() == u'/') relative.pop_back();
            const int32_t depth =
                1 + static_cast<int32_t>(std::count(relative.begin(), relative.end(), u'/'));
            EXPECT_EQ(r.depth, depth) << plat::String(r.path).ToUtf8();
        }
    }
}

// With option 1, the record of a subfolder comes before the records inside it. It carries
// attribute bit 0x10, and the offsets of entries inside it point just past "sub/".
TEST_F(FolderListTest, SubfolderRecordComesBeforeItsEntries) {
    MakeTree();
    Push(Int(1), Seq(), Str(Root()));
    ASSERT_EQ(Run(159), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    mivObject list = PopTyped(mivType::SEQ);
    int32_t subAt = -1;
    int32_t sAt = -1;
    for (int32_t i = 0; i < list.GetSequence()->GetCount(); ++i) {
        const mivSequence& r = *list.GetSequence()->At(i)->GetSequence();
        const std::u16string path = r.At(7)->GetString().ToStd();
        const int32_t offset = r.At(8)->GetInt();
        if (path == Root() + u"/sub/") {
            subAt = i;
            EXPECT_EQ(r.At(1)->GetInt() & 0x10, 0x10);
        }
        if (path == Root() + u"/sub/s.txt") {
            sAt = i;
            EXPECT_EQ(path.substr(0, static_cast<size_t>(offset)), Root() + u"/sub/");
        }
    }
    ASSERT_GE(subAt, 0);
    EXPECT_GT(sAt, subAt);
}

TEST_F(FolderListTest, RecordFields) {
    temp.Put("a.txt", "12345");
    int32_t result = -1;
    const auto records = List(Root(), Seq(), 0, result);
    ASSERT_EQ(records.size(), 1u);
    const Record& r = records[0];
    EXPECT_EQ(r.depth, 1);
    // A 5-byte file fits in the low item, so the high item is 0.
    EXPECT_EQ(r.sizeHigh, 0);
    EXPECT_EQ(r.sizeLow, 5);
    EXPECT_EQ(r.path, U("a.txt"));
    EXPECT_EQ(Name(r), u"a.txt");
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.error, 0);
    EXPECT_GE(r.written[0], 2020);
    EXPECT_GE(r.written[1], 1);
    EXPECT_LE(r.written[1], 12);
}

TEST_F(FolderListTest, LargeFileSize) {
    {
        std::filesystem::path p = temp.Native("big");
        temp.Put("big", "");
        std::error_code ec;
        // 5 GiB is 5 × 2^30 bytes. The high item counts whole 4 GiB blocks, giving 1, and the low
        // item keeps the remaining 2^30 = 1073741824. A filesystem that cannot hold the sparse
        // file skips the test.
        std::filesystem::resize_file(p, 5ull << 30, ec);  // sparse
        if (ec) GTEST_SKIP() << "no sparse 5 GiB file here";
    }
    int32_t result = -1;
    const auto records = List(Root(), Seq(), 0, result);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sizeHigh, 1);
    EXPECT_EQ(records[0].sizeLow, 1073741824);
}

TEST_F(FolderListTest, ArgumentErrors) {
    // A filter sequence holding an INT is refused after all three arguments are popped.
    Push(Int(0), Seq(Str(u"*.txt"), Int(3)), Str(Root()));
    EXPECT_EQ(Run(159), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
    // A PROC in place of the filters is refused while the options INT is still below it.
    Push(Int(0), cmdtest::Proc(), Str(Root()));
    EXPECT_EQ(Run(159), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 1);  // the options stay
    Push(Str(u"x"), Seq(), Str(Root()));
    EXPECT_EQ(Run(159), mivRC::BAD_OBJ_TYPE);
    // Truncate clears what the refused call left, so the last run finds an empty stack.
    Stack().Truncate(Depth());
    EXPECT_EQ(Run(159), mivRC::EMPTY_STACK);
}

}  // namespace
