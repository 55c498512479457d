// Time and date commands, on a manual clock.
#include <ctime>

#include "CommandTestSupport.h"
#include "commands/TimeCommands.h"

namespace {

using namespace cmdtest;

// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr int64_t kNow = 1700000000;

// Advance takes milliseconds, so the gap in seconds is multiplied by 1000, which brings the
// clock's Now to kNow before each test.
class TimeCommandsTest : public CommandTest {
protected:
    TimeCommandsTest() { clock.Advance(static_cast<uint32_t>((kNow - clock.Now()) * 1000)); }

    // Stores a record through command 64.
    mivResult SetRecord(const std::vector<int32_t>& parts) {
        // The SEQ of INTs is the operand of command 64. On success or a value error it is
        // consumed, which the Depth checks rely on.
        Push(IntSeq(parts));
        return Run(64);
    }
    // The record as command 64 with NULL pushes it.
    std::vector<int32_t> Record() {
        // NULL asks command 64 to push the stored record as eight INTs instead of setting it.
        Push(Null());
        EXPECT_EQ(Run(64), mivRC::SUCCESS);
        return PopIntSeq();
    }
    // Command 61 takes a mode, and its INT result is popped so that later helper calls start from
    // the same stack.
    int32_t DaysSinceBase(int32_t mode) {
        Push(Int(mode));
        EXPECT_EQ(Run(61), mivRC::SUCCESS);
        return PopInt();
    }
    mivResult SetBase(int32_t year, int32_t month, int32_t day) {
        // The day is pushed last, so it is on top when command 63 runs.
        Push(Int(year), Int(month), Int(day));
        return Run(63);
    }
};

TEST(CalendarTest, DaysFromCivil) {
    // Days are counted from 1970-01-01. 1899-12-30 lies 25569 days before it, the offset used
    // later to count from day zero.
    EXPECT_EQ(mivDaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(mivDaysFromCivil(1899, 12, 30), -25569);
    EXPECT_EQ(mivDaysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(mivDaysFromCivil(100, 1, 1), -683003);
}

TEST(CalendarTest, DateCheck) {
    struct Case {
        uint32_t y, mo, d, h, mi, s;
        bool valid;
    };
    // Years run from 100 to 9999. The leap rule skips 1900 but keeps 2000, hours are below 24, and
    // minutes and seconds are below 60.
    const Case cases[] = {
        {2024, 2, 29, 0, 0, 0, true},    {2023, 2, 29, 0, 0, 0, false},
        {1900, 2, 29, 0, 0, 0, false},   {2000, 2, 29, 0, 0, 0, true},
        {2024, 2, 30, 0, 0, 0, false},   {2021, 13, 1, 0, 0, 0, false},
        {2021, 0, 1, 0, 0, 0, false},    {2021, 4, 31, 0, 0, 0, false},
        {2021, 1, 0, 0, 0, 0, false},    {99, 12, 31, 0, 0, 0, false},
        {100, 1, 1, 0, 0, 0, true},      {9999, 12, 31, 23, 59, 59, true},
        {10000, 1, 1, 0, 0, 0, false},   {2021, 1, 1, 24, 0, 0, false},
        {2021, 1, 1, 0, 60, 0, false},   {2021, 1, 1, 0, 0, 60, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mivIsValidDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST(CalendarTest, OleDatesBeforeDayZero) {
    struct Case {
        double linear;
        double ole;
    };
    // Before day zero the whole part counts days back while the fraction still runs forward
    // through the day. Linear -0.75 (1899-12-29 06:00) is day -1 plus 0.25, so -1.25; linear -2.5
    // becomes -3 plus 0.5, so -3.5.
    const Case cases[] = {{0.0, 0.0}, {2.5, 2.5}, {-0.75, -1.25}, {-1.0, -1.0}, {-2.5, -3.5}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(mivOleFromLinear(c.linear), c.ole) << c.linear;
        EXPECT_DOUBLE_EQ(mivLinearFromOle(c.ole), c.linear) << c.ole;
    }
    EXPECT_DOUBLE_EQ(mivLinearDays(1899, 12, 29, 6, 0, 0), -0.75);
    EXPECT_DOUBLE_EQ(mivLinearDays(1900, 1, 1, 12, 0, 0), 2.5);
}

// --- 60, 66: clock readings ---

TEST_F(TimeCommandsTest, SecondsOfDay) {
    // Command 60 pushes seconds since local midnight as a DEC, so the expected value is built from
    // the local time of kNow.
    const std::tm local = plat::LocalTime(kNow);
    ASSERT_EQ(Run(60), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec);
}

TEST_F(TimeCommandsTest, TickCount) {
    const uint32_t tick = clock.TickCount();
    ASSERT_EQ(Run(66), mivRC::SUCCESS);
    EXPECT_EQ(static_cast<uint32_t>(PopInt()), tick);
    // After the advance the tick count is 0xFFFFFFFF, which reads back as the signed INT -1.
    clock.Advance(0xFFFFFFFFu - tick);
    ASSERT_EQ(Run(66), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
}

// --- 62, 64, 65: the stored record ---

TEST_F(TimeCommandsTest, FreshRecordIsZero) {
    // Command 62 pushes year, month and day, and 65 pushes hour, minute and second; a fresh record
    // is all zero.
    ASSERT_EQ(Run(62), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(PopInt(), 0);
    ASSERT_EQ(Run(65), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(Record(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TimeCommandsTest, RecordFromParts) {
    // A bad month is rejected, and the SEQ is still consumed. With only a year, month and day
    // default to 1 and the remaining parts to 0.
    EXPECT_EQ(SetRecord({2021, 13}), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(Depth(), 0);
    ASSERT_EQ(SetRecord({2021}), mivRC::SUCCESS);
    EXPECT_EQ(Record(), (std::vector<int32_t>{2021, 1, 1, 0, 0, 0, 0, 0}));
    // Failures leave the record as it was.
    EXPECT_EQ(SetRecord({2021, 2, 29}), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(SetRecord({2021, 1, 1, 24}), mivRC::BAD_OBJ_VAL);
    // An element that is not an INT gives BAD_OBJ_TYPE.
    Push(Seq(Int(2022), Str(u"1")));
    EXPECT_EQ(Run(64), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Record(), (std::vector<int32_t>{2021, 1, 1, 0, 0, 0, 0, 0}));
    // At most eight parts are read; milliseconds and day of week are kept
    // as given without a check.
    ASSERT_EQ(SetRecord({2020, 2, 29, 23, 59, 58, 999, 6, 77, 88}), mivRC::SUCCESS);
    EXPECT_EQ(Record(), (std::vector<int32_t>{2020, 2, 29, 23, 59, 58, 999, 6}));
    ASSERT_EQ(Run(62), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 29);  // day on top
    EXPECT_EQ(PopInt(), 2);
    EXPECT_EQ(PopInt(), 2020);
    ASSERT_EQ(Run(65), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 23);  // hour on top
    EXPECT_EQ(PopInt(), 59);
    EXPECT_EQ(PopInt(), 58);
    // Parts are taken as 16-bit numbers.
    ASSERT_EQ(SetRecord({2021 + 65536, 1 + 65536, 2}), mivRC::SUCCESS);
    EXPECT_EQ(Record(), (std::vector<int32_t>{2021, 1, 2, 0, 0, 0, 0, 0}));
}

TEST_F(TimeCommandsTest, RecordFromClock) {
    // An empty SEQ: the current UTC time, Tuesday = 3.
    ASSERT_EQ(SetRecord({}), mivRC::SUCCESS);
    EXPECT_EQ(Record(), (std::vector<int32_t>{2023, 11, 14, 22, 13, 20, 0, 3}));
    // INT 2: the record taken as UTC becomes local time.
    Push(Int(2));
    ASSERT_EQ(Run(64), mivRC::SUCCESS);
    const std::tm local = plat::LocalTime(kNow);
    // tm_wday + 1 matches the record's numbering, where Sunday is 1.
    const std::vector<int32_t> expected = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                           local.tm_hour,        local.tm_min,     local.tm_sec,
                                           0,                    local.tm_wday + 1};
    EXPECT_EQ(Record(), expected);
    const int32_t dayOfWeek = Record()[7];
    EXPECT_GE(dayOfWeek, 1);
    EXPECT_LE(dayOfWeek, 7);
    // INT 1: the local time.
    ASSERT_EQ(SetRecord({2000}), mivRC::SUCCESS);
    Push(Int(1));
    ASSERT_EQ(Run(64), mivRC::SUCCESS);
    EXPECT_EQ(Record(), expected);
}

TEST_F(TimeCommandsTest, RecordArgumentErrors) {
    // An empty stack gives EMPTY_STACK. A STR is refused and left in place. An INT other than 1 or
    // 2, here 5, is consumed without changing the record.
    EXPECT_EQ(Run(64), mivRC::EMPTY_STACK);
    Push(Str(u"x"));
    EXPECT_EQ(Run(64), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(PopStr(), u"x");
    ASSERT_EQ(SetRecord({2001, 2, 3}), mivRC::SUCCESS);
    Push(Int(5));
    EXPECT_EQ(Run(64), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Record(), (std::vector<int32_t>{2001, 2, 3, 0, 0, 0, 0, 0}));
}

// A record that is no date has no local time: INT 2 leaves it as it is.
TEST_F(TimeCommandsTest, LocalTimeOfInvalidRecordLeavesIt) {
    // The all-zero record fails the date check, so INT 2 succeeds but converts nothing.
    Push(Int(2));
    EXPECT_EQ(Run(64), mivRC::SUCCESS);
    EXPECT_EQ(Record(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

// --- 61, 63: days since the base date ---

TEST_F(TimeCommandsTest, DaysFromInitialBase) {
    // The initial base is day zero, 1899-12-30, so mode 2 puts 1900-01-01 at 2. Modes 9 and -1
    // give 0 here, while BaseBeforeDayZero shows mode 9 giving 1 for a base one day earlier.
    ASSERT_EQ(SetRecord({1900, 1, 1}), mivRC::SUCCESS);
    EXPECT_EQ(DaysSinceBase(2), 2);
    EXPECT_EQ(DaysSinceBase(9), 0);
    EXPECT_EQ(DaysSinceBase(-1), 0);
    // The current local date, from day zero.
    const std::tm local = plat::LocalTime(kNow);
    // Adding 25569 turns days since 1970 into days since day zero. Modes 0 and 1 both report
    // today's local date on that count.
    const int64_t today =
        mivDaysFromCivil(local.tm_year + 1900, static_cast<uint32_t>(local.tm_mon + 1),
                         static_cast<uint32_t>(local.tm_mday)) +
        25569;
    EXPECT_EQ(DaysSinceBase(0), today);
    EXPECT_EQ(DaysSinceBase(1), today);
}

TEST_F(TimeCommandsTest, FreshRecordCountsAsDayZero) {
    // The all-zero record counts as day zero, so it is 0 days from the initial base and -2 from
    // 1900-01-01.
    EXPECT_EQ(DaysSinceBase(2), 0);
    ASSERT_EQ(SetBase(1900, 1, 1), mivRC::SUCCESS);
    EXPECT_EQ(DaysSinceBase(2), -2);
}

TEST_F(TimeCommandsTest, SetBaseDate) {
    // An invalid base is rejected, its operands are consumed, and the old base stays.
    EXPECT_EQ(SetBase(2024, 2, 30), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(Depth(), 0);
    // The base date is unchanged: still day zero.
    ASSERT_EQ(SetRecord({1900, 1, 1}), mivRC::SUCCESS);
    EXPECT_EQ(DaysSinceBase(2), 2);
    ASSERT_EQ(SetBase(2024, 2, 29), mivRC::SUCCESS);
    ASSERT_EQ(SetRecord({2024, 3, 1}), mivRC::SUCCESS);
    // From the leap day 2024-02-29, 2024-03-01 is one day later.
    EXPECT_EQ(DaysSinceBase(2), 1);
    EXPECT_EQ(SetBase(99, 1, 1), mivRC::BAD_OBJ_VAL);
    // A STR day gives BAD_OBJ_TYPE and leaves two objects on the stack. With fewer than three
    // operands the command reports EMPTY_STACK.
    Push(Int(2000), Int(1), Str(u"1"));
    EXPECT_EQ(Run(63), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 2);
    Stack().Truncate(2);
    Push(Int(1));
    EXPECT_EQ(Run(63), mivRC::EMPTY_STACK);
}

TEST_F(TimeCommandsTest, DaysRoundTowardZero) {
    ASSERT_EQ(SetBase(2000, 1, 1), mivRC::SUCCESS);
    struct Case {
        std::vector<int32_t> record;
        int32_t days;
    };
    // Fractions are truncated toward zero: -1/24 gives 0, 1.5 gives 1 and -1.5 gives -1. From
    // 2000-01-01 to 2100-01-01 is 100 years with 25 leap days, so 36525.
    const Case cases[] = {
        {{1999, 12, 31, 23}, 0},            // -1/24 day
        {{2000, 1, 2, 12}, 1},              // 1.5 days
        {{1999, 12, 30, 12}, -1},           // -1.5 days
        {{2000, 1, 1, 23, 59, 59}, 0},      // just under a day
        {{1999, 12, 31, 0, 0, 0}, -1},      // exactly -1
        {{2000, 1, 1}, 0},
        {{2100, 1, 1}, 36525},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetRecord(c.record), mivRC::SUCCESS);
        EXPECT_EQ(DaysSinceBase(2), c.days) << c.record[0] << "-" << c.record[1] << "-"
                                            << c.record[2];
    }
}

// A base date before day zero has a negative OLE date; differences still
// count linear days.
TEST_F(TimeCommandsTest, BaseBeforeDayZero) {
    // Differences are taken in linear days. 1899-12-28 18:00 is -0.25 from the base, giving 0, and
    // 1899-12-27 06:00 is -1.75, giving -1. The extreme span from 100-01-01 to 9999-12-31 23:59:59
    // is 3615899 days plus a fraction that is dropped.
    ASSERT_EQ(SetBase(1899, 12, 29), mivRC::SUCCESS);
    EXPECT_EQ(DaysSinceBase(9), 1);
    ASSERT_EQ(SetRecord({1899, 12, 28, 18}), mivRC::SUCCESS);
    EXPECT_EQ(DaysSinceBase(2), 0);  // -0.25 day
    ASSERT_EQ(SetRecord({1899, 12, 27, 6}), mivRC::SUCCESS);
    EXPECT_EQ(DaysSinceBase(2), -1);  // -1.75 days
    ASSERT_EQ(SetBase(100, 1, 1), mivRC::SUCCESS);
    ASSERT_EQ(SetRecord({9999, 12, 31, 23, 59, 59}), mivRC::SUCCESS);
    EXPECT_EQ(DaysSinceBase(2), 3615899);
}

}  // namespace
