// Calendar arithmetic of the time and date commands (60..66).
//
// Dates are OLE automation dates: a double counting days from 30 December
// 1899 00:00, the fraction being the time of day. A date before that day
// has a negative whole part but a positive time fraction (-1.25 is 29
// December 1899 06:00), so the "linear" day count (-0.75 there) is used for
// differences.
//
// The stored time record of command 64 has the layout of the platform's
// system-time record: eight 16-bit parts.
#pragma once

#include <cstdint>

struct mivTimeRecord {
    uint16_t year = 0;
    uint16_t month = 0;      // 1..12
    uint16_t dayOfWeek = 0;  // as stored: 1 (Sunday) .. 7 from the clock
    uint16_t day = 0;        // 1..31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};
static_assert(sizeof(mivTimeRecord) == 16, "the time record is eight 16-bit parts");

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
int64_t mivDaysFromCivil(int64_t year, uint32_t month, uint32_t day) noexcept;
// The other way: the date of a day count since 1 January 1970.
void mivCivilFromDays(int64_t days, int64_t& year, uint32_t& month, uint32_t& day) noexcept;

// True when the six parts form a date the OLE date format holds (years
// 100..9999, a real day of the month, time of day below 24:00:00).
bool mivIsValidDateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                        uint32_t minute, uint32_t second) noexcept;

// Linear day count since 30 December 1899 of valid parts (time of day as
// the fraction).
double mivLinearDays(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                     uint32_t second) noexcept;

// OLE date <-> linear day count.
double mivOleFromLinear(double linear) noexcept;
double mivLinearFromOle(double ole) noexcept;

// The broken-down current time: local or UTC, with the day of week from 1
// (Sunday) to 7. Milliseconds come from the real clock when the system
// clock is in force, else they are 0 (a test clock has whole seconds).
mivTimeRecord mivCurrentTime(bool local);
