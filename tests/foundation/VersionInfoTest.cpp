// Program identification: the version record read into its fields, the
// values derived from the FileVersion text and the two lookup tables.
#include <gtest/gtest.h>

#include "foundation/VersionInfo.h"
#include "platform/Resources.h"

namespace {

// The two tables as the shells load them.
void LoadTables() {
    qelLanguageTable = plat::String(u"ena\t3081\tEnglish (Australian)\neng\t2057\tEnglish (United Kingdom)");
    qelWindowsVersionTable = plat::String(u"5\tWindows 2000\n6\tWindows XP\n7\tWindows Vista");
}

// Registers a record for the duration of a test.
struct Registered {
    plat::String name;
    Registered(const plat::String& module, const plat::VersionRecord* record) : name(module) {
        plat::RegisterVersionRecord(module, record);
    }
    ~Registered() { plat::RegisterVersionRecord(name, nullptr); }
};

plat::VersionRecord Record(const char16_t* fileVersionText, uint16_t fourth = 3081) {
    plat::VersionRecord r;
    const uint16_t file[4] = {3, 0, 6, fourth};
    for (int i = 0; i < 4; ++i) {
        r.fileVersion[i] = file[i];
        r.productVersion[i] = static_cast<uint16_t>(i + 1);
    }
    r.hasTranslation = true;
    r.texts[2] = u"The program";
    r.texts[3] = fileVersionText;
    r.texts[7] = u"";  // LegalTrademarks present and empty
    return r;
}

}  // namespace

TEST(VersionInfo, ReadsRecordAndDerivesNames) {
    qelVersionInfo info;
    LoadTables();
    const plat::VersionRecord record = Record(u"3-0-6-ena");
    Registered reg(u"TestModule", &record);
    ASSERT_EQ(info.Read(u"TestModule"), 0u);
    EXPECT_EQ(info.flags, qelVersionInfo::kFixedRead | qelVersionInfo::kTextsRead);
    EXPECT_EQ(info.fileVersionText, u"3.0.6.3081");
    EXPECT_EQ(info.productVersionText, u"1.2.3.4");
    EXPECT_EQ(info.buildLanguageCode, u"ena");
    EXPECT_EQ(info.versionMajor, 3);
    EXPECT_EQ(info.versionMinor, 0);
    EXPECT_EQ(info.versionText, u"3-0");
    EXPECT_EQ(info.windowsVersion, 6u);
    EXPECT_EQ(info.languageCode, u"ena");
    EXPECT_EQ(info.windowsVersionName, u"Windows XP");
    EXPECT_EQ(info.languageName, u"English (Australian)");
    EXPECT_EQ(info.fileDescription, u"The program");
    // Present with length 0 is empty; absent is "[Unspecified]".
    EXPECT_EQ(info.legalTrademarks, u"");
    EXPECT_EQ(info.comments, u"[Unspecified]");
}

TEST(VersionInfo, EdgeCasesOfTheFileVersionText) {
    qelVersionInfo info;
    LoadTables();
    // Two fields only: kind 0, empty language code, both names unavailable.
    const plat::VersionRecord shortText = Record(u"3-0", 1033);
    Registered reg(u"Short", &shortText);
    ASSERT_EQ(info.Read(u"Short"), 0u);
    EXPECT_EQ(info.versionMajor, 3);
    EXPECT_EQ(info.versionMinor, 0);
    EXPECT_EQ(info.windowsVersion, 0u);
    EXPECT_EQ(info.languageCode, u"");
    EXPECT_EQ(info.windowsVersionName, u"[Unavailable]");
    EXPECT_EQ(info.languageName, u"[Unavailable]");
    // A fourth word not in the language table.
    EXPECT_EQ(info.buildLanguageCode, u"[Unavailable]");
}

TEST(VersionInfo, MissingRecordAndMissingTexts) {
    qelVersionInfo info;
    LoadTables();
    EXPECT_EQ(info.Read(u"NoSuchModule"), plat::ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.fileVersionText, u"");

    plat::VersionRecord noTexts = Record(u"");
    noTexts.hasTranslation = false;
    Registered reg(u"Bare", &noTexts);
    ASSERT_EQ(info.Read(u"Bare"), 0u);
    EXPECT_EQ(info.flags, qelVersionInfo::kFixedRead);
    EXPECT_EQ(info.fileVersionString, u"[Unspecified]");
    EXPECT_EQ(info.versionText, u"[Unspecified]");
    EXPECT_EQ(info.versionMajor, 0);
    EXPECT_EQ(info.fileVersionText, u"3.0.6.3081");
}
