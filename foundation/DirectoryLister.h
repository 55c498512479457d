// The directory lister: lists the entries of a folder, and with a flag those
// of its subfolders, into an array of file records (one per file or folder
// with its full name, attributes, three times and size), plus error records
// for folders that could not be read.
//
// Names are full names: the base path (absolute unless told otherwise, "/"
// between folders) followed by the entry's name; a folder's name ends with
// "/". Names cross from the system as UTF-8 (platform/Path.h), so no name is
// lost. The name field holds the platform's longest path; a folder whose
// entries' full names would not fit gives an error record with error 23.
//
// Symbolic links are listed with the attributes, times and size of what they
// point to, plus FILE_ATTRIBUTE_REPARSE_POINT; a linked folder is listed but
// never descended, so a link that points back up the tree cannot make a scan
// endless.
//
// Times are automation dates (days since 30 December 1899, the fraction the
// time of day) in local time, to the second. The creation time is the birth
// time where the file system records one, else the last write time.
#pragma once

#include <cstdint>

#include "foundation/ChunkArray.h"
#include "platform/Path.h"
#include "platform/String.h"

class qelPtrList;

// One entry of a listing (plain data, copied byte for byte).
struct qelFileRecord {
    static constexpr int kNameCapacity = plat::kMaxPath;

    struct DateTime {
        double date = 0.0;   // days since 30 December 1899
        int32_t status = 0;  // 0 valid, 1 invalid
    };

    // Depth: 1 for an entry of the scanned folder, one more per subfolder
    // level; -1 in a fresh record (an error record of a subfolder therefore
    // shows 0 once merged one level up).
    int32_t level = -1;
    uint32_t attributes = 0;  // FILE_ATTRIBUTE_... (0x10 a folder)
    DateTime created;
    DateTime accessed;
    DateTime written;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    char16_t name[kNameCapacity] = {};  // zero-terminated full name
    int32_t baseLength = 0;             // characters of the base path in name
    int32_t error = 0;                  // 0, or kErrorUnreadable / kErrorNoFullPath
    uint32_t systemError = 0;           // Windows error number of the failure

    // The entry's own name (behind the base path).
    const char16_t* OwnName() const noexcept { return name + baseLength; }
    uint64_t GetSize() const noexcept { return (uint64_t{sizeHigh} << 32) | sizeLow; }
};

class qelDirLister : public qelChunkArray {
public:
    // Scan flags.
    static constexpr uint16_t kRecurse = 0x01;         // descend into subfolders
    static constexpr uint16_t kFilterFolders = 0x02;   // patterns apply to folders too
    static constexpr uint16_t kFilesOnly = 0x04;       // no records for folders
    static constexpr uint16_t kBaseGiven = 0x08;       // the path is the base path as it is
    static constexpr uint16_t kCheckedLocalTime = 0x10;  // a failed time conversion is fatal

    // Result of a scan that met a folder it could not read or make absolute.
    static constexpr int32_t kScanIncomplete = 0x10020;
    // Error of an error record.
    static constexpr int32_t kErrorUnreadable = 33;  // could not be searched or read to the end
    static constexpr int32_t kErrorNoFullPath = 23;  // its full path could not be formed

    qelDirLister();
    ~qelDirLister() override;

    // Appends records for the entries of the folder (null or empty: the
    // current folder). patterns: null, or name patterns ended by a null
    // entry; an entry must match one of them (folders only with
    // kFilterFolders). The records already held stay in front. Answers 0, or
    // kScanIncomplete when a folder could not be read (error records tell
    // which); a folder that does not exist is an empty result.
    int32_t Scan(const char16_t* path, const char16_t* const* patterns, uint16_t flags);
    int32_t Scan(const plat::String& path, const char16_t* const* patterns, uint16_t flags) {
        return Scan(path.c_str(), patterns, flags);
    }

    // Appends a fresh record and returns it.
    qelFileRecord* AppendRecord();
    qelFileRecord* RecordAt(int32_t index) const noexcept {
        return static_cast<qelFileRecord*>(GetAt(index));
    }
    // Removes all records.
    void Clear();
    // Removes every record from index to the end (0: Clear). Answers 0.
    int32_t RemoveFrom(int32_t index);
    // Removes count records from index, keeping the cursor; answers the new
    // count (the count when index is past the end).
    int32_t DeleteRecords(int32_t index, int32_t count);
    // Removes every record whose index the list holds; answers the new
    // count. Null changes nothing.
    int32_t RemoveListed(qelPtrList* indexes);
    // Inserts a fresh record (a copy of record when given) before the one at
    // index (at the end when index is negative or past it). Answers the new
    // count.
    int32_t InsertRecord(const qelFileRecord* record, int32_t index);
    // Inserts copies of all records of other at index (as InsertRecord).
    // Answers the new count (unchanged for null).
    int32_t InsertArray(qelDirLister* other, int32_t index);
    // Replaces the records with copies of other's (none for null).
    void Assign(qelDirLister* other);

    // True when the entry name matches the pattern: letters compare without
    // regard to case, except a character written after a backslash in the
    // pattern, which keeps its case (qelUtilities::WildcardMatch).
    static bool MatchName(const char16_t* name, const char16_t* pattern);

    // Element operations: the key is the name, compared ordinally.
    int32_t Compare(const void* a, const void* b) override;
    const void* KeyOf(const void* element) override;
    void DestroyElement(void* element) override;
    const void* CopySource(const void* element) override;
    void CreateNew(qelChunkArray*& result) override;

private:
    // Inserts count fresh records before index; answers the first position.
    int32_t InsertFresh(int32_t index, int32_t count);
    // Appends an error record.
    void AppendError(const plat::String& name, int32_t error, uint32_t systemError);
};
