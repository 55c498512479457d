// Searches of UTF-16 text for one of a few code units, several units per step.
//
// The compile stages look for the few characters that matter to them (a
// CR, a line feed, a quote, a bracket, a star) in texts of megabytes; a
// loop that tests every unit against each of them costs several
// instructions per unit. These test eight units at once with 128-bit
// compares where the processor has them, else read the text eight bytes at
// a time and test all four units of the word against a target at once; a
// word that holds a target is then looked at unit by unit. They never read
// outside [begin, end).
//
// mivSameText(a, b): whether two views hold the same units.
// mivFindUnit(begin, end, a, b, ...): the first unit in [begin, end) equal
// to one of the targets (one to four), or end.
// mivTextLength(text): the units before the first zero; with 128-bit
// compares eight units per aligned load (which may read the rest of the
// aligned block behind the zero, never another page), else four tests per
// loop step reading none behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Under the address sanitizer every read stays within the text (the aligned
// reads of mivTextLength may pass its zero within the block that holds it).
#if defined(__SANITIZE_ADDRESS__)
#define MIV_TEXT_SCAN_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIV_TEXT_SCAN_CHECKED 1
#endif
#endif
#ifndef MIV_TEXT_SCAN_CHECKED
#define MIV_TEXT_SCAN_CHECKED 0
#endif

namespace miv_text_scan {

inline constexpr uint64_t kOnes = 0x0001000100010001ull;
inline constexpr uint64_t kHighs = 0x8000800080008000ull;

// Nonzero when one of the four 16-bit lanes of word equals the target: the
// lanes of word ^ target are zero exactly there, and a zero lane is what
// (x - ones) & ~x & highs finds (exactly whether there is one; which lane
// is left to the unit-by-unit look).
inline uint64_t HasUnit(uint64_t word, char16_t target) noexcept {
    const uint64_t x = word ^ (kOnes * target);
    return (x - kOnes) & ~x & kHighs;
}

template <class... Targets>
inline bool IsOneOf(char16_t c, Targets... targets) noexcept {
    return ((c == targets) || ...);
}

}  // namespace miv_text_scan

template <class... Targets>
inline const char16_t* mivFindUnit(const char16_t* begin, const char16_t* end,
                                   Targets... targets) noexcept {
    static_assert(sizeof...(Targets) >= 1 && sizeof...(Targets) <= 4);
    const char16_t* p = begin;
#if defined(__SSE2__)
    // Eight units per step where the processor has 128-bit compares.
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits =
            (_mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(targets))) | ...);
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        p += 8;
    }
#endif
    while (end - p >= 4) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if ((miv_text_scan::HasUnit(word, static_cast<char16_t>(targets)) | ...) != 0) break;
        p += 4;
    }
    for (; p != end; ++p)
        if (miv_text_scan::IsOneOf(*p, static_cast<char16_t>(targets)...)) return p;
    return end;
}

template <class... Targets>
inline char16_t* mivFindUnit(char16_t* begin, char16_t* end, Targets... targets) noexcept {
    return const_cast<char16_t*>(
        mivFindUnit(static_cast<const char16_t*>(begin), static_cast<const char16_t*>(end), targets...));
}

inline size_t mivTextLength(const char16_t* text) noexcept {
    const char16_t* p = text;
#if defined(__SSE2__) && !MIV_TEXT_SCAN_CHECKED
    // Unit by unit up to a 16-byte boundary, then eight units per aligned
    // load: an aligned load never reaches into another page, so reading the
    // rest of the block that holds the zero is harmless (the units behind the
    // zero do not count). A text not aligned to its units takes the loop below.
    if ((reinterpret_cast<uintptr_t>(p) & 1) == 0) {
        for (; (reinterpret_cast<uintptr_t>(p) & 15) != 0; ++p)
            if (*p == 0) return static_cast<size_t>(p - text);
        const __m128i zero = _mm_setzero_si128();
        for (;; p += 8) {
            const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero));
            if (mask != 0) return static_cast<size_t>(p - text) + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        }
    }
#endif
    for (;; p += 4) {
        if (p[0] == 0) return static_cast<size_t>(p - text);
        if (p[1] == 0) return static_cast<size_t>(p - text) + 1;
        if (p[2] == 0) return static_cast<size_t>(p - text) + 2;
        if (p[3] == 0) return static_cast<size_t>(p - text) + 3;
    }
}

// Whether two texts hold the same units: a plain loop, cheaper for the short
// names of scripts than the ordering compare that == on views runs.
inline bool mivSameText(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
