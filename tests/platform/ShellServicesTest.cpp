// The platform services of the program shells: settings files, fixed-name
// look-up, single-instance locks, the process-exit hook and the private
// state folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "TempDir.h"
#include "platform/FixedName.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/ProcessExit.h"
#include "platform/UserFolders.h"

using xmivtest::TempDirTest;

// Adds nothing to TempDirTest; the tests below use only its file helpers Put, Path, Native, Root
// and Has.
class ShellServices : public TempDirTest {};

TEST_F(ShellServices, IniValues) {
    // The file holds a comment line after a leading byte sequence, the same key in an earlier
    // section, a lower-case section and key with padding, double quotes and a CR LF ending, a
    // repeated key, single quotes, an empty value and a later section of the same name.
    Put("a.ini",
        "\xEF\xBB\xBF; comment\n[Other]\nLoadDir=wrong\n[settings]\n  loaddir =  \"/x y\"  \r\n"
        "LoadDir=second\nIncDirs='inc.txt'\nEmpty=\n[Settings]\nLate=1\n");
    plat::String value;
    // Each case gives a section and key, whether ReadIniValue should report them found and the
    // text expected in the one String that all cases reuse.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        bool found;
        const char16_t* value;
    } cases[] = {
        {u"Settings", u"LoadDir", true, u"/x y"},   // case, trimming, quotes; first wins
        {u"SETTINGS", u"IncDirs", true, u"inc.txt"},
        {u"Settings", u"Empty", true, u""},
        {u"Settings", u"Missing", false, u""},
        {u"Settings", u"Late", false, u""},         // only the first section of a name
        {u"Nothing", u"LoadDir", false, u""},
    };
    for (const Case& c : cases) {
        // The key is streamed as UTF-8 so that a failing case names itself.
        EXPECT_EQ(plat::ReadIniValue(Path("a.ini"), c.section, c.key, value), c.found)
            << plat::String(c.key).ToUtf8();
        EXPECT_EQ(value, c.value) << plat::String(c.key).ToUtf8();
    }
    // A file that does not exist reports not found rather than failing some other way.
    EXPECT_FALSE(plat::ReadIniValue(Path("missing.ini"), u"Settings", u"LoadDir", value));
    EXPECT_EQ(value, u"");
}

// ResolveFixedName returns the name as it exists on disk, so a differently cased request maps to
// the stored spelling, and no match gives an empty String.
TEST_F(ShellServices, FixedNameExactThenAnyCase) {
    Put("RunXMIV.ini", "x");
    EXPECT_EQ(plat::ResolveFixedName(Path("RunXMIV.ini")), Path("RunXMIV.ini"));
    EXPECT_EQ(plat::ResolveFixedName(Path("RUNXMIV.INI")), Path("RunXMIV.ini"));
    EXPECT_EQ(plat::ResolveFixedName(Path("Other.ini")), u"");
    // Now two files differ only in case, so the case-independent match alone would be ambiguous.
    Put("runxmiv.INI", "y");
    // The exact name wins over another case.
    EXPECT_EQ(plat::ResolveFixedName(Path("runxmiv.INI")), Path("runxmiv.INI"));
}

// The lock folder is process-wide state, so each test sets it first and resets it before it ends.
TEST_F(ShellServices, InstanceLockHeldUntilProcessEnds) {
    plat::SetInstanceLockFolder(Root());
    EXPECT_FALSE(plat::IsInstanceLockHeld(u"TESTLOCK"));
    EXPECT_EQ(plat::AcquireInstanceLock(u"TESTLOCK"), plat::InstanceLockResult::kAcquired);
    EXPECT_TRUE(plat::IsInstanceLockHeld(u"TESTLOCK"));
    // A second take, in this process as in another, is refused.
    EXPECT_EQ(plat::AcquireInstanceLock(u"TESTLOCK"), plat::InstanceLockResult::kHeldElsewhere);
    EXPECT_FALSE(plat::IsInstanceLockHeld(u"OTHERLOCK"));
    // A lock folder that does not exist: the lock cannot be made.
    plat::SetInstanceLockFolder(Path("missing"));
    EXPECT_EQ(plat::AcquireInstanceLock(u"X"), plat::InstanceLockResult::kFailed);
    plat::SetInstanceLockFolder(plat::String());
}

TEST_F(ShellServices, InstanceLockRefusesALink) {
    // The link stands where the lock file for LINKED is made, and points at a name that does not
    // exist yet; taking the lock must fail without creating that target through the link.
    ASSERT_EQ(symlink(Native("target").c_str(), Native("LINKED.lock").c_str()), 0);
    plat::SetInstanceLockFolder(Root());
    EXPECT_EQ(plat::AcquireInstanceLock(u"LINKED"), plat::InstanceLockResult::kFailed);
    EXPECT_FALSE(Has("target"));
    plat::SetInstanceLockFolder(plat::String());
}

namespace {
// Starts at 999 so that a hook that never ran cannot pass as exit code 3.
uint32_t g_exitCode = 999;
void RecordExit(uint32_t code) { g_exitCode = code; }
}  // namespace

TEST(ProcessExitHook, HookSeesTheExit) {
    plat::ProcessExitHook previous = plat::SetProcessExitHook(RecordExit);
    // The test goes on past this call, so with a hook installed ExitProcess returns after handing
    // the code to it.
    plat::ExitProcess(3);
    EXPECT_EQ(g_exitCode, 3u);
    // Putting the old hook back also returns the one just replaced, which must be RecordExit.
    EXPECT_EQ(plat::SetProcessExitHook(previous), RecordExit);
}

TEST_F(ShellServices, PrivateStateFolder) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("XDG_STATE_HOME", Native("state").c_str(), 1);
    const plat::String folder = plat::PrivateStateFolder(u"RunXMIV");
    EXPECT_EQ(folder, Path("state/RunXMIV"));
    struct stat info {};
    ASSERT_EQ(stat(Native("state/RunXMIV").c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits; both the new folder and its parent "state" must
    // be private to the owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(Native("state").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    if (saved) setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
}
