// Character functions over UTF-16 text (see Chars.h).
#include "commands/Chars.h"

#include <cstring>

#include "foundation/StringOps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline bool IsLead(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsTrail(char16_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsSurrogateUnit(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDFFF; }

// Units looked at together: a run of them without any surrogate is that
// many characters, so the walks and the count go over most text a run at a
// time and take unit by unit only the runs that hold a surrogate.
constexpr size_t kRun = 8;

// True when none of the kRun units from `units` is a surrogate
// (0xD800..0xDFFF: the top five bits 11011).
inline bool RunHasNoSurrogate(const char16_t* units) noexcept {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i top = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800)));
    const __m128i hit = _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800)));
    return _mm_movemask_epi8(hit) == 0;
#else
    // Four units a word: a lane is a surrogate when its top five bits are
    // 11011, that is when (lane & 0xF800) ^ 0xD800 is zero; the lanes hold
    // no bits below 0x0800 then, so the zero-lane test borrows across none.
    constexpr uint64_t kTop = 0xF800F800F800F800ull, kSur = 0xD800D800D800D800ull;
    constexpr uint64_t kOnes = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
    for (size_t k = 0; k < kRun; k += 4) {
        uint64_t word;
        std::memcpy(&word, units + k, sizeof word);
        const uint64_t z = (word & kTop) ^ kSur;
        if (((z - kOnes) & ~z & kHigh) != 0) return false;
    }
    return true;
#endif
}

// The unit from `i`, no further than `limit`, up to which whole runs hold
// no surrogate: eight runs at a time while eight fit (one test for the
// eight), then run by run; it stops at the first run that holds a surrogate
// or does not fit before `limit`.
inline size_t SkipRunsWithoutSurrogate(const char16_t* units, size_t i, size_t limit) noexcept {
#if defined(__SSE2__)
    // Adding 0xA800 to a unit (wrapping) takes the surrogates 0xD800..0xDFFF
    // to the lowest signed values -32768..-30721 and every other unit above
    // them, so the signed least of the sums tells whether any is one.
    constexpr size_t kBlock = 8 * kRun;
    const __m128i shift = _mm_set1_epi16(static_cast<short>(0xA800));
    const __m128i lowest = _mm_set1_epi16(-30720);
    while (limit - i >= kBlock) {
        const __m128i* const p = reinterpret_cast<const __m128i*>(units + i);
        const auto at = [&](int k) { return _mm_add_epi16(_mm_loadu_si128(p + k), shift); };
        const __m128i least =
            _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(at(0), at(1)), _mm_min_epi16(at(2), at(3))),
                          _mm_min_epi16(_mm_min_epi16(at(4), at(5)), _mm_min_epi16(at(6), at(7))));
        if (_mm_movemask_epi8(_mm_cmplt_epi16(least, lowest)) != 0) break;
        i += kBlock;
    }
#endif
    while (limit - i >= kRun && RunHasNoSurrogate(units + i)) i += kRun;
    return i;
}

// Walks up to `chars` characters (-1: to the end) from unit `begin`,
// stopping at the end of the text; `end` receives the unit reached. False
// for a lone surrogate met on the way.
bool WalkChars(std::u16string_view text, size_t begin, int64_t chars, size_t& end) noexcept {
    const size_t length = text.size();
    const char16_t* const units = text.data();
    size_t i = begin;
    int64_t walked = 0;
    for (;;) {
        // Whole runs without a surrogate, while that many characters are
        // still to walk: kRun characters at a time.
        if (chars < 0) {
            i = SkipRunsWithoutSurrogate(units, i, length);
        } else {
            const uint64_t left = static_cast<uint64_t>(chars - walked);
            const size_t limit = left < length - i ? i + static_cast<size_t>(left) : length;
            const size_t to = SkipRunsWithoutSurrogate(units, i, limit);
            walked += static_cast<int64_t>(to - i);
            i = to;
        }
        if (i >= length || (chars >= 0 && walked >= chars)) break;
        const char16_t u = units[i];
        if (IsLead(u)) {
            if (i + 1 >= length || !IsTrail(units[i + 1])) return false;
            i += 2;
        } else if (IsTrail(u)) {
            return false;
        } else {
            ++i;
        }
        ++walked;
    }
    end = i;
    return true;
}

}  // namespace

bool mivIsValidText(std::u16string_view text) noexcept {
    size_t end = 0;
    return WalkChars(text, 0, -1, end);
}

bool mivIsValidText(const char16_t* text) noexcept {
    return text == nullptr || mivIsValidText(std::u16string_view(text));
}

int32_t mivCountChars(std::u16string_view text) noexcept {
    const size_t length = text.size();
    const char16_t* const units = text.data();
    uint32_t count = 0;
    size_t i = 0;
    for (;;) {
        const size_t to = SkipRunsWithoutSurrogate(units, i, length);
        count += static_cast<uint32_t>(to - i);
        i = to;
        if (i >= length) break;
        if (IsLead(units[i]) && i + 1 < length && IsTrail(units[i + 1]))
            i += 2;
        else
            ++i;
        ++count;
    }
    return static_cast<int32_t>(count);
}

[[nodiscard]] mivResult mivCharSpan(int32_t& units, int32_t start, int32_t n, std::u16string_view text) noexcept {
    if (n < -1) return mivRC::BAD_OBJ_VAL;
    size_t begin = 0;
    if (start < 0) {
        // The unit at which character -start begins (-start taken in 64 bits,
        // so that the smallest integer has a magnitude too).
        if (!WalkChars(text, 0, -static_cast<int64_t>(start), begin)) return mivRC::BAD_OBJ_VAL;
    } else if (start > 0) {
        begin = static_cast<size_t>(start) < text.size() ? static_cast<size_t>(start) : text.size();
    }
    size_t end = begin;
    if (!WalkChars(text, begin, n, end)) return mivRC::BAD_OBJ_VAL;
    units = static_cast<int32_t>(end - begin);
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivCharUnits(int32_t& first, int32_t& count, std::u16string_view text,
                       int32_t position) noexcept {
    const size_t length = text.size();
    first = 0;
    count = 0;
    if (length == 0) return mivRC::SUCCESS;
    if (position == -1) {
        // The last character: a pair when the text ends in a whole pair.
        if (length >= 2 && IsTrail(text[length - 1]) && IsLead(text[length - 2])) {
            first = static_cast<int32_t>(length - 2);
            count = 2;
        } else {
            first = static_cast<int32_t>(length - 1);
            count = 1;
        }
        return mivRC::SUCCESS;
    }
    int64_t p = position;
    if (p < 0) {
        p += mivCountChars(text);
        if (p < 0) return mivRC::SUCCESS;  // before the first character
    }
    size_t at = 0;
    if (!WalkChars(text, 0, p, at)) return mivRC::BAD_OBJ_VAL;
    if (at >= length) return mivRC::SUCCESS;  // at or past the end
    first = static_cast<int32_t>(at);
    count = (IsLead(text[at]) && at + 1 < length && IsTrail(text[at + 1])) ? 2 : 1;
    return mivRC::SUCCESS;
}

namespace {

// The texts of the ASCII characters, each one unit, made once and shared by
// the character reads that give them (a read of such a character allocates
// nothing). Shared characters never change in place: a holder that changes
// its text gets characters of its own.
constexpr char16_t kSharedUnits = 128;
const plat::String& AsciiCharText(char16_t unit) {
    static const plat::String* const texts = [] {
        static plat::String made[kSharedUnits];
        for (char16_t u = 0; u < kSharedUnits; ++u) made[u] = plat::String(&u, 1);
        return made;
    }();
    return texts[unit];
}

}  // namespace

[[nodiscard]] mivResult mivCharAt(plat::String& out, std::u16string_view text, int32_t position) {
    int32_t first = 0;
    int32_t count = 0;
    const mivResult rc = mivCharUnits(first, count, text, position);
    if (rc != mivRC::SUCCESS) return rc;
    if (count == 0)
        out.Empty();
    else if (count == 1 && text[static_cast<size_t>(first)] < kSharedUnits)
        out.ShareOf(AsciiCharText(text[static_cast<size_t>(first)]));
    else
        out = text.substr(static_cast<size_t>(first), static_cast<size_t>(count));
    return mivRC::SUCCESS;
}

namespace {

// The leading units of `text` known to hold no surrogate, at least `want`
// of them unless a surrogate or the end comes first: the note kept in the
// text, taken further when it falls short (to at least twice its length,
// so that reads further and further in walk each unit about once).
size_t PlainUnits(const plat::String& text, size_t want) noexcept {
    const uint32_t note = text.PlainUnitsNote();
    const size_t known = note == 0 ? 0 : note - 1;
    const std::u16string_view view = text.View();
    const size_t length = view.size();
    if (known >= want || known >= length) return known;
    // A noted count that stopped short of the end at a surrogate stays.
    if (note != 0 && IsSurrogateUnit(view[known])) return known;
    size_t limit = want > 2 * known ? want : 2 * known;
    if (limit > length) limit = length;
    const char16_t* const units = view.data();
    size_t i = SkipRunsWithoutSurrogate(units, known, limit);
    while (i < limit && !IsSurrogateUnit(units[i])) ++i;
    text.NotePlainUnits(static_cast<uint32_t>(i + 1));
    return i;
}

}  // namespace

int32_t mivCountChars(const plat::String& text) noexcept {
    const std::u16string_view view = text.View();
    const size_t plain = PlainUnits(text, view.size());
    if (plain >= view.size()) return static_cast<int32_t>(view.size());
    // The units before the first surrogate are a character each.
    return static_cast<int32_t>(plain) + mivCountChars(view.substr(plain));
}

[[nodiscard]] mivResult mivCharAt(plat::String& out, const plat::String& text, int32_t position) {
    const std::u16string_view view = text.View();
    if (position >= 0 && static_cast<size_t>(position) < view.size() &&
        PlainUnits(text, static_cast<size_t>(position) + 1) > static_cast<size_t>(position)) {
        // Every unit up to the position is a character of its own.
        const char16_t unit = view[static_cast<size_t>(position)];
        if (unit < kSharedUnits)
            out.ShareOf(AsciiCharText(unit));
        else
            out = view.substr(static_cast<size_t>(position), 1);
        return mivRC::SUCCESS;
    }
    return mivCharAt(out, view, position);
}

[[nodiscard]] mivResult mivSetCharAt(plat::String& text, int32_t position, std::u16string_view replacement) {
    int32_t first = 0;
    int32_t count = 0;
    const mivResult rc = mivCharUnits(first, count, text.View(), position);
    if (rc != mivRC::SUCCESS || count == 0) return rc;
    qelStringOverwrite(text, first, count, plat::String(replacement));
    return mivRC::SUCCESS;
}
