/*
 * Lists a folder's entries as fixed-size qelFileRecord elements of the chunked array, each holding
 * a full path, attributes, size, three local-time dates and a nesting level. Scan opens the folder
 * through the file service, reads it with readdir, asks statx about each entry relative to the
 * open descriptor, filters names against wildcard patterns without regard to case, and appends one
 * record per kept entry. With recursion, each unlinked folder is scanned into a reused scratch
 * lister, whose records are copied in behind the folder's record one level deeper. The insert,
 * remove and assign helpers shift whole records and keep the cursor on the same record where it
 * survives.
 */
#include "foundation/DirectoryLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/FatalError.h"
#include "foundation/PtrList.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"
#include "platform/Errors.h"
#include "platform/File.h"

// The chunked array moves, copies and zero-fills elements as raw bytes (AppendNew, AppendBytes,
// insertion at the cursor), so a record must carry nothing that a byte copy would break.
static_assert(std::is_trivially_copyable_v<qelFileRecord>,
              "file records are copied byte for byte");

namespace {

// Set on the attributes of every entry found to be a link, beside whatever its target reports.
constexpr uint32_t kAttributeReparsePoint = 0x400;

// An empty path gives false; the last character is checked with the platform's rule, not only for
// '/'.
bool EndsWithSeparator(const plat::String& path) {
    const int n = path.GetLength();
    return n > 0 && plat::IsPathSeparator(path[n - 1]);
}

// Closes a directory stream on every exit.
struct DirCloser {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The current folder, or an empty string when it cannot be read.
plat::String CurrentFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return plat::PathFromNative(std::string_view(buffer.data()));
        // The buffer doubles on ERANGE from 4096 bytes; once a 2 MiB buffer has failed (size above
        // 1 << 20) the folder counts as unreadable and the empty string comes back, as on any
        // other error.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return plat::String();
        buffer.resize(buffer.size() * 2);
    }
}

// The absolute form of a path with "." and ".." folded, as the platform's
// full-path function makes it. False when the current folder is needed and
// cannot be read.
bool FullPath(const plat::String& path, plat::String& full) {
    plat::String joined = plat::NormalizePath(path);
    // Only a path not starting with '/' after normalising is relative and gets the current folder
    // in front.
    if (joined.IsEmpty() || joined[0] != u'/') {
        const plat::String current = CurrentFolder();
        if (current.IsEmpty()) return false;
        joined = current + u"/" + joined;
    }
    std::vector<std::u16string_view> parts;
    const std::u16string_view view = joined.View();
    size_t i = 0;
    // Splits on '/': ".." drops the previous part (nothing above the root), "." and empty parts
    // vanish; e.g. "/a/b/../c/./" gives parts a, c and then "/a/c", with no trailing slash, or "/"
    // when no part is left.
    while (i < view.size()) {
        size_t slash = view.find(u'/', i);
        if (slash == std::u16string_view::npos) slash = view.size();
        const std::u16string_view part = view.substr(i, slash - i);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::u16string out;
    for (const std::u16string_view part : parts) {
        out += u'/';
        out += part;
    }
    if (out.empty()) out = u"/";
    full = plat::String(std::u16string_view(out));
    return true;
}

// Days from 1 January 1970 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) noexcept {
    // Counts years from March so that a leap day ends the year, then splits them into 400-year
    // eras of 146097 days; for 1970-01-01, y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A time stamp as a local-time automation date (to the second).
qelFileRecord::DateTime ToDateTime(int64_t seconds, bool checked) {
    qelFileRecord::DateTime result;
    const time_t t = static_cast<time_t>(seconds);
    struct tm local;
    // With checked set a failed conversion is fatal; otherwise the result only gets status 1 and
    // keeps its default date.
    if (localtime_r(&t, &local) == nullptr) {
        if (checked) qelFatalError::Raise(qelErrPlatformCall, plat::LastWinError());
        result.status = 1;
        return result;
    }
    // Days counted from 1899-12-30, so 1900-01-01 gives 2, and at 12:00:00 the fraction of 0.5
    // makes 2.5; 1899-12-29 at 18:00 gives -1 - 0.75 = -1.75.
    const int64_t days = DaysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1LL, local.tm_mday) -
                         DaysFromCivil(1899, 12, 30);
    const double fraction =
        (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
    // Automation dates before the epoch keep the time of day as a positive
    // fraction behind a negative day number.
    result.date = days >= 0 ? static_cast<double>(days) + fraction
                            : static_cast<double>(days) - fraction;
    return result;
}

// Copies a name into a record's name field; false when it does not fit.
bool StoreName(qelFileRecord& record, std::u16string_view text) {
    // The terminating zero needs a slot too, so at most kNameCapacity - 1 code units fit.
    if (text.size() >= static_cast<size_t>(qelFileRecord::kNameCapacity)) return false;
    std::memcpy(record.name, text.data(), text.size() * sizeof(char16_t));
    record.name[text.size()] = 0;
    return true;
}

// What the lister records of one entry.
struct EntryInfo {
    bool found = false;     // the entry's details could be read
    bool isFolder = false;  // a folder (or a link to one)
    bool isLink = false;
    uint32_t attributes = 0;
    uint64_t size = 0;
    // Whole seconds since 1970 as statx reports them.
    int64_t created = 0, accessed = 0, written = 0;
};

// Read-only means no write bit for anyone; a leading '.' makes an entry hidden; folders report
// size 0; without a birth time from the file system, created falls back to the modification time.
void FillInfo(const struct statx& st, const char* name, EntryInfo& info) {
    info.found = true;
    info.isFolder = S_ISDIR(st.stx_mode);
    uint32_t attributes = 0;
    if (info.isFolder) attributes |= plat::FILE_ATTRIBUTE_DIRECTORY;
    if ((st.stx_mode & 0222) == 0) attributes |= plat::FILE_ATTRIBUTE_READONLY;
    if (name[0] == '.') attributes |= plat::FILE_ATTRIBUTE_HIDDEN;
    info.attributes = attributes;
    info.size = info.isFolder ? 0 : st.stx_size;
    info.accessed = st.stx_atime.tv_sec;
    info.written = st.stx_mtime.tv_sec;
    info.created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec;
}

// The first statx does not follow links so that a link is seen as one; only when it fails does the
// entry rely on d_type, and then found stays false and no size or times are known.
EntryInfo ReadEntry(int dirFd, const struct dirent* entry) {
    EntryInfo info;
    struct statx st;
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (statx(dirFd, entry->d_name, AT_SYMLINK_NOFOLLOW, mask, &st) == 0) {
        if (S_ISLNK(st.stx_mode)) {
            info.isLink = true;
            struct statx target;
            // A link shows what it points to; a dangling one shows itself.
            FillInfo(statx(dirFd, entry->d_name, 0, mask, &target) == 0 ? target : st,
                     entry->d_name, info);
        } else {
            FillInfo(st, entry->d_name, info);
        }
    } else {
        // Listed without details (a folder that may be read but not entered).
        info.isFolder = entry->d_type == DT_DIR;
        info.attributes = info.isFolder ? plat::FILE_ATTRIBUTE_DIRECTORY : 0;
        if (entry->d_name[0] == '.') info.attributes |= plat::FILE_ATTRIBUTE_HIDDEN;
        info.isLink = entry->d_type == DT_LNK;
    }
    if (info.isLink) info.attributes |= kAttributeReparsePoint;
    // An entry with no other attribute bit still gets a non-zero value.
    if (info.attributes == 0) info.attributes = plat::FILE_ATTRIBUTE_NORMAL;
    return info;
}

}  // namespace

// Every element is one whole record, so positions of the array are record indexes.
qelDirLister::qelDirLister() { SetElementSize(sizeof(qelFileRecord)); }

qelDirLister::~qelDirLister() = default;

// Keys are record names (KeyOf); they compare by UTF-16 code unit, with case, and a null key goes
// before any name: "ab" against "abc" stops at the terminator and gives -1.
int32_t qelDirLister::Compare(const void* a, const void* b) {
    const auto* x = static_cast<const char16_t*>(a);
    const auto* y = static_cast<const char16_t*>(b);
    if (x == nullptr || y == nullptr) return (x != nullptr) - (y != nullptr);
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

// Find, Sort and duplicate removal therefore go by the full path stored in the name.
const void* qelDirLister::KeyOf(const void* element) {
    return element != nullptr ? static_cast<const qelFileRecord*>(element)->name : nullptr;
}

// Records own nothing outside their bytes, so leaving the array needs no release.
void qelDirLister::DestroyElement(void* element) { (void)element; }

const void* qelDirLister::CopySource(const void* element) { return element; }

void qelDirLister::CreateNew(qelChunkArray*& result) { result = new qelDirLister(); }

// AppendNew gives zero bytes; assigning a default record then sets the member defaults that zero
// bytes may not match.
qelFileRecord* qelDirLister::AppendRecord() {
    auto* record = static_cast<qelFileRecord*>(AppendNew());
    *record = qelFileRecord();
    return record;
}

void qelDirLister::Clear() { Reset(0); }

// A negative index, or one not below the count, leaves the records alone; the result is always 0.
int32_t qelDirLister::RemoveFrom(int32_t index) {
    if (index == 0)
        Clear();
    else if (index > 0)
        TruncateElements(index);
    return 0;
}

int32_t qelDirLister::DeleteRecords(int32_t index, int32_t count) {
    return qelRemoveRange(*this, index, count);
}

int32_t qelDirLister::RemoveListed(qelPtrList* indexes) {
    if (indexes == nullptr) return GetCount();
    return RemoveElementsAt(*indexes);
}

// An index outside 0..count appends. The cursor is put on the record before index so that
// InsertAtCursor places the new ones at index; index 0 passes -1, which clears the cursor and
// inserts at the front.
int32_t qelDirLister::InsertFresh(int32_t index, int32_t count) {
    const int32_t n = GetCount();
    if (index < 0 || index > n) index = n;
    if (count <= 0) return index;
    const int32_t saved = GetCursor();
    SetCursor(index - 1);  // -1: no cursor, so the records go to the front
    InsertAtCursor(count);
    // Inserted slots are zero-filled; each gets the default record as AppendRecord gives.
    for (int32_t i = 0; i < count; ++i) *RecordAt(index + i) = qelFileRecord();
    // A cursor at or behind index moves with its record: cursor 5 with two records inserted at 3
    // becomes 7; no cursor (-1) stays cleared.
    SetCursor(saved >= index ? saved + count : saved);
    return index;
}

// Returns the new count; a null record inserts a default one.
int32_t qelDirLister::InsertRecord(const qelFileRecord* record, int32_t index) {
    qelFileRecord copy;
    // Insertion moves records, so a record read from this array is copied before its address can
    // change.
    if (record != nullptr) copy = *record;  // the record may live in this array
    const int32_t at = InsertFresh(index, 1);
    *RecordAt(at) = copy;
    return GetCount();
}

int32_t qelDirLister::InsertArray(qelDirLister* other, int32_t index) {
    if (other == nullptr) return GetCount();
    // Inserting an array into itself would read records that the insertion is shifting, so a
    // separate copy is inserted instead.
    if (other == this) {
        qelDirLister copy;
        copy.Assign(this);
        return InsertArray(&copy, index);
    }
    const int32_t n = other->GetCount();
    const int32_t at = InsertFresh(index, n);
    for (int32_t i = 0; i < n; ++i) *RecordAt(at + i) = *other->RecordAt(i);
    return GetCount();
}

void qelDirLister::Assign(qelDirLister* other) {
    if (other == this) return;
    Reset(0);
    // A null source leaves this lister empty, not unchanged.
    if (other == nullptr) return;
    const int32_t n = other->GetCount();
    for (int32_t i = 0; i < n; ++i) AppendBytes(other->RecordAt(i));
}

// Null name or pattern never matches. Both sides are lowered before WildcardMatch; in the pattern,
// a backslash and the character after it keep their case, and a character whose lower form lies
// beyond 0xFFFF stays as it is.
bool qelDirLister::MatchName(const char16_t* name, const char16_t* pattern) {
    if (name == nullptr || pattern == nullptr) return false;
    plat::String lowName(name);
    lowName.MakeLower();
    std::u16string lowPattern(pattern);
    bool escaped = false;
    for (char16_t& ch : lowPattern) {
        if (escaped) {
            escaped = false;  // the character after a backslash keeps its case
            continue;
        }
        if (ch == u'\\') {
            escaped = true;
            continue;
        }
        const char32_t lower = plat::ToLower(ch);
        if (lower <= 0xFFFF) ch = static_cast<char16_t>(lower);
    }
    return qelUtilities::WildcardMatch(lowName.c_str(), lowPattern.c_str()) != nullptr;
}

// The name is cut to kNameCapacity - 1 code units first, so StoreName always succeeds and the
// error record always names something.
void qelDirLister::AppendError(const plat::String& name, int32_t error, uint32_t systemError) {
    qelFileRecord* record = AppendRecord();
    std::u16string_view text = name.View();
    const auto capacity = static_cast<size_t>(qelFileRecord::kNameCapacity - 1);
    if (text.size() > capacity) text = text.substr(0, capacity);
    StoreName(*record, text);
    record->error = error;
    record->systemError = systemError;
}

// Returns 0 or kScanIncomplete; problems become error records among the entries, and a folder that
// does not exist gives 0 with nothing appended.
int32_t qelDirLister::Scan(const char16_t* path, const char16_t* const* patterns, uint16_t flags) {
    const bool current = path == nullptr || *path == 0;
    const plat::String given = current ? plat::String(u".") : plat::String(path);

    // The folder is opened through the file service (so that tests can make
    // it fail), then read through a descriptor of its own.
    plat::FileSystem& files = plat::Files();
    plat::FileSystem::Handle folder = plat::FileSystem::kNoHandle;
    uint32_t err = files.OpenFolder(plat::FullFilePath(given), &folder);
    DirHandle dir;
    if (err == 0) {
        // The handle is taken as a descriptor and duplicated, so closedir closes only the copy and
        // the file service can close its own handle at once.
        const int own = dup(static_cast<int>(folder));
        if (own >= 0) {
            dir.reset(fdopendir(own));
            if (!dir) ::close(own);
        }
        if (!dir) err = plat::LastWinError();
        (void)files.Close(folder);
    }
    if (!dir) {
        // A missing folder is not an error for the scan.
        if (err == plat::ERROR_FILE_NOT_FOUND) return 0;
        // For the current folder the error record names its absolute path when that can be read,
        // else ".".
        plat::String name = current ? CurrentFolder() : given;
        if (name.IsEmpty()) name = given;
        AppendError(name, kErrorUnreadable, err);
        return kScanIncomplete;
    }

    // The base path that every record's name begins with.
    plat::String base;
    // Sub-scans pass kBaseGiven, and a path ending in a separator is kept as given after
    // normalising; any other path is made absolute, e.g. "docs" in "/home/u" gives
    // "/home/u/docs/".
    if ((flags & kBaseGiven) != 0 || EndsWithSeparator(given)) {
        base = plat::NormalizePath(given);
        if (!EndsWithSeparator(base)) base += u'/';
    } else {
        plat::String full;
        if (!FullPath(given, full)) {
            AppendError(given, kErrorNoFullPath, plat::LastWinError());
            return kScanIncomplete;
        }
        base = full;
        if (!EndsWithSeparator(base)) base += u'/';
    }
    // A base that fills the name field leaves no room for any entry's name.
    if (base.GetLength() >= qelFileRecord::kNameCapacity) {
        AppendError(given, kErrorNoFullPath, plat::ERROR_FILENAME_EXCED_RANGE);
        return kScanIncomplete;
    }

    const bool checkedTime = (flags & kCheckedLocalTime) != 0;
    // statx works relative to this descriptor, so entry names need no joining to look them up.
    const int dirFd = dirfd(dir.get());
    int32_t result = 0;
    std::unique_ptr<qelDirLister> scratch;
    std::u16string fullName;
    for (;;) {
        // readdir gives null both at the end and on error; only a cleared errno tells them apart.
        errno = 0;
        const struct dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                AppendError(given, kErrorUnreadable, plat::LastWinError());
                result = kScanIncomplete;
            }
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;

        const EntryInfo info = ReadEntry(dirFd, entry);
        const plat::String own = plat::PathFromNative(entry->d_name);

        // Files always pass through the patterns, folders only with kFilterFolders, so by default
        // every folder is recorded and descended; the pattern list ends at a null pointer and any
        // one match keeps the entry.
        if (patterns != nullptr && (!info.isFolder || (flags & kFilterFolders) != 0)) {
            bool matched = false;
            for (const char16_t* const* p = patterns; *p != nullptr && !matched; ++p)
                matched = MatchName(own.c_str(), *p);
            if (!matched) continue;
        }

        fullName.assign(base.View());
        fullName += own.View();
        // A folder's name ends in '/', which also makes it a base for its own sub-scan.
        if (info.isFolder) fullName += u'/';
        // A name too long for the field gives an error record named by the base, and the entry is
        // neither recorded nor descended.
        if (fullName.size() >= static_cast<size_t>(qelFileRecord::kNameCapacity)) {
            AppendError(base, kErrorNoFullPath, plat::ERROR_FILENAME_EXCED_RANGE);
            result = kScanIncomplete;
            continue;
        }

        // kFilesOnly drops folder records, but their contents are still scanned when recursing.
        if ((flags & kFilesOnly) == 0 || !info.isFolder) {
            qelFileRecord* record = AppendRecord();
            // Entries found here are level 1; each copy up from a sub-scan adds 1, so a file two
            // folders down ends at level 3.
            record->level = 1;
            record->attributes = info.attributes;
            if (info.found) {
                record->created = ToDateTime(info.created, checkedTime);
                record->accessed = ToDateTime(info.accessed, checkedTime);
                record->written = ToDateTime(info.written, checkedTime);
            } else {
                record->created.status = record->accessed.status = record->written.status = 1;
            }
            record->sizeHigh = static_cast<uint32_t>(info.size >> 32);
            record->sizeLow = static_cast<uint32_t>(info.size);
            StoreName(*record, fullName);
            // baseLength marks where the entry's own part of the name starts; copied sub-scan
            // records keep the length of their own scan's base.
            record->baseLength = base.GetLength();
        }

        // Linked folders are not descended: a link back up the tree would
        // never end.
        if ((flags & kRecurse) != 0 && info.isFolder && !info.isLink) {
            // One scratch lister serves every sub-folder of this scan, emptied after each one is
            // copied in.
            if (!scratch) scratch = std::make_unique<qelDirLister>();
            const plat::String folder(std::u16string_view{fullName});
            if (scratch->Scan(folder, patterns, static_cast<uint16_t>(flags | kBaseGiven)) != 0)
                result = kScanIncomplete;
            // Whatever the sub-scan gathered, its error records included,
            // goes in here behind the folder's own record, one level down.
            const int32_t n = scratch->GetCount();
            for (int32_t i = 0; i < n; ++i) {
                auto* record = static_cast<qelFileRecord*>(AppendBytes(scratch->RecordAt(i)));
                record->level += 1;
            }
            // Clear resets the scratch lister to an empty block, ready for the next sub-folder.
            scratch->Clear();
        }
    }
    return result;
}
