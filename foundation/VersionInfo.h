// Program identification: qelVersionInfo reads the version record of one
// module (platform/Resources.h: records are compiled into the binaries) and
// holds the numeric versions, the fixed fields, the twelve standard version
// texts and the values derived from the "-"-separated FileVersion text
// ("3-0-6-ena": major, minor, Windows-version number, language code), with
// names looked up in the two global tables below.
//
// The tables are filled by the application shell at start-up (string tables
// 1000 and 1001); qelVersionInfo only reads them. Every cell of every line
// is one field (delimiters tab and line feed), so "the cell after the
// number 6" is the name on that number's line.
//
// Read never throws for a missing or damaged record: it answers the system
// error code and leaves the fields as they were (no record), or fills the
// texts with "[Unspecified]" (a record without texts).
#pragma once

#include <cstdint>

#include "foundation/FieldString.h"
#include "platform/String.h"

extern qelFieldString qelLanguageTable;
extern qelFieldString qelWindowsVersionTable;

class qelVersionInfo {
public:
    // Flag bits.
    static constexpr uint32_t kFixedRead = 1;
    static constexpr uint32_t kTextsRead = 2;

    // Empty fields; sets the delimiter sets of the two tables.
    qelVersionInfo();
    virtual ~qelVersionInfo();

    // Reads the record of the module (null or empty: the running program).
    // Answers 0, or the system error code of the failure.
    uint32_t Read(const char16_t* moduleName);

    uint32_t flags = 0;
    uint16_t fileVersion[4] = {};
    uint16_t productVersion[4] = {};
    uint32_t flagsMask = 0;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    plat::String fileVersionText;     // "%u.%u.%u.%u"
    plat::String buildLanguageCode;   // from the fourth file-version word
    plat::String productVersionText;  // "%u.%u.%u.%u"
    plat::String comments;
    plat::String companyName;
    plat::String fileDescription;
    plat::String fileVersionString;  // the FileVersion text
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    plat::String versionText;  // "%u-%u"
    uint32_t windowsVersion = 0;
    plat::String languageCode;
    plat::String windowsVersionName;
    plat::String languageName;
    plat::String internalName;
    plat::String originalFilename;
    plat::String legalCopyright;
    plat::String legalTrademarks;
    plat::String productName;
    plat::String productVersionString;  // the ProductVersion text
    plat::String privateBuild;
    plat::String specialBuild;

    // The text for a value that the record does not give.
    static constexpr char16_t kUnspecified[] = u"[Unspecified]";
    static constexpr char16_t kUnavailable[] = u"[Unavailable]";

private:
    plat::String* TextSlot(int index);
    void SetTextsUnspecified();
};
