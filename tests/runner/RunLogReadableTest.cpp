// A run log stays a text that the next run reads as one: entries that
// would leave code page 1252 text with two kinds of line ends (which is
// then no longer taken for text, so every later run would refuse the log)
// count as entries that do not fit, and the file becomes UTF-8 whole.
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "runner/RunLog.h"

using xmivtest::TempDirTest;

namespace {

class RunLogReadable : public TempDirTest {};

}  // namespace

TEST_F(RunLogReadable, EntriesNeverLeaveALogThatTheNextRunRefuses) {
    struct Case {
        const char* name;
        std::string before;
        const char16_t* entry;
        std::string after;
    };
    const Case cases[] = {
        // Line ends of one kind (a bare CR) and an entry ending in CR LF.
        {"cr.log", "caf\xE9 one\rtwo\r", u"three\r\n",
         "\xEF\xBB\xBF" "caf\xC3\xA9 one\rtwo\rthree\r\n"},
        // CR LF lines and a message holding a bare LF.
        {"lf.log", "caf\xE9\r\n", u"a\nb\r\n", "\xEF\xBB\xBF" "caf\xC3\xA9\r\na\nb\r\n"},
        // One kind of line end throughout: 1252 stays.
        {"same.log", "caf\xE9\r\n", u"\u00E9t\u00E9\r\n", "caf\xE9\r\n\xE9t\xE9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.name, c.before);
        ASSERT_TRUE(aRunLog::AppendText(Path(c.name), c.entry));
        EXPECT_EQ(Get(c.name), c.after);
        // The next run appends to it again.
        EXPECT_TRUE(aRunLog::AppendText(Path(c.name), u"next\r\n"));
        EXPECT_EQ(Get(c.name), c.after + "next\r\n");
    }
}
