/*
 * Tests reading numbered message texts from a file, the lookup that falls back to built-in texts,
 * the rule that only ordinary files are opened, and putting one argument into a text. The fixture
 * makes an empty msgtexts.txt in a temporary folder at SetUp. Each test then rewrites that file
 * with Write and reads it back through Path, so the readers always see the bytes of the last
 * Write.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/MessageTexts.h"
#include "platform/OrdinaryFile.h"
#include "tests/TempDir.h"

using plat::String;

namespace {

class MessageTextFile : public ::testing::Test {
protected:
    // If the temporary folder could not be made, the test stops here.
    void SetUp() override {
        ASSERT_TRUE(temp_.Made());
        path_ = temp_.Native("msgtexts.txt");
        temp_.Put("msgtexts.txt", "");
    }
    // Binary mode keeps the bytes, including the BOM and \r\n, unchanged; a failed ASSERT_NE
    // returns from Write only, not from the test.
    void Write(const std::string& content) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    String Path() const { return String::FromUtf8(path_); }
    xmivtest::TempDir temp_;
    std::string path_;
};

}  // namespace

TEST_F(MessageTextFile, ReadsNumberedLines) {
    // One line for each rule of the reader: a UTF-8 byte-order mark, a comment, a CRLF ending, a
    // blank line, no number, no tab, a repeated number, a number too large for uint32_t and a last
    // line with no break.
    Write("\xEF\xBB\xBF# comment line\n"
          "10\tCannot open \"%s\".\r\n"
          "\n"
          "bad line\n"
          "12 no tab\n"
          "1005\tLine one\\nLine two\\t\\\\end\\x\n"
          "1005\tsecond copy is ignored\n"
          "7\t\xc3\xa9t\xc3\xa9\n"
          "99999999999\ttoo large\n"
          "42\tlast line without break");
    struct Case {
        uint32_t number;
        bool found;
        const char16_t* text;
    };
    const Case cases[] = {
        {10, true, u"Cannot open \"%s\"."},
        {1005, true, u"Line one\nLine two\t\\end\\x"},
        {7, true, u"\u00e9t\u00e9"},
        {42, true, u"last line without break"},
        {12, false, u""},
        {11, false, u""},
    };
    for (const auto& c : cases) {
        // Both start with values the reader must overwrite, so a missing number has to show as
        // found false with an empty text.
        String text(u"stale");
        bool found = true;
        // True means the file was read, even when the number is not in it.
        EXPECT_TRUE(plat::ReadMessageTextFile(Path(), c.number, text, found));
        EXPECT_EQ(found, c.found) << c.number;
        EXPECT_EQ(text, c.text) << c.number;
    }
}

TEST_F(MessageTextFile, LongTextsAreCutAt999Units) {
    Write("5\t" + std::string(5000, 'x') + "\n6\tafter\n");
    String text;
    bool found = false;
    ASSERT_TRUE(plat::ReadMessageTextFile(Path(), 5, text, found));
    EXPECT_EQ(text.GetLength(), 999);
    ASSERT_TRUE(plat::ReadMessageTextFile(Path(), 6, text, found));
    EXPECT_EQ(text, u"after");
}

TEST_F(MessageTextFile, LookupPrefersTheFileAndFallsBackToBuiltIns) {
    Write("10\tfrom the file\n");
    EXPECT_EQ(plat::LookupMessageText(Path(), 10), u"from the file");
    // A file that exists but lacks the number gives an empty text.
    EXPECT_EQ(plat::LookupMessageText(Path(), 22), u"");
    // No file at all: the system's own texts.
    EXPECT_EQ(plat::LookupMessageText(u"/no/such/MsgTexts.txt", 22),
              plat::BuiltInMessageText(22));
    // An empty path is taken like a missing file.
    EXPECT_EQ(plat::LookupMessageText(String(), 22), plat::BuiltInMessageText(22));
    // A folder is not a message file.
    EXPECT_EQ(plat::LookupMessageText(u"/", 22), plat::BuiltInMessageText(22));
}

TEST_F(MessageTextFile, OnlyAnOrdinaryFileIsOpened) {
    // Texts and settings files are read only when they are ordinary files
    // (a link to one is followed); anything else is never opened, so a
    // named pipe nobody writes does not hold the caller and no device
    // feeds it without end.
    Write("10\tfrom the file\n");
    // link.txt leads to the ordinary file and must open; zero.txt leads to a device and must not.
    ASSERT_EQ(::symlink(path_.c_str(), temp_.Native("link.txt").c_str()), 0);
    // A FIFO that no one writes to would block a plain open for reading.
    ASSERT_EQ(::mkfifo(temp_.Native("pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", temp_.Native("zero.txt").c_str()), 0);
    const struct {
        std::string path;
        bool opened;
    } cases[] = {
        {path_, true},
        {temp_.Native("link.txt"), true},
        {temp_.Native("pipe.txt"), false},
        {temp_.Native("zero.txt"), false},
        {"/dev/zero", false},
        {temp_.Native(""), false},
        {temp_.Native("missing.txt"), false},
    };
    for (const auto& c : cases) {
        std::FILE* file = plat::OpenOrdinaryFileToRead(c.path);
        EXPECT_EQ(file != nullptr, c.opened) << c.path;
        if (file != nullptr) {
            // 32 bytes hold the whole line "10\tfrom the file\n" and its terminator, so the
            // comparison sees it entire.
            char line[32] = {};
            EXPECT_NE(std::fgets(line, sizeof line, file), nullptr) << c.path;
            EXPECT_STREQ(line, "10\tfrom the file\n") << c.path;
            std::fclose(file);
        }
    }
    // The message texts of a pipe are the system's own.
    EXPECT_EQ(plat::LookupMessageText(String::FromUtf8(temp_.Native("pipe.txt")), 22),
              plat::BuiltInMessageText(22));
}

TEST(MessageTexts, BuiltInTextsCoverTheSystemCodes) {
    for (uint32_t code : {1u, 10u, 12u, 13u, 18u, 21u, 22u, 24u, 33u, 50u, 51u, 102u, 103u}) {
        const String text = plat::BuiltInMessageText(code);
        EXPECT_FALSE(text.IsEmpty()) << code;
        // At most one "%s" and no other conversion.
        const int first = text.Find(u"%s");
        if (first >= 0) {
            EXPECT_EQ(text.Find(u"%s", first + 1), -1) << code;
        }
        int percents = 0;
        // Counting every '%' also catches other conversions such as "%d"; a single "%s" counts
        // once.
        for (int i = 0; i < text.GetLength(); ++i) percents += text[i] == u'%';
        EXPECT_LE(percents, 1) << code;
    }
    EXPECT_EQ(plat::BuiltInMessageText(1005), u"");
    EXPECT_EQ(plat::BuiltInMessageText(0), u"");
}

TEST(MessageTexts, SubstitutionTreatsTextsAsData) {
    struct Case {
        const char16_t* text;
        const char16_t* argument;
        const char16_t* expected;
    };
    // Only the first "%s" takes the argument, "%%" becomes one "%", any other conversion or a
    // trailing "%" is copied as written, and the argument is inserted without being scanned.
    const Case cases[] = {
        {u"File %s missing", u"/a", u"File /a missing"},
        {u"%s and %s", u"x", u"x and %s"},          // one argument only
        {u"%d %x %n %p %ls", u"x", u"%d %x %n %p %ls"},  // no conversions
        {u"100%% sure: %s", u"y", u"100% sure: y"},
        {u"no argument", u"z", u"no argument"},
        {u"trailing %", u"z", u"trailing %"},
        {u"%s", u"%s %d", u"%s %d"},                // the argument is not scanned
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::SubstituteMessageArgument(c.text, c.argument), c.expected)
            << String(c.text).ToUtf8();
    }
}
