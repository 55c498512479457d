// Time and date commands: seconds of the day (60), days since the base date
// (61), the stored time record and its parts (62, 64, 65), the base date
// (63) and the tick counter (66).
//
// The base date (state 63, a mivDateRecord holding an OLE date) and the
// stored record (state 64, a mivTimeRecord) live in the interpreter. Time
// comes from plat::Clock and plat::LocalTime, so a test clock makes every
// command deterministic.
#include "commands/TimeCommands.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "platform/Clock.h"

namespace {

// Days from 1 January 1970 back to 30 December 1899, the OLE day zero.
constexpr int64_t kOleEpochDays = -25569;
constexpr int64_t kSecondsPerDay = 86400;
// Half a second in days: days since the base date are rounded by it.
constexpr double kHalfSecond = 1.0 / 172800.0;


bool IsLeapYear(int64_t year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint32_t DaysInMonth(int64_t year, uint32_t month) noexcept {
    static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

// Breaks a time stamp (seconds since 1970, UTC) into a record.
mivTimeRecord UtcRecord(int64_t seconds, uint16_t milliseconds) noexcept {
    int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    int64_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    mivCivilFromDays(days, year, month, day);
    mivTimeRecord record;
    record.year = static_cast<uint16_t>(year);
    record.month = static_cast<uint16_t>(month);
    record.day = static_cast<uint16_t>(day);
    record.hour = static_cast<uint16_t>(rest / 3600);
    record.minute = static_cast<uint16_t>(rest / 60 % 60);
    record.second = static_cast<uint16_t>(rest % 60);
    record.milliseconds = milliseconds;
    // 1 January 1970 was a Thursday (5 in the 1..7 numbering from Sunday).
    record.dayOfWeek = static_cast<uint16_t>(((days % 7 + 7 + 4) % 7) + 1);
    return record;
}

mivTimeRecord LocalRecord(int64_t seconds, uint16_t milliseconds) {
    const std::tm local = plat::LocalTime(seconds);
    mivTimeRecord record;
    record.year = static_cast<uint16_t>(local.tm_year + 1900);
    record.month = static_cast<uint16_t>(local.tm_mon + 1);
    record.day = static_cast<uint16_t>(local.tm_mday);
    record.hour = static_cast<uint16_t>(local.tm_hour);
    record.minute = static_cast<uint16_t>(local.tm_min);
    record.second = static_cast<uint16_t>(local.tm_sec);
    record.milliseconds = milliseconds;
    record.dayOfWeek = static_cast<uint16_t>(local.tm_wday + 1);
    return record;
}

// The current time stamp with its milliseconds (see mivCurrentTime).
void Now(int64_t& seconds, uint16_t& milliseconds) {
    plat::ClockService& clock = plat::Clock();
    if (dynamic_cast<plat::SystemClock*>(&clock) != nullptr) {
        timespec ts{};
        if (timespec_get(&ts, TIME_UTC) == TIME_UTC) {
            seconds = static_cast<int64_t>(ts.tv_sec);
            milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
            return;
        }
    }
    seconds = clock.Now();
    milliseconds = 0;
}

bool IsValidRecord(const mivTimeRecord& r) noexcept {
    return mivIsValidDateTime(r.year, r.month, r.day, r.hour, r.minute, r.second);
}

double RecordLinearDays(const mivTimeRecord& r) noexcept {
    return mivLinearDays(r.year, r.month, r.day, r.hour, r.minute, r.second);
}

mivTimeRecord GetRecord(mivAppInterpreter& interpreter) {
    mivTimeRecord record;
    if (const void* state = interpreter.GetCommandState(64))
        std::memcpy(&record, state, sizeof record);
    return record;
}

void SetRecord(mivAppInterpreter& interpreter, const mivTimeRecord& record) {
    mivTimeRecord copy = record;
    interpreter.SetCommandState(64, &copy);
}

// Pushes three record parts as INT, the last on top.
[[nodiscard]] mivResult PushParts(mivAppInterpreter& interpreter, uint16_t first, uint16_t second, uint16_t third) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivResult rc = mivPushInt(stack, first);
    if (rc == mivRC::SUCCESS) rc = mivPushInt(stack, second);
    if (rc == mivRC::SUCCESS) rc = mivPushInt(stack, third);
    return rc;
}

// Command 64 with a part SEQ: year, month, day, hour, minute, second,
// milliseconds, day of week (at most eight parts are read).
[[nodiscard]] mivResult SetRecordFromParts(mivAppInterpreter& interpreter, const mivSequence& parts) {
    int32_t count = parts.GetCount();
    if (count == 0) {
        SetRecord(interpreter, mivCurrentTime(false));
        return mivRC::SUCCESS;
    }
    if (count > 8) count = 8;
    uint16_t values[8] = {0, 1, 1, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const mivObject* part = parts.At(i);
        if (part->GetType() != mivType::INT) return mivRC::BAD_OBJ_TYPE;
        values[i] = static_cast<uint16_t>(part->GetUInt());
    }
    if (!mivIsValidDateTime(values[0], values[1], values[2], values[3], values[4], values[5]))
        return mivRC::BAD_OBJ_VAL;
    mivTimeRecord record;
    record.year = values[0];
    record.month = values[1];
    record.day = values[2];
    record.hour = values[3];
    record.minute = values[4];
    record.second = values[5];
    record.milliseconds = values[6];
    record.dayOfWeek = values[7];
    SetRecord(interpreter, record);
    return mivRC::SUCCESS;
}

// Command 64 with NULL: the record as a part SEQ.
[[nodiscard]] mivResult PushRecordParts(mivAppInterpreter& interpreter) {
    const mivTimeRecord r = GetRecord(interpreter);
    mivObject sequence;
    mivMakeSequence(sequence, 8);
    mivSequence& parts = *sequence.GetSequence();
    for (uint16_t value :
         {r.year, r.month, r.day, r.hour, r.minute, r.second, r.milliseconds, r.dayOfWeek})
        mivAppendInt(parts, value);
    return interpreter.GetObjectStack().Push(sequence);
}

}  // namespace

// ---------------------------------------------------------------------------
// Calendar arithmetic
// ---------------------------------------------------------------------------

int64_t mivDaysFromCivil(int64_t year, uint32_t month, uint32_t day) noexcept {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void mivCivilFromDays(int64_t days, int64_t& year, uint32_t& month, uint32_t& day) noexcept {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<uint32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

bool mivIsValidDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                        uint32_t minute, uint32_t second) noexcept {
    if (year < 100 || year > 9999) return false;
    if (month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    return hour < 24 && minute < 60 && second < 60;
}

double mivLinearDays(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                     uint32_t second) noexcept {
    const int64_t days = mivDaysFromCivil(year, month, day) - kOleEpochDays;
    const double seconds = static_cast<double>(hour * 3600u + minute * 60u + second);
    return static_cast<double>(days) + seconds / static_cast<double>(kSecondsPerDay);
}

double mivOleFromLinear(double linear) noexcept {
    if (linear >= 0.0) return linear;
    const double whole = std::floor(linear);
    const double fraction = linear - whole;
    return fraction == 0.0 ? whole : whole - fraction;
}

double mivLinearFromOle(double ole) noexcept {
    if (ole >= 0.0) return ole;
    const double whole = std::trunc(ole);
    return whole + (whole - ole);
}

mivTimeRecord mivCurrentTime(bool local) {
    int64_t seconds = 0;
    uint16_t milliseconds = 0;
    Now(seconds, milliseconds);
    return local ? LocalRecord(seconds, milliseconds) : UtcRecord(seconds, milliseconds);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

// 60: seconds since local midnight, with the milliseconds as the fraction.
[[nodiscard]] mivResult mivCmdSecondsOfDay(mivAppInterpreter& interpreter) {
    const mivTimeRecord now = mivCurrentTime(true);
    const double seconds = static_cast<double>(now.hour) * 3600.0 +
                           static_cast<double>(now.minute) * 60.0 +
                           static_cast<double>(now.second) +
                           static_cast<double>(now.milliseconds) / 1000.0;
    return mivPushDec(interpreter.GetObjectStack(), seconds);
}

// 61: pops INT mode; pushes the whole days from the base date to the current
// local date and time (0, 1), the stored record (2) or day zero (others).
[[nodiscard]] mivResult mivCmdDaysSinceBaseDate(mivAppInterpreter& interpreter) {
    int32_t mode = 0;
    const mivResult rc = mivPopInt(interpreter.GetObjectStack(), mode);
    if (rc != mivRC::SUCCESS) return rc;
    double date = 0.0;
    if (mode == 0 || mode == 1) {
        const mivTimeRecord now = mivCurrentTime(true);
        if (IsValidRecord(now)) date = RecordLinearDays(now);
    } else if (mode == 2) {
        const mivTimeRecord record = GetRecord(interpreter);
        if (IsValidRecord(record)) date = RecordLinearDays(record);
    }
    double base = 0.0;
    if (const auto* baseDate = static_cast<const mivDateRecord*>(interpreter.GetCommandState(63)))
        base = mivLinearFromOle(baseDate->date);
    const double span = date - base;
    const double rounded = span >= 0.0 ? span + kHalfSecond : span - kHalfSecond;
    // Dates lie within years 100..9999, so the count fits an INT.
    return mivPushInt(interpreter.GetObjectStack(), static_cast<int32_t>(std::trunc(rounded)));
}

// 62: pushes year, month and day of the stored record (day on top).
[[nodiscard]] mivResult mivCmdTimeRecordDate(mivAppInterpreter& interpreter) {
    const mivTimeRecord r = GetRecord(interpreter);
    return PushParts(interpreter, r.year, r.month, r.day);
}

// 63: pops INT day, month, year; the base date becomes that day at 00:00.
[[nodiscard]] mivResult mivCmdSetBaseDate(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    mivResult rc = mivPopInt(stack, day);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, month);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, year);
    if (rc != mivRC::SUCCESS) return rc;
    // The parts are taken as 16-bit unsigned numbers.
    const uint16_t y = static_cast<uint16_t>(year);
    const uint16_t m = static_cast<uint16_t>(month);
    const uint16_t d = static_cast<uint16_t>(day);
    if (!mivIsValidDateTime(y, m, d, 0, 0, 0)) return mivRC::BAD_OBJ_VAL;
    mivDateRecord base;
    base.date = mivOleFromLinear(mivLinearDays(y, m, d, 0, 0, 0));
    base.status = 0;
    interpreter.SetCommandState(63, &base);
    return mivRC::SUCCESS;
}

// 64: INT 1 stores the local time, INT 2 turns the stored record from UTC
// into local time (other values change nothing); a part SEQ stores its parts
// (an empty one the current UTC time); NULL pushes the record as a part SEQ.
[[nodiscard]] mivResult mivCmdTimeRecord(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject argument;
    switch (type) {
    case mivType::INT: {
        if ((rc = stack.Pop(argument)) != mivRC::SUCCESS) return rc;
        const int32_t mode = argument.GetInt();
        if (mode == 1) {
            SetRecord(interpreter, mivCurrentTime(true));
        } else if (mode == 2) {
            // A record that is no valid date (or lies before 1601, where the
            // platform's file times begin) has no local time: it stays.
            const mivTimeRecord r = GetRecord(interpreter);
            if (IsValidRecord(r) && r.year >= 1601) {
                const int64_t seconds =
                    mivDaysFromCivil(r.year, r.month, r.day) * kSecondsPerDay + r.hour * 3600 +
                    r.minute * 60 + r.second;
                SetRecord(interpreter, LocalRecord(seconds, r.milliseconds));
            }
        }
        return mivRC::SUCCESS;
    }
    case mivType::SEQ:
        if ((rc = stack.Pop(argument)) != mivRC::SUCCESS) return rc;
        return SetRecordFromParts(interpreter, *argument.GetSequence());
    case mivType::NUL:
        if ((rc = stack.Drop()) != mivRC::SUCCESS) return rc;
        return PushRecordParts(interpreter);
    default: return mivRC::BAD_OBJ_TYPE;
    }
}

// 65: pushes second, minute and hour of the stored record (hour on top).
[[nodiscard]] mivResult mivCmdTimeRecordTime(mivAppInterpreter& interpreter) {
    const mivTimeRecord r = GetRecord(interpreter);
    return PushParts(interpreter, r.second, r.minute, r.hour);
}

// 66: pushes the tick count in milliseconds (wrapping to negative INTs).
[[nodiscard]] mivResult mivCmdTickCount(mivAppInterpreter& interpreter) {
    return mivPushInt(interpreter.GetObjectStack(), static_cast<int32_t>(plat::GetTickCount()));
}
