/*
 * Tests for qelFatalError and qelGuardedEntry. They check how the display text is assembled from a
 * message-library file or the built-in texts: a head line, the substituted argument, a system line
 * or the cause's message, and length limits. They also check that a cause is freed only when it is
 * auto-delete, that Report shows a stop box, and that Raise throws a heap pointer. Finally,
 * qelGuardedEntry should run its body once and turn any escaping exception into one handled error.
 * The fixture points the library at a temporary file and restores the previous path afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "foundation/FatalError.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "platform/MessageTexts.h"
#include "platform/Program.h"
#include "tests/TempDir.h"

using plat::String;

namespace {

// Counts live instances so tests see when a cause is freed.
class CountedException : public plat::Exception {
public:
    // Each live instance is counted, so the fixture can check that every cause was freed.
    CountedException(const char16_t* message, bool autoDelete)
        : plat::Exception(autoDelete), message_(message) {
        ++live;
    }
    ~CountedException() override { --live; }
    bool GetErrorMessage(String& message) const override {
        message = message_;
        // An empty message reports false, which the error treats as a cause with nothing to say.
        return !message_.IsEmpty();
    }
    static int live;

private:
    String message_;
};
int CountedException::live = 0;

// Points the message library at a file of the test's own (or at nothing)
// and puts the previous path back afterwards.
class FatalErrorTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // The global library path is saved here and restored in TearDown, so tests do not leak
        // settings into each other.
        saved_ = qelFatalError::GetMessageLibraryPath();
        ASSERT_TRUE(temp_.Made());
        path_ = temp_.Native("MsgTexts.txt");
        temp_.Put("MsgTexts.txt", "");
        qelFatalError::SetMessageLibraryPath(String::FromUtf8(path_));
        CountedException::live = 0;
    }
    void TearDown() override {
        qelFatalError::SetMessageLibraryPath(saved_);
        // Any CountedException still alive at this point was never freed.
        EXPECT_EQ(CountedException::live, 0);
    }
    void WriteLibrary(const std::string& content) {
        // The file is opened in binary mode, so the library bytes arrive exactly as written.
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    void NoLibrary() { qelFatalError::SetMessageLibraryPath(u"/no/such/folder/MsgTexts.txt"); }
    static String TextOf(qelFatalError& err) {
        // Assembly must succeed before the assembled displayText is returned.
        EXPECT_TRUE(err.GetMessageText());
        return err.displayText;
    }

    xmivtest::TempDir temp_;
    std::string path_;
    String saved_;
};

}  // namespace

TEST(FatalError, NewErrorIsEmpty) {
    qelFatalError err;
    EXPECT_EQ(err.code, 0);
    EXPECT_EQ(err.systemError, 0u);
    EXPECT_TRUE(err.messageText.IsEmpty());
    EXPECT_TRUE(err.filePath.IsEmpty());
    EXPECT_EQ(err.extra, 0);
    EXPECT_EQ(err.cause, nullptr);
    EXPECT_TRUE(err.IsAutoDelete());
}

TEST_F(FatalErrorTexts, HeadLineWithAnEmptyLibraryText) {
    // A line beginning with # holds no text, so code 1 gets the head line with an empty body and a
    // newline.
    WriteLibrary("# no texts\n");
    qelFatalError err(1);
    EXPECT_EQ(TextOf(err), u"Application Error (1): \n");
}

TEST_F(FatalErrorTexts, BuiltInTextsServeWithoutALibrary) {
    NoLibrary();
    // Without a library file, built-in text 22 is used, with the message text substituted for its
    // argument.
    qelFatalError err(qelErrCreateFolder, 0, u"/a/b");
    String expected = plat::SubstituteMessageArgument(plat::BuiltInMessageText(22), u"/a/b");
    EXPECT_EQ(TextOf(err), u"Application Error (22): " + expected + u"\n");
    EXPECT_NE(expected.Find(u"/a/b"), -1);
}

TEST_F(FatalErrorTexts, LibraryTextTakesTheMessageTextAsItsArgument) {
    // Library lines are the code, a tab, then the text; %s takes messageText.
    WriteLibrary("10\tThe file \"%s\" cannot be opened.\n");
    qelFatalError err(10, 0, u"/x/y.txt");
    EXPECT_EQ(TextOf(err), u"Application Error (10): The file \"/x/y.txt\" cannot be opened.\n");
}

TEST_F(FatalErrorTexts, LibraryTextsAreNeverAFormat) {
    // Only the first %s is replaced, and it is replaced with the argument verbatim. The argument's
    // own %n%s is not rescanned, and the other % sequences stay as literal text.
    WriteLibrary("18\t%d %n %p %s %s\n");
    qelFatalError err(18, 0, u"%n%s");
    EXPECT_EQ(TextOf(err), u"Application Error (18): %d %n %p %n%s %s\n");
}

TEST_F(FatalErrorTexts, NegativeCodesAskForAPlainText) {
    WriteLibrary("1005\tThe script stopped.\n");
    // A negative code looks up its absolute value and, when found, shows only the text. When the
    // text is missing, the usual head line carries the absolute value. For INT_MIN that value is
    // 2147483648, so it does not overflow.
    qelFatalError found(-1005);
    EXPECT_EQ(TextOf(found), u"The script stopped.\n");
    qelFatalError missing(-1006);
    EXPECT_EQ(TextOf(missing), u"Application Error (1006): \n");
    qelFatalError zero(0);
    EXPECT_EQ(TextOf(zero), u"Application Error (0): \n");
    qelFatalError lowest(INT_MIN);
    EXPECT_EQ(TextOf(lowest), u"Application Error (2147483648): \n");
}

TEST_F(FatalErrorTexts, SystemLine) {
    WriteLibrary("#\n");
    // The system code is shown as eight hex digits next to its system text. When that text is
    // empty, only the code follows "System Error:".
    qelFatalError known(51, plat::ERROR_ACCESS_DENIED);
    EXPECT_EQ(TextOf(known), u"Application Error (51): \n\nSystem Error (00000005): " +
                                 plat::SystemErrorText(plat::ERROR_ACCESS_DENIED));
    qelFatalError unknown(51, 0xFFFF);
    ASSERT_TRUE(plat::SystemErrorText(0xFFFF).IsEmpty());
    EXPECT_EQ(TextOf(unknown), u"Application Error (51): \n\nSystem Error: 0000FFFF");
}

TEST_F(FatalErrorTexts, CauseMessageComesBeforeTheSystemCode) {
    WriteLibrary("10\tOpen %s\n");
    {
        // A cause with a message replaces the system code's part of the system line.
        qelFatalError err(10, 0xFFFF, u"f.txt", new CountedException(u"Disk on fire", true));
        EXPECT_EQ(TextOf(err), u"Application Error (10): Open f.txt\n\nSystem Error: Disk on fire");
    }
    {
        // A cause without a message adds nothing, not even the system code.
        qelFatalError err(10, 0xFFFF, u"f.txt", new CountedException(u"", true));
        EXPECT_EQ(TextOf(err), u"Application Error (10): Open f.txt\n");
    }
}

TEST_F(FatalErrorTexts, LongTextsAreCutNotOverflowed) {
    // The library text is cut to 999 units, so its %s is cut off before it can be substituted. The
    // cause's message is also cut to 999.
    WriteLibrary("13\t" + std::string(3000, 'r') + "%s\n");
    qelFatalError err(13, 0, String(u'p', 5000),
                      new CountedException(String(u'c', 2000).c_str(), true));
    const String text = TextOf(err);
    // 999 units of the library text, the whole argument is lost past the
    // cut, 999 units of the cause's message.
    EXPECT_EQ(text, u"Application Error (13): " + String(u'r', 999) + u"\n\nSystem Error: " +
                        String(u'c', 999));
}

TEST_F(FatalErrorTexts, CauseIsFreedOnlyWhenAutoDelete) {
    CountedException* shared = new CountedException(u"shared", false);
    {
        // This cause is not auto-delete, so deleting the error leaves it alive, and it is freed by
        // hand.
        qelFatalError* err = new qelFatalError(10, 0, u"a", shared);
        err->Delete();
    }
    EXPECT_EQ(CountedException::live, 1);
    delete shared;
    qelFatalError* err = new qelFatalError(10, 0, u"a", new CountedException(u"own", true));
    EXPECT_EQ(CountedException::live, 1);
    err->Delete();
    EXPECT_EQ(CountedException::live, 0);
}

TEST_F(FatalErrorTexts, ReportShowsAStopBoxCaptionedWithTheApplication) {
    WriteLibrary("24\tNo temporary folder.\n");
    plat::SetApplicationName(u"XMIV Tests");
    // The recorder is scripted with one IDOK answer; the scope routes message boxes to it.
    plat::RecordingMessageBox rec({plat::IDOK});
    {
        plat::ScopedMessageBoxService scope(&rec);
        qelFatalError err(24);
        err.Report();
    }
    plat::SetApplicationName(String());
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Boxes()[0].text, u"Application Error (24): No temporary folder.\n");
    EXPECT_EQ(rec.Boxes()[0].caption, u"XMIV Tests");
    EXPECT_EQ(rec.Boxes()[0].style, plat::MB_OK | plat::MB_ICONSTOP);
    // Overruns stays zero.
    EXPECT_EQ(rec.Overruns(), 0);
}

TEST_F(FatalErrorTexts, RaiseThrowsAHeapErrorByPointer) {
    try {
        // Raise must not return; the catch receives a heap error that it frees with Delete.
        qelFatalError::Raise(12, 5, u"out.txt");
        FAIL();
    } catch (qelFatalError* err) {
        EXPECT_EQ(err->code, 12);
        EXPECT_EQ(err->systemError, 5u);
        EXPECT_EQ(err->messageText.Text(), u"out.txt");
        err->Delete();
    }
}

TEST_F(FatalErrorTexts, GuardedEntryPassesTheFatalErrorOnOnce) {
    int runs = 0;
    int reports = 0;
    int32_t code = 0;
    // A fatal error from the body goes to the handler once, and the entry returns false.
    bool ok = qelGuardedEntry(
        [&] {
            ++runs;
            qelFatalError::Raise(13, 0, u"in.txt");
        },
        [&](qelFatalError& err) {
            ++reports;
            code = err.code;
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(code, 13);
}

TEST_F(FatalErrorTexts, GuardedEntryTurnsForeignExceptionsInto103) {
    struct Case {
        const char* name;
        void (*thrower)();
    };
    // Exceptions that are neither fatal errors nor platform exceptions become code 103, with no
    // cause.
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("boom"); }},
        {"int", [] { throw 7; }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
    };
    for (const auto& c : cases) {
        int runs = 0;
        int reports = 0;
        int32_t code = 0;
        bool ok = qelGuardedEntry(
            [&] {
                ++runs;
                c.thrower();
            },
            [&](qelFatalError& err) {
                ++reports;
                code = err.code;
                EXPECT_EQ(err.cause, nullptr);
            });
        EXPECT_FALSE(ok) << c.name;
        // The body is not run again after the exception.
        EXPECT_EQ(runs, 1) << c.name;  // the body is not run again
        EXPECT_EQ(reports, 1) << c.name;
        EXPECT_EQ(code, 103) << c.name;
    }
}

TEST_F(FatalErrorTexts, GuardedEntryTurnsPlatformExceptionsInto102WithTheCause) {
    WriteLibrary("102\tA system exception occurred.\n");
    int runs = 0;
    String text;
    bool ok = qelGuardedEntry(
        [&] {
            ++runs;
            // A thrown plat::Exception pointer becomes error 102 and is kept as its cause. The
            // cause is freed together with the error after the handler, so live returns to zero.
            throw new CountedException(u"Sharing violation", true);
        },
        [&](qelFatalError& err) {
            EXPECT_EQ(err.code, 102);
            ASSERT_NE(err.cause, nullptr);
            err.GetMessageText();
            text = err.displayText;
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(text,
              u"Application Error (102): A system exception occurred.\n\nSystem Error: "
              u"Sharing violation");
    EXPECT_EQ(CountedException::live, 0);  // the cause went with the error
}

TEST_F(FatalErrorTexts, GuardedEntryReportsWithAMessageBoxByDefault) {
    WriteLibrary("#\n");
    plat::RecordingMessageBox rec({plat::IDOK});
    plat::ScopedMessageBoxService scope(&rec);
    bool ran = false;
    // Without a handler, a body that runs cleanly returns true and shows nothing. A failing body
    // shows the display text in a message box.
    EXPECT_TRUE(qelGuardedEntry([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(rec.Boxes().empty());
    EXPECT_FALSE(qelGuardedEntry([] { throw std::logic_error("x"); }));
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Boxes()[0].text, u"Application Error (103): \n");
}

TEST_F(FatalErrorTexts, AHandlerThatThrowsDoesNotEscape) {
    int reports = 0;
    // An exception thrown by the handler itself is caught inside qelGuardedEntry, so the call
    // still returns false.
    bool ok = qelGuardedEntry([] { qelFatalError::Raise(1); },
                              [&](qelFatalError&) {
                                  ++reports;
                                  throw std::runtime_error("handler");
                              });
    EXPECT_FALSE(ok);
    EXPECT_EQ(reports, 1);
}
