/*
 * Tests path normalization, the native UTF-8 form of paths with its round trip, and the program's
 * own path, folder and application name.
 */
#include <gtest/gtest.h>

#include "platform/Path.h"
#include "platform/Program.h"

using plat::String;

TEST(Path, NormalizePath) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Backslashes become slashes and runs of separators shrink to one; a trailing slash, a colon
    // and "." or ".." parts stay as they are.
    const Case cases[] = {
        {u"a\\b\\c", u"a/b/c"},
        {u"\\root", u"/root"},
        {u"a//b///c", u"a/b/c"},
        {u"a\\/\\b", u"a/b"},
        {u"/tmp/", u"/tmp/"},
        {u"C:\\x", u"C:/x"},   // ":" is an ordinary character
        {u"../a/./b", u"../a/./b"},  // names are not folded
        {u"", u""},
        {u"plain", u"plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::NormalizePath(c.in), c.out) << String(c.in).ToUtf8();
}

TEST(Path, NormalizeSharesAnUnchangedPath) {
    String s(u"/already/normal");
    String n = plat::NormalizePath(s);
    // Equal c_str pointers show that a path needing no change comes back sharing s's buffer.
    EXPECT_EQ(n.c_str(), s.c_str());
}

TEST(Path, NativeFormIsUtf8AndRoundTrips) {
    EXPECT_EQ(plat::PathToNative(u"\\d\u00e9j\u00e0\\f"), "/d\xc3\xa9j\xc3\xa0/f");
    // A stray byte that is not UTF-8 survives the trip.
    const std::string raw = "/tmp/a\xff" "b";
    // 0xFF is not valid UTF-8, yet PathFromNative then PathToNative gives back the same bytes.
    EXPECT_EQ(plat::PathToNative(plat::PathFromNative(raw)), raw);
}

TEST(Program, PathFolderAndName) {
    const String path = plat::ProgramPath();
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(path[0], u'/');
    const String folder = plat::ProgramFolder();
    EXPECT_EQ(folder + u"/" + path.Mid(path.ReverseFind(u'/') + 1), path);
    EXPECT_EQ(plat::GetApplicationName(), path.Mid(path.ReverseFind(u'/') + 1));
    plat::SetApplicationName(u"XMIV Test");
    EXPECT_EQ(plat::GetApplicationName(), u"XMIV Test");
    // An empty name restores the default, the last part of the program's path.
    plat::SetApplicationName(String());
    EXPECT_EQ(plat::GetApplicationName(), path.Mid(path.ReverseFind(u'/') + 1));
}
