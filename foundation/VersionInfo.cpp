/*
 * Reads one module's version record into qelVersionInfo in two stages: first the fixed numeric
 * fields and their dotted texts, then, only when the record has a translation, the standard texts
 * and the values split out of the FileVersion text. Names come from two global tables whose cells
 * are split at tab and line feed, taking the cell at a fixed distance from a matching cell. The
 * constructor sets those tables' delimiters. The flags record which stages finished.
 */
#include "foundation/VersionInfo.h"

#include "platform/Resources.h"

qelFieldString qelLanguageTable;
qelFieldString qelWindowsVersionTable;

namespace {

constexpr char16_t kTableDelimiters[] = u"\t\n";

// The cell `offset` places after the first cell equal to key; "[Unavailable]"
// when no cell matches or the cell does not exist.
plat::String CellAfter(const qelFieldString& table, const plat::String& key, int offset,
                       int direction) {
    // FindField answers a field number counted from 1, or 0 for no match; the range check catches
    // neighbours before the first or after the last cell. Example: key at field 5, offset 1,
    // direction -1 gives field 4.
    const int found = table.FindField(key);
    if (found == 0) return qelVersionInfo::kUnavailable;
    const int n = found + direction * offset;
    if (n < 1 || n > table.CountFields()) return qelVersionInfo::kUnavailable;
    return table.GetFields(n, 1).Text();
}

// Only leading digits count: "12ab" gives 12, while "" or "x1" gives 0.
uint32_t DecimalValue(const plat::String& text) {
    uint32_t value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t ch = text[i];
        if (ch < u'0' || ch > u'9') break;
        value = value * 10 + static_cast<uint32_t>(ch - u'0');
    }
    return value;
}

}  // namespace

qelVersionInfo::qelVersionInfo() {
    qelLanguageTable.delimiters = kTableDelimiters;
    qelWindowsVersionTable.delimiters = kTableDelimiters;
}

qelVersionInfo::~qelVersionInfo() = default;

// Index i is paired with record->texts[i] in Read, so this order must follow the record's text
// order; index must lie in 0..kVersionTextCount-1.
plat::String* qelVersionInfo::TextSlot(int index) {
    plat::String* slots[plat::kVersionTextCount] = {
        &comments,     &companyName,      &fileDescription, &fileVersionString,
        &internalName, &originalFilename, &legalCopyright,  &legalTrademarks,
        &productName,  &productVersionString, &privateBuild, &specialBuild};
    return slots[index];
}

// The numeric file and product versions read before this call are kept.
void qelVersionInfo::SetTextsUnspecified() {
    for (int i = 0; i < plat::kVersionTextCount; ++i) *TextSlot(i) = kUnspecified;
    versionText = kUnspecified;
    languageCode = kUnspecified;
    windowsVersionName = kUnspecified;
    languageName = kUnspecified;
    versionMajor = 0;
    versionMinor = 0;
    windowsVersion = 0;
}

uint32_t qelVersionInfo::Read(const char16_t* moduleName) {
    // Both bits are cleared first, so a failed read never reports stale stages, although the
    // fields keep their old values.
    flags &= ~(kFixedRead | kTextsRead);
    uint32_t error = 0;
    const plat::VersionRecord* record =
        plat::FindVersionRecord(moduleName ? plat::String(moduleName) : plat::String(), error);
    if (record == nullptr) return error;

    for (int i = 0; i < 4; ++i) {
        fileVersion[i] = record->fileVersion[i];
        productVersion[i] = record->productVersion[i];
    }
    flagsMask = record->flagsMask;
    fileFlags = record->fileFlags;
    fileOS = record->fileOS;
    fileType = record->fileType;
    fileSubtype = record->fileSubtype;
    fileVersionText = plat::String::Format(u"%u.%u.%u.%u", uint32_t{fileVersion[0]},
                                           uint32_t{fileVersion[1]}, uint32_t{fileVersion[2]},
                                           uint32_t{fileVersion[3]});
    productVersionText = plat::String::Format(
        u"%u.%u.%u.%u", uint32_t{productVersion[0]}, uint32_t{productVersion[1]},
        uint32_t{productVersion[2]}, uint32_t{productVersion[3]});
    // The language code is the cell before the identifier's cell.
    buildLanguageCode =
        CellAfter(qelLanguageTable, plat::String::Format(u"%u", uint32_t{fileVersion[3]}), 1, -1);
    flags |= kFixedRead;

    // A record without texts is still a success, but only kFixedRead is set.
    if (!record->hasTranslation) {
        SetTextsUnspecified();
        return 0;
    }
    for (int i = 0; i < plat::kVersionTextCount; ++i) {
        const char16_t* text = record->texts[i];
        *TextSlot(i) = text ? plat::String(text) : plat::String(kUnspecified);
    }
    // The FileVersion text split at "-".
    qelFieldString parts(fileVersionString);
    parts.delimiters = u"-";
    // For "3-0-6-ena": major 3, minor 0, versionText "3-0", windowsVersion 6, languageCode "ena".
    versionMajor = static_cast<uint16_t>(DecimalValue(parts.GetFields(1, 1)));
    versionMinor = static_cast<uint16_t>(DecimalValue(parts.GetFields(2, 1)));
    versionText = plat::String::Format(u"%u-%u", uint32_t{versionMajor}, uint32_t{versionMinor});
    const plat::String kind = parts.GetFields(3, 1);
    windowsVersion = DecimalValue(kind);
    languageCode = parts.GetFields(4, 1);
    // The Windows name is the cell just after the number, while the language name sits two cells
    // after the code.
    windowsVersionName = CellAfter(qelWindowsVersionTable, kind, 1, 1);
    languageName = CellAfter(qelLanguageTable, languageCode, 2, 1);
    flags |= kTextsRead;
    return 0;
}
