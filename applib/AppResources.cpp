// The resources that the programs carry as data: the string tables 1000
// (languages) and 1001 (Windows version names), and the version records.
// The file version 3.0.6.3081 with the FileVersion text "3-0-6-ena" is the
// system's level (3.0), its accepted system kind (6) and its language
// (3081, "ena"); the product version is the build's.
#include <map>
#include <memory>

#include "applib/ShellCore.h"
#include "foundation/VersionInfo.h"
#include "platform/Resources.h"

#ifndef XMIV_PRODUCT_VERSION
#define XMIV_PRODUCT_VERSION "1.0.0"
#endif

namespace {

constexpr char16_t kLanguageTable[] =
    u"ena\t3081\tEnglish (Australian)\n"
    u"eng\t2057\tEnglish (United Kingdom)\n"
    u"enu\t1033\tEnglish (United States)";

constexpr char16_t kWindowsVersionTable[] =
    u"1\tMicrosoft\u00AE Windows\u00AE 95\n"
    u"2\tMicrosoft\u00AE Windows NT\u00AE Workstation (Version 4)\n"
    u"3\tMicrosoft\u00AE Windows\u00AE 98\n"
    u"4\tMicrosoft\u00AE Windows\u00AE ME\n"
    u"5\tMicrosoft\u00AE Windows\u00AE 2000\n"
    u"6\tMicrosoft\u00AE Windows\u00AE XP\n"
    u"7\tMicrosoft\u00AE Windows\u00AE Vista\n"
    u"8\tMicrosoft\u00AE Windows\u00AE 7";

// A record with the texts it points at.
struct OwnedRecord {
    plat::VersionRecord record;
    plat::String texts[plat::kVersionTextCount];
};

std::map<std::u16string, std::unique_ptr<OwnedRecord>>& Records() {
    static std::map<std::u16string, std::unique_ptr<OwnedRecord>> records;
    return records;
}

}  // namespace

void aLoadStringTables() {
    qelLanguageTable = plat::String(kLanguageTable);
    qelWindowsVersionTable = plat::String(kWindowsVersionTable);
    qelLanguageTable.delimiters = u"\t\n";
    qelWindowsVersionTable.delimiters = u"\t\n";
}

void aRegisterVersionRecord(const plat::String& module, const plat::String& description,
                            const plat::String& internalName) {
    auto owned = std::make_unique<OwnedRecord>();
    plat::VersionRecord& r = owned->record;
    const uint16_t file[4] = {3, 0, 6, 3081};
    uint16_t product[4] = {0, 0, 0, 0};
    {
        // "major.minor.patch" of the build.
        const char* p = XMIV_PRODUCT_VERSION;
        for (int i = 0; i < 3 && *p; ++i) {
            uint32_t v = 0;
            while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<uint32_t>(*p++ - '0');
            product[i] = static_cast<uint16_t>(v);
            if (*p == '.') ++p;
        }
    }
    for (int i = 0; i < 4; ++i) {
        r.fileVersion[i] = file[i];
        r.productVersion[i] = product[i];
    }
    r.hasTranslation = true;
    r.language = 3081;
    r.codePage = 1200;
    plat::String* t = owned->texts;
    t[2] = description;                                  // FileDescription
    t[3] = u"3-0-6-ena";                                 // FileVersion
    t[4] = internalName;                                 // InternalName
    t[5] = internalName;                                 // OriginalFilename
    t[6] = u"Copyright \u00A9 the XMIV developers";      // LegalCopyright
    t[8] = u"XMIV tool set";                             // ProductName
    t[9] = plat::String::FromUtf8(XMIV_PRODUCT_VERSION); // ProductVersion
    for (int i = 0; i < plat::kVersionTextCount; ++i)
        r.texts[i] = t[i].IsEmpty() ? nullptr : t[i].c_str();
    plat::RegisterVersionRecord(module, &r);
    Records()[module.ToStd()] = std::move(owned);
}
