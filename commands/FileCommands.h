// Shared parts of the file, folder and path commands (150, 151, 152-155,
// 159, 200-211, 220-223): the text of the last file failure, the whole-file
// read and write of MEM buffers, and the conversions between file times and
// the date-time sequence of scripts.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/String.h"

class mivObject;
class mivSequence;
class qelTextBuffer;

// The message of the last failure of a file command; emptied when a file
// command starts its file work. Error reports show it for the codes of file
// failures (10, 12, 13, 22, 33).
extern plat::String mivLastFileErrorText;

// Flag bits of the read and write commands.
namespace mivFileFlags {
inline constexpr int32_t kThrowFatal = 1;    // a fatal error leaves the command
inline constexpr int32_t kRawOrAnsi = 2;     // read: no detection; write: code page 1252
inline constexpr int32_t kBomMask = 12;      // byte-order mark selection
inline constexpr int32_t kBomClear = 4;
inline constexpr int32_t kBomSet = 8;
inline constexpr int32_t kBomResultOrAppend = 16;  // read: push the mark flag; write: append
}  // namespace mivFileFlags

// Reads the whole file into the buffer (path: the buffer's new input path,
// or null to read its present input path) and detects its encoding as the
// flags say. byteCount receives the bytes read, hadBom the buffer's mark
// flag after detection. Answers 0 or the fatal error's code (its text then
// in mivLastFileErrorText); with flag bit 0 the fatal error is thrown on.
int32_t mivReadFileIntoBuffer(uint32_t& byteCount, bool& hadBom, qelTextBuffer& buffer,
                              const plat::String* path, int32_t flags);

// Writes the buffer's bytes to the file: the given path when not empty (an
// empty text clears the buffer's output path), else the buffer's output
// path, else its input path. The chosen path becomes the output path. A
// whole-file write replaces the previous file only once the new content is
// complete, so no failure loses it. notWritten receives the bytes not
// written (0 when all were). Answers 0 or the fatal error's code as above.
// Throws qelFatalError code 12 when there is no path at all.
int32_t mivWriteBufferToFile(uint32_t& notWritten, qelTextBuffer& buffer,
                             const plat::String* path, int32_t flags);

// A broken-down calendar time.
struct mivCalendarTime {
    int32_t year = -1;
    int32_t month = -1;
    int32_t day = -1;
    int32_t hour = -1;
    int32_t minute = -1;
    int32_t second = -1;
};

// Makes `out` a new SEQ of six INT (year, month, day, hour, minute, second);
// every element is -1 when `valid` is false.
void mivDateTimeToSeq(mivObject& out, const mivCalendarTime& time, bool valid);
// The calendar fields of a time (local or UTC); false when it cannot be
// converted.
bool mivCalendarFromTime(std::time_t seconds, bool local, mivCalendarTime& out);
// Reads six INT (low 16 bits each) from a date-time sequence: FEW_SEQ_ELMS
// when one is missing, BAD_OBJ_TYPE when one is not an INT; 0 otherwise.
int32_t mivSeqToCalendar(const mivSequence& sequence, mivCalendarTime& out);
// The seconds since 1970 of calendar fields taken as local time or UTC.
// Throws qelFatalError code 51 when the fields name no real time (month 13,
// day 31 of a 30-day month, ...).
std::time_t mivCalendarToTime(const mivCalendarTime& time, bool local);

// The text with every surrogate unit (D800..DFFF) replaced by the
// replacement character, or left out when it is 0.
plat::String mivReplaceSurrogates(const plat::String& text, char16_t replacement);
// True when every surrogate of the text belongs to a pair.
bool mivIsWellFormedUtf16(const plat::String& text) noexcept;
// The text as commands push a path that came from the system: unchanged
// when well-formed, else with "?" for every surrogate unit.
plat::String mivSystemText(const plat::String& text);
