// Folder listing: 159 lists the entries of a folder (optionally of all its
// subfolders, optionally filtered by name patterns) through the directory
// lister and gives one eleven-element sequence per entry: depth,
// attributes, creation, last-access and last-write time (date-time
// sequences), size high and low, full path, name offset, error kind, system
// error.
//
// Times are local time (the lister's form); option 16 makes a time that
// cannot be converted a fatal error instead of a sequence of -1. A folder
// that does not exist gives one error record (kind 33, system error 3 "path
// not found", the folder's text) and the result 0x10020, as a folder that
// cannot be read does.
#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/FileCommands.h"
#include "commands/TimeCommands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "foundation/DirectoryLister.h"
#include "foundation/FilePath.h"
#include "platform/Errors.h"

namespace {


// Elements of one record sequence.
constexpr uint32_t kRecordElements = 11;

// The calendar fields of a lister time; false when it has none.
bool CalendarOf(const qelFileRecord::DateTime& time, mivCalendarTime& out) {
    if (time.status != 0 || !std::isfinite(time.date) || std::fabs(time.date) > 3.0e6)
        return false;
    // Automation dates before the epoch keep the time of day as a positive
    // fraction behind a negative day number.
    double whole = std::trunc(time.date);
    int64_t seconds = std::llround(std::fabs(time.date - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += time.date < 0 ? -1.0 : 1.0;
    }
    int64_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    mivCivilFromDays(static_cast<int64_t>(whole) - 25569, year, month, day);
    out.year = static_cast<int32_t>(year);
    out.month = static_cast<int32_t>(month);
    out.day = static_cast<int32_t>(day);
    out.hour = static_cast<int32_t>(seconds / 3600);
    out.minute = static_cast<int32_t>(seconds / 60 % 60);
    out.second = static_cast<int32_t>(seconds % 60);
    return true;
}

void AppendTime(mivSequence& sequence, const qelFileRecord::DateTime& time) {
    mivCalendarTime calendar;
    const bool valid = CalendarOf(time, calendar);
    mivObject element;
    mivDateTimeToSeq(element, calendar, valid);
    sequence.MoveIn(element);
}

// One record as its eleven-element sequence, appended to `list`.
void AppendRecord(mivSequence& list, const qelFileRecord& record) {
    mivObject item;
    mivMakeSequence(item, kRecordElements);
    mivSequence& s = *item.GetSequence();
    mivAppendInt(s, record.level);
    mivAppendInt(s, static_cast<int32_t>(record.attributes));
    AppendTime(s, record.created);
    AppendTime(s, record.accessed);
    AppendTime(s, record.written);
    mivAppendInt(s, static_cast<int32_t>(record.sizeHigh));
    mivAppendInt(s, static_cast<int32_t>(record.sizeLow));
    mivObject path;
    path.SetString(mivCreate::STR, mivSystemText(plat::String(record.name)));
    s.MoveIn(path);
    mivAppendInt(s, record.baseLength);
    mivAppendInt(s, record.error);
    mivAppendInt(s, static_cast<int32_t>(record.systemError));
    list.MoveIn(item);
}

}  // namespace

// 159: [INT options] [SEQ filters] [STR folder] -> SEQ records, INT result
[[nodiscard]] mivResult mivCmdListFolder(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject folderObject;
    mivResult rc = mivPopTyped(stack, folderObject, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject filterObject;  // holds the filter sequence for the command's time
    rc = mivPopTyped(stack, filterObject, mivType::SEQ);
    if (rc != mivRC::SUCCESS) return rc;
    int32_t options = 0;
    rc = mivPopInt(stack, options);
    if (rc != mivRC::SUCCESS) return rc;

    const mivSequence& filters = *filterObject.GetSequence();
    const int32_t filterCount = filters.GetCount();
    std::vector<const char16_t*> patterns;
    patterns.reserve(static_cast<size_t>(filterCount) + 1);
    for (int32_t i = 0; i < filterCount; ++i) {
        const mivObject* element = filters.At(i);
        if (element->GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
        patterns.push_back(element->GetString().c_str());
    }
    patterns.push_back(nullptr);

    const plat::String folder = folderObject.GetString();
    const uint16_t flags = static_cast<uint16_t>(static_cast<uint32_t>(options) & 0xFFFFu);
    qelDirLister lister;
    int32_t result;
    const qelFilePath folderPath(folder);
    if (!folder.IsEmpty() && !folderPath.Exists(1) && !folderPath.Exists(2) &&
        !folderPath.Exists(3)) {
        // The lister takes a missing folder for an empty one; the script is
        // told that the folder is not there.
        qelFileRecord* record = lister.AppendRecord();
        const std::u16string_view text =
            folder.View().substr(0, static_cast<size_t>(qelFileRecord::kNameCapacity - 1));
        std::copy(text.begin(), text.end(), record->name);
        record->name[text.size()] = 0;
        record->error = qelDirLister::kErrorUnreadable;
        record->systemError = plat::ERROR_PATH_NOT_FOUND;
        result = qelDirLister::kScanIncomplete;
    } else {
        result = lister.Scan(folder, filterCount > 0 ? patterns.data() : nullptr, flags);
    }

    const int32_t count = lister.GetCount();
    mivObject list;
    mivMakeSequence(list, static_cast<uint32_t>(count > 0 ? count : 1));
    for (int32_t i = 0; i < count; ++i) AppendRecord(*list.GetSequence(), *lister.RecordAt(i));
    rc = stack.Push(list);
    if (rc != mivRC::SUCCESS) return rc;
    return mivPushInt(stack, result);
}
