// Character functions over UTF-16 text (see Chars.h).
#include "commands/Chars.h"

#include "foundation/StringOps.h"

namespace {

inline bool IsLead(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsTrail(char16_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

// Walks up to `chars` characters (-1: to the end) from unit `begin`,
// stopping at the end of the text; `end` receives the unit reached. False
// for a lone surrogate met on the way.
bool WalkChars(std::u16string_view text, size_t begin, int64_t chars, size_t& end) noexcept {
    const size_t length = text.size();
    size_t i = begin;
    for (int64_t walked = 0; i < length && (chars < 0 || walked < chars); ++walked) {
        const char16_t u = text[i];
        if (IsLead(u)) {
            if (i + 1 >= length || !IsTrail(text[i + 1])) return false;
            i += 2;
        } else if (IsTrail(u)) {
            return false;
        } else {
            ++i;
        }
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
    uint32_t count = 0;
    for (size_t i = 0; i < length; ++count) {
        if (IsLead(text[i]) && i + 1 < length && IsTrail(text[i + 1]))
            i += 2;
        else
            ++i;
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

[[nodiscard]] mivResult mivCharAt(plat::String& out, std::u16string_view text, int32_t position) {
    int32_t first = 0;
    int32_t count = 0;
    const mivResult rc = mivCharUnits(first, count, text, position);
    if (rc != mivRC::SUCCESS) return rc;
    if (count == 0)
        out.Empty();
    else
        out = text.substr(static_cast<size_t>(first), static_cast<size_t>(count));
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivSetCharAt(plat::String& text, int32_t position, std::u16string_view replacement) {
    int32_t first = 0;
    int32_t count = 0;
    const mivResult rc = mivCharUnits(first, count, text.View(), position);
    if (rc != mivRC::SUCCESS || count == 0) return rc;
    qelStringOverwrite(text, first, count, plat::String(replacement));
    return mivRC::SUCCESS;
}
