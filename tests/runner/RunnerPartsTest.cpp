// The runner's parts in process: command-line joining and options, the log
// line and the encoding rule of appending, and the button's drawing
// decisions.
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "foundation/FilePath.h"
#include "platform/Clock.h"
#include "runner/RunLog.h"
#include "runner/RunOptions.h"
#include "applib/ThemedButton.h"

namespace plat {
// gtest finds PrintTo by argument-dependent lookup in the type's own namespace, so it must stay in
// plat; failure messages then show a String as quoted UTF-8 instead of raw bytes.
void PrintTo(const String& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }
}  // namespace plat

using xmivtest::TempDirTest;

TEST(RunOptions, JoinArguments) {
    EXPECT_EQ(aRunOptions::JoinArguments({}), u"");
    EXPECT_EQ(aRunOptions::JoinArguments({u"NO_LOADER", u"SCRIPTS=a.xmiv"}), u"NO_LOADER SCRIPTS=a.xmiv");
    // KEYWORD=value keeps its blanks (the script's arguments); any other
    // argument with a blank is quoted.
    EXPECT_EQ(aRunOptions::JoinArguments({u"SCRIPTS=a.xmiv one two", u"loader arg"}),
              u"SCRIPTS=a.xmiv one two \"loader arg\"");
    // A leading "=" with no keyword before it is not KEYWORD=value, so the blank makes it a quoted
    // argument.
    EXPECT_EQ(aRunOptions::JoinArguments({u"=x y"}), u"\"=x y\"");
}

TEST(RunOptions, Parse) {
    aRunOptions empty;
    ASSERT_TRUE(empty.Parse(u""));
    // With nothing given, logging is automatic and every switch is off.
    EXPECT_TRUE(empty.autoLog);
    EXPECT_FALSE(empty.noLoader);
    EXPECT_FALSE(empty.noExitMsg);
    EXPECT_TRUE(empty.scripts.empty());

    aRunOptions all;
    ASSERT_TRUE(all.Parse(u"'loader arg' LOG_FILE=run.log NO_LOADER DEBUG SOLO START NO_EXIT_MSG "
                          u"INC_DIRS=inc.txt PPDEFS=\"A B\" SCRIPTS=one.xmiv 1, 'two 2.xmiv' '\\x\\'"));
    // The leading quoted token is the loader's argument and keeps its quotes.
    EXPECT_EQ(all.loaderArgument, u"'loader arg'");
    // Naming a log file turns the automatic log off.
    EXPECT_FALSE(all.autoLog);
    // The relative name is stored as a full path, so the comparison goes through qelFilePath too.
    EXPECT_EQ(all.logFile, qelFilePath(u"run.log").GetFullPath());
    EXPECT_TRUE(all.noLoader && all.debug && all.solo && all.start && all.noExitMsg);
    EXPECT_FALSE(all.about);
    EXPECT_EQ(all.incDirs, u"inc.txt");
    EXPECT_EQ(all.ppDefs, u"A B");
    ASSERT_EQ(all.scripts.size(), 2u);
    // Commas separate the scripts, and each keeps the arguments that follow its name.
    EXPECT_EQ(all.scripts[0], u"one.xmiv 1");

    aRunOptions bad;
    // SCRIPTS= with no value fails, and errorText names the keyword at fault.
    EXPECT_FALSE(bad.Parse(u"SCRIPTS="));
    EXPECT_NE(bad.errorText.Find(u"SCRIPTS="), -1);
}

TEST(RunLogLine, TimeStampForm) {
    // 09:05:07 on 3 February 2021, local time.
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 121 and 1 give February 2021.
    when.tm_year = 121;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    // -1 lets mktime choose daylight saving itself, so the expected local stamp holds in any time
    // zone.
    when.tm_isdst = -1;
    plat::ManualClock clock(1000, static_cast<int64_t>(mktime(&when)));
    plat::ScopedClock scoped(&clock);
    // The stamp is day/month/year; the text's own CRLF stays and one more CRLF ends the line.
    EXPECT_EQ(aRunLog::FormatLine(u"text\r\nmore"), u"[03/02/2021 09:05:07] text\r\nmore\r\n");
}

class RunLogAppend : public TempDirTest {};

TEST_F(RunLogAppend, KeepsTheFileEncoding) {
    struct Case {
        const char* name;
        std::string before;
        const char16_t* text;
        std::string added;
    } cases[] = {
        {"new.log", "", u"\u00e9", "\xC3\xA9"},
        {"ascii.log", "plain\r\n", u"\u00e9", "\xC3\xA9"},
        {"utf8.log", "\xC3\xA9\r\n", u"x\u00e9", "x\xC3\xA9"},
        {"bom.log", "\xEF\xBB\xBFok\r\n", u"\u00e9", "\xC3\xA9"},
        {"ansi.log", "caf\xE9\r\n", u"\u00e9", "\xE9"},
        {"utf16.log", std::string("\xFF\xFEo\0k\0", 6), u"\u00e9", std::string("\xE9\0", 2)},
        {"utf16be.log", std::string("\xFE\xFF\0o\0k", 6), u"a", std::string("\0a", 2)},
    };
    // new.log is never written beforehand, so its case appends to a file that does not exist yet.
    for (const Case& c : cases) {
        if (!c.before.empty()) Put(c.name, c.before);
        ASSERT_TRUE(aRunLog::AppendText(Path(c.name), c.text)) << c.name;
        // Only the added bytes differ between cases: a single-byte file gets one byte, and a
        // UTF-16 file gets two in its own byte order, with no mark added.
        EXPECT_EQ(Get(c.name), c.before + c.added) << c.name;
    }
    // Alpha has no 1252 form: the whole file becomes UTF-8 with its mark,
    // never two encodings in one file.
    Put("ansi2.log", "caf\xE9\r\n");
    ASSERT_TRUE(aRunLog::AppendText(Path("ansi2.log"), u"\u03b1"));
    EXPECT_EQ(Get("ansi2.log"), "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xCE\xB1");
    const std::string binary("\x81\x8D\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 10);
    Put("bin.log", binary);
    // A file that reads as none of the encodings is refused and left byte for byte as it was.
    EXPECT_FALSE(aRunLog::AppendText(Path("bin.log"), u"x"));
    EXPECT_EQ(Get("bin.log"), binary);
}

TEST(ThemedButton, StateChoice) {
    using B = aThemedButton;
    struct Case {
        uint32_t action, state;
        bool enabled;
        int expected;
    } cases[] = {
        {B::kActionDrawEntire, 0, true, B::kNormal},
        {B::kActionDrawEntire, B::kStateDisabled, true, B::kDisabled},
        {B::kActionSelect, B::kStateSelected, true, B::kPressed},
        {B::kActionSelect, 0, true, B::kNormal},
        {B::kActionDrawEntire, B::kStateHot, true, B::kHot},
        {B::kActionFocus, 0, true, B::kDefaulted},
        {B::kActionDrawEntire, B::kStateFocus, true, B::kDefaulted},
        {B::kActionSelect, B::kStateSelected | B::kStateFocus, true, B::kPressed},
        {B::kActionDrawEntire, B::kStateHot | B::kStateFocus, true, B::kHot},
        {B::kActionSelect, B::kStateSelected, false, B::kDisabled},
        {0, B::kStateFocus, true, 0},  // nothing to draw
    };
    // The cases fix the priorities: disabled over pressed, pressed over focus, hot over focus;
    // action 0 gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(B::ChooseState(c.action, c.state, c.enabled), c.expected)
            << c.action << "/" << c.state << "/" << c.enabled;
    // Disabled drops focus and hot, adds kStateDisabled and keeps the selection.
    EXPECT_EQ(B::PlainState(B::kStateFocus | B::kStateHot | B::kStateSelected, false),
              B::kStateDisabled | B::kStateSelected);
    EXPECT_EQ(B::PlainState(B::kStateFocus, true), B::kStateFocus);
    // The text's look follows the enabled flag, not the disabled bit in state.
    EXPECT_TRUE(B::TextLooksDisabled(B::kActionDrawEntire, 0, false));
    EXPECT_FALSE(B::TextLooksDisabled(B::kActionSelect, B::kStateDisabled, true));
    // "&Help" is centred by the width of "Help".
    EXPECT_EQ(B::MeasuringText(std::u16string(u"&Help")), u"Help");
    // A doubled ampersand measures as one literal "&".
    EXPECT_EQ(B::MeasuringText(std::u16string(u"A&&B")), u"A&B");
    // x is centred: (80 - 30) / 2 = 25; y comes out at 4, one row above the plain half of (24 -
    // 14).
    const B::Point p = B::TextOrigin(80, 24, 30, 14);
    EXPECT_EQ(p.x, 25);
    EXPECT_EQ(p.y, 4);
}
