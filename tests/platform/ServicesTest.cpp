/*
 * Tests the message-box service's safest answer and its scripted recording service, the manual
 * clock that advances without waiting, and the mapping from errno values to Windows error numbers
 * and their texts.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"

TEST(MessageBox, SafestAnswerPrefersCancelThenNoThenDefault) {
    struct Case {
        uint32_t style;
        int answer;
    };
    // Cancel wins when offered, then No, then the default button; MB_DEFBUTTON3 makes the third
    // button, Ignore, the default.
    const Case cases[] = {
        {plat::MB_OK, plat::IDOK},
        {plat::MB_OKCANCEL, plat::IDCANCEL},
        {plat::MB_RETRYCANCEL, plat::IDCANCEL},
        {plat::MB_YESNOCANCEL, plat::IDCANCEL},
        {plat::MB_YESNO, plat::IDNO},
        {plat::MB_ABORTRETRYIGNORE, plat::IDABORT},
        {plat::MB_ABORTRETRYIGNORE | plat::MB_DEFBUTTON3, plat::IDIGNORE},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::SafestAnswer(c.style), c.answer) << c.style;
}

TEST(MessageBox, RecordingServiceAnswersFromItsScript) {
    plat::RecordingMessageBox rec({plat::IDRETRY});
    plat::ScopedMessageBoxService scope(&rec);
    EXPECT_EQ(plat::ShowMessageBox(u"text", u"cap", plat::MB_RETRYCANCEL), plat::IDRETRY);
    EXPECT_EQ(rec.Overruns(), 0);
    // The script held one answer, so this second box overruns it once and gets the safest answer,
    // IDCANCEL.
    EXPECT_EQ(plat::ShowMessageBox(u"again", u"cap", plat::MB_RETRYCANCEL), plat::IDCANCEL);
    EXPECT_EQ(rec.Overruns(), 1);
    ASSERT_EQ(rec.Boxes().size(), 2u);
    EXPECT_EQ(rec.Boxes()[0].text, u"text");
    EXPECT_EQ(rec.Boxes()[0].caption, u"cap");
}

TEST(Clock, ManualClockNeverWaits) {
    // Sleep(10000) advances the tick count by exactly 10000 at once, counted in TotalSlept.
    plat::ManualClock clock(500);
    plat::ScopedClock scope(&clock);
    uint32_t before = plat::GetTickCount();
    plat::Sleep(10000);
    EXPECT_EQ(plat::GetTickCount() - before, 10000u);
    EXPECT_EQ(clock.TotalSlept(), 10000u);
}

TEST(Errors, ErrnoMapsToWindowsNumbers) {
    EXPECT_EQ(plat::WinErrorFromErrno(ENOENT), 2u);
    EXPECT_EQ(plat::WinErrorFromErrno(ENOTDIR), 3u);
    EXPECT_EQ(plat::WinErrorFromErrno(EACCES), 5u);
    EXPECT_EQ(plat::WinErrorFromErrno(EEXIST), 80u);
    EXPECT_EQ(plat::WinErrorFromErrno(ENOSPC), 112u);
    EXPECT_FALSE(plat::SystemErrorText(2).IsEmpty());
    // A number with no system text gives an empty text.
    EXPECT_TRUE(plat::SystemErrorText(0xFFFF).IsEmpty());
}
