// The pattern matcher. Elements are found by their extent (prefixes, then a
// body) and matched by a recursive sequence matcher; only "#" and "$"
// backtrack, alternatives and groups commit to their first match, "%" and
// counted repetition never give back.
//
// Captures live in slots (start, end, number) up to the top slot. Every
// change that a failing branch must take back (a capture end written, a
// capture pushed on or popped from the capture stack) is recorded, and a
// failing sequence undoes the changes made since it began and restores the
// top slot, so a failed branch leaves no trace.
//
// Malformed patterns match less rather than fail loudly: an unterminated
// "[" or "{" runs to the end of the (sub-)pattern, an unknown class letter
// or malformed range never matches, a missing sub-pattern never matches, an
// ESC and digits not followed by "#" is a body that never matches, a ">"
// with no open capture is ignored.
#include "foundation/PatternMatcher.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/ByteBuffer.h"
#include "foundation/PtrList.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {

constexpr char16_t kEsc = u'`';

constexpr int32_t kChangeEnd = 0;   // slot end written; value: the old end
constexpr int32_t kChangePush = 1;  // slot pushed on the capture stack
constexpr int32_t kChangePop = 2;   // slot popped from the capture stack

bool IsAsciiDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// The characters that ESC turns into themselves.
bool IsEscapable(char16_t c) noexcept {
    switch (c) {
        case u'`': case u'#': case u'$': case u'[': case u']': case u'?': case u'~':
        case u'.': case u'{': case u'}': case u'<': case u'>': case u'%':
            return true;
        default:
            return false;
    }
}

// Units of the subject character at s: 0 at the end, 2 for a surrogate pair.
int CharUnits(const char16_t* s) noexcept {
    if (*s == 0) return 0;
    if (plat::IsHighSurrogate(s[0]) && plat::IsLowSurrogate(s[1])) return 2;
    return 1;
}

char32_t CodePointAt(const char16_t* s) noexcept {
    if (CharUnits(s) == 2) return plat::CombineSurrogates(s[0], s[1]);
    return s[0];
}

// r + n, but never beyond end.
const char16_t* Advance(const char16_t* r, ptrdiff_t n, const char16_t* end) noexcept {
    return end - r > n ? r + n : end;
}

bool IsControl(char16_t c) noexcept { return (c >= 1 && c < 0x20) || (c >= 0x7F && c < 0xA0); }

bool IsPrintable(char16_t c) noexcept {
    return c != 0 && !IsControl(c) && !plat::IsSurrogate(c) && c != 0xFFFE && c != 0xFFFF;
}

// The character classes named by a letter after ESC, ESCL or ESCS. A unit
// that is half of a surrogate pair is never a letter, printable or
// punctuation.
bool InClass(char16_t letter, char16_t c) noexcept {
    if (c == 0) return false;
    const bool surrogate = plat::IsSurrogate(c);
    switch (letter) {
        case u'a': return !surrogate && plat::IsAlpha(c);
        case u'c': return IsControl(c);
        case u'd': return IsAsciiDigit(c);
        case u'h': return plat::IsXDigit(c);
        case u'l': return !surrogate && plat::IsLower(c);
        case u'n': return !surrogate && (plat::IsAlpha(c) || IsAsciiDigit(c) || c == u'_');
        case u'p': return IsPrintable(c);
        case u'q': return !surrogate && plat::IsPunct(c);
        case u's': return c >= 1 && c <= 0x7F;
        case u'u': return !surrogate && plat::IsUpper(c);
        case u'w': return plat::IsSpace(c);
        case u'x': return c >= 1 && c <= 0xFF;
        default: return false;
    }
}

// After ESC and decimal digits, the "#" of a counted repetition: returns the
// position after that "#", or null when q does not start one.
const char16_t* RepetitionBody(const char16_t* q, const char16_t* qEnd) noexcept {
    if (qEnd - q < 3 || q[0] != kEsc || !IsAsciiDigit(q[1])) return nullptr;
    const char16_t* t = q + 1;
    while (t < qEnd && IsAsciiDigit(*t)) ++t;
    if (t < qEnd && *t == u'#') return t + 1;
    return nullptr;
}

// The "]" or "}" that closes the bracket at q (nested brackets of the same
// kind counted, brackets right after ESC ignored), or qEnd.
const char16_t* FindClose(const char16_t* q, const char16_t* qEnd) noexcept {
    const char16_t open = *q;
    const char16_t close = open == u'[' ? u']' : u'}';
    int depth = 1;
    const char16_t* r = q + 1;
    while (r < qEnd) {
        const char16_t c = *r;
        if (c == kEsc) {
            r = Advance(r, 2, qEnd);
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return r;
        }
        ++r;
    }
    return qEnd;
}

bool IsPrefixChar(char16_t c) noexcept { return c == u'$' || c == u'#' || c == u'%' || c == u'~'; }

// The end of the element at q: its prefixes, then its body.
const char16_t* ElementEnd(const char16_t* q, const char16_t* qEnd) noexcept {
    const char16_t* r = q;
    while (r < qEnd) {
        if (const char16_t* body = RepetitionBody(r, qEnd)) {
            r = body;
        } else if (IsPrefixChar(*r)) {
            ++r;
        } else {
            break;
        }
    }
    if (r >= qEnd) return qEnd;
    switch (*r) {
        case u'<': {
            if (qEnd - r < 2) return qEnd;
            const char16_t c = r[1];
            if (c == u'(' || c == u'[' || c == u'{') return Advance(r, 4, qEnd);
            if (c == u'n') return Advance(r, 3, qEnd);
            if (c == u'p') {
                const char16_t* t = r + 2;
                if (t < qEnd && (*t == u'+' || *t == u'-')) ++t;
                while (t < qEnd && IsAsciiDigit(*t)) ++t;
                return Advance(t, 1, qEnd);
            }
            return r + 2;
        }
        case u'[':
        case u'{': {
            const char16_t* close = FindClose(r, qEnd);
            return close < qEnd ? close + 1 : qEnd;
        }
        case kEsc: {
            if (qEnd - r < 2) return qEnd;
            const char16_t c = r[1];
            if (c == u'L' || c == u'S') return Advance(r, 3, qEnd);
            if (c == u'U' && qEnd - r > 2 && r[2] == u'#') {
                for (const char16_t* t = r + 3; t < qEnd; ++t)
                    if (*t == u'#') return t + 1;
                return qEnd;
            }
            return r + 2;
        }
        default:
            if (plat::IsHighSurrogate(r[0]) && qEnd - r > 1 && plat::IsLowSurrogate(r[1]))
                return r + 2;
            return r + 1;
    }
}

// Hexadecimal digits of an ESCU range; at most 8 are taken. -1 when none.
int64_t ParseHex(const char16_t*& r, const char16_t* end) noexcept {
    int64_t value = 0;
    int digits = 0;
    while (r < end) {
        const int v = plat::HexValue(*r);
        if (v < 0) break;
        if (++digits > 8) return -1;
        value = value * 16 + v;
        ++r;
    }
    return digits ? value : -1;
}

const char16_t* TextEnd(const char16_t* text) noexcept {
    return text + std::char_traits<char16_t>::length(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// State classes

qelPatternState::~qelPatternState() = default;

qelPatternState* qelPatternState::Clone() { return nullptr; }

void qelPatternState::Freeze() noexcept {
    savedHoldCount = static_cast<int16_t>(holdCount);
    holdCount = static_cast<uint16_t>(GetRefCount());
}

void qelPatternState::Thaw() noexcept {
    if (savedHoldCount >= 0) holdCount = static_cast<uint16_t>(savedHoldCount);
    savedHoldCount = -1;
}

qelCaptureStack::~qelCaptureStack() = default;

qelPatternState* qelCaptureStack::Clone() {
    auto* copy = new qelCaptureStack();
    copy->openSlots = openSlots;
    return copy;
}

int32_t qelCaptureStack::Pop() noexcept {
    if (openSlots.empty()) return -1;
    const int32_t slot = openSlots.back();
    openSlots.pop_back();
    return slot;
}

// ---------------------------------------------------------------------------
// qelPattern

qelPattern::qelPattern() = default;

qelPattern::~qelPattern() {
    FreeResults();
    if (stack_) stack_->Release();
    delete store_;
}

const char16_t* qelPattern::SetSubject(const char16_t* text) noexcept {
    subject_ = text;
    return subject_;
}

const char16_t* qelPattern::SetSubjectBuffer(qelByteBuffer& buffer) noexcept {
    subject_ = buffer.GetText();
    return subject_;
}

const char16_t* qelPattern::StoreText(const char16_t* text) {
    if (!text) text = u"";
    if (!store_) {
        store_ = new qelOwnerPtrList();
        store_->ownershipMode = qelOwnerPtrList::kOwnBlocks;
        flags |= kOwnsStore;
    }
    const size_t length = std::char_traits<char16_t>::length(text);
    auto* copy = static_cast<char16_t*>(store_->AllocAdd((length + 1) * sizeof(char16_t)));
    std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
    return copy;
}

int32_t qelPattern::GetStoredCount() const noexcept { return store_ ? store_->GetCount() : 0; }

int32_t qelPattern::CountIndexes(const int32_t* array) noexcept {
    int32_t n = 0;
    if (array)
        while (array[n] != -1) ++n;
    return n;
}

void qelPattern::FreeResults() noexcept {
    std::free(captureLengths);
    std::free(captureStarts);
    captureLengths = nullptr;
    captureStarts = nullptr;
}

const char16_t* qelPattern::Match() {
    FreeResults();
    if (stack_) stack_ = static_cast<qelCaptureStack*>(stack_->Release());
    limitReached_ = false;
    if (!subject_) {
        captureStarts = static_cast<int32_t**>(qelUtilities::AllocZeroed(sizeof(int32_t*)));
        captureLengths = static_cast<int32_t**>(qelUtilities::AllocZeroed(sizeof(int32_t*)));
        return nullptr;
    }
    if (flags & kCaptureStack) stack_ = new qelCaptureStack();
    top_ = -1;
    slots_.clear();
    changes_.clear();
    depth_ = 0;
    steps_ = 0;

    const char16_t* q = pattern.c_str();
    const char16_t* result = MatchSequence(subject_, q, TextEnd(q), mode);
    if (limitReached_) result = nullptr;
    if (result) BuildResults();
    slots_.clear();
    changes_.clear();
    return result;
}

void qelPattern::BuildResults() {
    // Occurrences per capture number.
    int32_t counts[10] = {};
    int32_t highest = -1;
    for (int32_t i = 0; i <= top_; ++i) {
        const int32_t number = slots_[static_cast<size_t>(i)].number;
        ++counts[number];
        if (number > highest) highest = number;
    }
    const size_t c = static_cast<size_t>(highest + 1);
    size_t ints = 0;
    for (size_t n = 0; n < c; ++n) ints += static_cast<size_t>(counts[n]) + 1;
    const size_t bytes = (c + 1) * sizeof(int32_t*) + ints * sizeof(int32_t);

    // One block per field: the pointer array, then the int arrays.
    auto make = [&](bool lengths) {
        auto** table = static_cast<int32_t**>(qelUtilities::Alloc(bytes));
        auto* cell = reinterpret_cast<int32_t*>(table + c + 1);
        for (size_t n = 0; n < c; ++n) {
            table[n] = cell;
            for (int32_t i = 0; i <= top_; ++i) {
                const Slot& slot = slots_[static_cast<size_t>(i)];
                if (static_cast<size_t>(slot.number) != n) continue;
                *cell++ = lengths ? static_cast<int32_t>(static_cast<uint32_t>(slot.end) -
                                                         static_cast<uint32_t>(slot.start))
                                  : slot.start;
            }
            *cell++ = -1;
        }
        table[c] = nullptr;
        return table;
    };
    captureStarts = make(false);
    captureLengths = make(true);
}

bool qelPattern::Step() noexcept {
    if (limitReached_) return false;
    if (++steps_ > stepLimit) {
        limitReached_ = true;
        return false;
    }
    return true;
}

void qelPattern::Undo(const Mark& mark) noexcept {
    while (changes_.size() > mark.changes) {
        const Change change = changes_.back();
        changes_.pop_back();
        switch (change.kind) {
            case kChangeEnd:
                slots_[static_cast<size_t>(change.slot)].end = change.value;
                break;
            case kChangePush:
                if (stack_) stack_->Pop();
                break;
            default:
                if (stack_) stack_->Push(change.slot);
                break;
        }
    }
    top_ = mark.top;
}

bool qelPattern::OpenCapture(int32_t number, Ptr at) {
    if (top_ + 1 >= kMaxSlots) {
        limitReached_ = true;
        return false;
    }
    ++top_;
    // A reused slot may hold the end of a capture that a failed branch
    // discarded: every opened capture starts unclosed.
    const Slot slot{static_cast<int32_t>(at - subject_), -1, number};
    if (static_cast<size_t>(top_) == slots_.size()) {
        slots_.push_back(slot);
    } else {
        slots_[static_cast<size_t>(top_)] = slot;
    }
    if (stack_) {
        stack_->Push(top_);
        changes_.push_back(Change{kChangePush, top_, 0});
    }
    return true;
}

void qelPattern::CloseCapture(Ptr at) {
    int32_t slot;
    if (stack_) {
        slot = stack_->Pop();
        if (slot < 0) return;  // nothing open
        changes_.push_back(Change{kChangePop, slot, 0});
    } else {
        slot = top_;
        if (slot < 0) return;  // nothing open
    }
    Slot& s = slots_[static_cast<size_t>(slot)];
    changes_.push_back(Change{kChangeEnd, slot, s.end});
    s.end = static_cast<int32_t>(at - subject_);
}

qelPattern::Ptr qelPattern::MatchSequence(Ptr p, Ptr q, Ptr qEnd, int32_t matchMode) {
    if (!Step()) return nullptr;
    if (depth_ >= kMaxDepth) {
        limitReached_ = true;
        return nullptr;
    }
    ++depth_;
    const Mark mark = MakeMark();
    Ptr result = SequenceBody(p, q, qEnd, matchMode);
    --depth_;
    if (!result || limitReached_) {
        Undo(mark);
        return nullptr;
    }
    return result;
}

qelPattern::Ptr qelPattern::SequenceBody(Ptr p, Ptr q, Ptr qEnd, int32_t matchMode) {
    for (;;) {
        if (limitReached_) return nullptr;
        if (q >= qEnd) {
            if (matchMode == kModeWhole && *p != 0) return nullptr;
            return p;
        }
        const char16_t c = *q;
        switch (c) {
            case u'#': {
                // Optional: X and the rest, else the rest without X.
                if (Ptr r = MatchSequence(p, q + 1, qEnd, matchMode)) return r;
                if (limitReached_) return nullptr;
                return MatchSequence(p, ElementEnd(q + 1, qEnd), qEnd, matchMode);
            }
            case u'$': {
                // Lazy: the rest first, then one more X and the rest again.
                const bool oneOrMore = qEnd - q > 1 && q[1] == u'$';
                const Ptr x = q + (oneOrMore ? 2 : 1);
                const Ptr xEnd = ElementEnd(x, qEnd);
                if (oneOrMore) {
                    const Ptr next = MatchElement(x, xEnd, p);
                    if (!next || next == p) return nullptr;
                    p = next;
                }
                for (;;) {
                    if (Ptr r = MatchSequence(p, xEnd, qEnd, matchMode)) return r;
                    if (limitReached_) return nullptr;
                    const Ptr next = MatchElement(x, xEnd, p);
                    if (!next || next == p) return nullptr;
                    p = next;
                }
            }
            case u'%': {
                // Possessive: X as often as it matches and consumes.
                const bool oneOrMore = qEnd - q > 1 && q[1] == u'%';
                const Ptr x = q + (oneOrMore ? 2 : 1);
                const Ptr xEnd = ElementEnd(x, qEnd);
                int32_t count = 0;
                for (;;) {
                    const Mark mark = MakeMark();
                    const Ptr next = MatchElement(x, xEnd, p);
                    if (limitReached_) return nullptr;
                    if (!next) break;
                    if (next == p) {
                        Undo(mark);
                        break;
                    }
                    p = next;
                    ++count;
                }
                if (oneOrMore && count == 0) return nullptr;
                q = xEnd;
                continue;
            }
            case u'<':
                if (qEnd - q > 1 && IsAsciiDigit(q[1])) {
                    if (!OpenCapture(q[1] - u'0', p)) return nullptr;
                    q += 2;
                    continue;
                }
                break;
            case u'>':
                CloseCapture(p);
                ++q;
                continue;
            case kEsc:
                if (const Ptr x = RepetitionBody(q, qEnd)) {
                    // Exactly N repetitions; a leading 0 forbids one more.
                    uint32_t n = 0;
                    for (Ptr d = q + 1; IsAsciiDigit(*d); ++d) {
                        n = n * 10 + static_cast<uint32_t>(*d - u'0');
                        if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
                    }
                    const bool exact = q[1] == u'0';
                    const Ptr xEnd = ElementEnd(x, qEnd);
                    for (uint32_t i = 0; i < n; ++i) {
                        if (!Step()) return nullptr;
                        const Mark mark = MakeMark();
                        const Ptr next = MatchElement(x, xEnd, p);
                        if (!next) return nullptr;
                        // A repetition that consumed nothing and captured
                        // nothing leaves the state as it was: every further
                        // one would do the same.
                        if (next == p && top_ == mark.top && changes_.size() == mark.changes) break;
                        p = next;
                    }
                    if (exact) {
                        const Mark mark = MakeMark();
                        const Ptr more = MatchElement(x, xEnd, p);
                        Undo(mark);
                        if (more || limitReached_) return nullptr;
                    }
                    q = xEnd;
                    continue;
                }
                break;
            default:
                break;
        }
        // A single element: alternatives, group, special element or body.
        const Ptr e = ElementEnd(q, qEnd);
        const Ptr next = MatchBody(q, e, p);
        if (!next) return nullptr;
        p = next;
        q = e;
    }
}

qelPattern::Ptr qelPattern::MatchElement(Ptr x, Ptr xEnd, Ptr p) {
    if (x >= xEnd) return nullptr;
    const char16_t c = *x;
    if (c == u'#' || c == u'$' || c == u'%' || RepetitionBody(x, xEnd))
        return MatchSequence(p, x, xEnd, kModePrefix);
    return MatchBody(x, xEnd, p);
}

qelPattern::Ptr qelPattern::MatchBody(Ptr q, Ptr e, Ptr p) {
    if (!Step()) return nullptr;
    switch (*q) {
        case u'[': {
            // Alternatives: the first member that matches is final.
            const Ptr close = FindClose(q, e);
            for (Ptr m = q + 1; m < close;) {
                const Ptr mEnd = ElementEnd(m, close);
                if (Ptr r = MatchSequence(p, m, mEnd, kModePrefix)) return r;
                if (limitReached_) return nullptr;
                m = mEnd;
            }
            return nullptr;
        }
        case u'{':
            return MatchSequence(p, q + 1, FindClose(q, e), kModePrefix);
        case u'<':
            return MatchSpecial(q, e, p);
        case u'>':
            return nullptr;
        case u'~':
            return MatchNegation(q, e, p);
        case u'?': {
            const int n = CharUnits(p);
            return n ? p + n : nullptr;
        }
        case u'.':
            return qelUtilities::SkipWhiteSpace(p);
        case kEsc:
            return MatchEscape(q, e, p);
        default:
            if (*p == 0 || *p != *q) return nullptr;
            if (e - q == 2) return p[1] == q[1] ? p + 2 : nullptr;  // a surrogate pair
            return p + 1;
    }
}

qelPattern::Ptr qelPattern::MatchNegation(Ptr q, Ptr e, Ptr p) {
    const int n = CharUnits(p);
    if (n == 0 || q + 1 >= e) return nullptr;
    if (depth_ >= kMaxDepth) {
        limitReached_ = true;
        return nullptr;
    }
    ++depth_;
    const Mark mark = MakeMark();
    const Ptr r = MatchElement(q + 1, e, p);
    Undo(mark);
    --depth_;
    if (r || limitReached_) return nullptr;
    return p + n;
}

qelPattern::Ptr qelPattern::MatchEscape(Ptr q, Ptr e, Ptr p) const {
    if (e - q < 2) return nullptr;
    const char16_t c = q[1];
    const char16_t s = *p;
    if (IsEscapable(c)) return s == c ? p + 1 : nullptr;
    if (c == u' ') return s == kEsc ? p + 1 : nullptr;
    if (s == 0) return nullptr;
    switch (c) {
        case u'L':
        case u'S': {
            if (e - q < 3) return nullptr;
            const char16_t letter = q[2];
            const char16_t limit = c == u'L' ? 0x100 : 0x80;
            const bool allowed = letter == u'a' || letter == u'l' || letter == u'n' ||
                                 letter == u'p' || letter == u'q' || letter == u'u' ||
                                 (c == u'S' && letter == u'c');
            return allowed && s < limit && InClass(letter, s) ? p + 1 : nullptr;
        }
        case u'U': {
            // ESCU#lo# or ESCU#lo-hi#
            if (e - q < 4 || q[2] != u'#' || e[-1] != u'#') return nullptr;
            const Ptr end = e - 1;
            Ptr r = q + 3;
            const int64_t lo = ParseHex(r, end);
            int64_t hi = lo;
            if (r < end && *r == u'-') {
                ++r;
                hi = ParseHex(r, end);
            }
            if (lo < 0 || hi < 0 || r != end) return nullptr;
            const char32_t cp = CodePointAt(p);
            if (cp < lo || cp > hi) return nullptr;
            return p + CharUnits(p);
        }
        default:
            return InClass(c, s) ? p + 1 : nullptr;
    }
}

qelPattern::Ptr qelPattern::MatchSpecial(Ptr q, Ptr e, Ptr p) {
    if (e - q < 2) return nullptr;
    const char16_t c = q[1];
    if (c == u'(' || c == u'[' || c == u'{') {
        if (*p != c) return nullptr;
        const int n = qelUtilities::BracketedLength(p);
        return n > 0 ? p + n : nullptr;
    }
    if (c == u'n') {
        const int n = qelUtilities::GetNumberLength(p);
        return n > 0 ? p + n : nullptr;
    }
    if (c != u'p') return nullptr;
    // <pN>: sub-pattern N in prefix mode; an empty match counts as failure.
    Ptr r = q + 2;
    bool negative = false;
    if (r < e && (*r == u'+' || *r == u'-')) negative = *r++ == u'-';
    int64_t index = 0;
    bool digits = false;
    while (r < e && IsAsciiDigit(*r)) {
        digits = true;
        if (index < 0x7FFFFFFF) index = index * 10 + (*r - u'0');
        ++r;
    }
    if (!digits || negative || index >= GetStoredCount()) return nullptr;
    const auto* text = reinterpret_cast<const char16_t*>(store_->Get(static_cast<int32_t>(index)));
    const Mark mark = MakeMark();
    const Ptr result = MatchSequence(p, text, TextEnd(text), kModePrefix);
    if (result == p) {
        Undo(mark);
        return nullptr;
    }
    return result;
}
