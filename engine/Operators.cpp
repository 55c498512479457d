// The fourteen operators (members of mivObject) and their fold over a stack.
//
// Every operator dispatches on one 16-bit key, the left operand's type in
// the high byte and the right operand's in the low byte. Numeric and text
// results are made with Set / SetString after the value has been computed,
// so the target may be either operand. Container results (MEM, SEQ, PROC,
// DICT) change the operand's container in place and move the operand into
// the target.
#include "engine/Operators.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"

namespace {

constexpr uint16_t Pair(uint8_t a, uint8_t b) noexcept {
    return static_cast<uint16_t>(static_cast<uint16_t>(a) << 8 | b);
}

using T = uint8_t;
constexpr T INT = mivType::INT, DEC = mivType::DEC, STR = mivType::STR,
            SEQ = mivType::SEQ, PROC = mivType::PROC, CMD = mivType::CMD, CMDL = mivType::CMDL,
            CMDI = mivType::CMDI, OPR = mivType::OPR, OPRL = mivType::OPRL, OPRI = mivType::OPRI,
            DICT = mivType::DICT, MARK = mivType::MARK, MEM = mivType::MEM, NUL = mivType::NUL;

inline bool IsNumber(T t) noexcept { return t == INT || t == DEC; }
inline bool IsSeq(T t) noexcept { return t == SEQ || t == PROC; }
inline bool IsTextType(T t) noexcept { return t == STR || t == CMD || t == OPR; }

inline double AsDouble(const mivObject& o) noexcept {
    return o.GetType() == INT ? static_cast<double>(o.GetInt()) : o.GetDec();
}

std::u16string_view DictName(const mivObject& o) noexcept {
    const mivDictionary* dictionary = o.GetDictionary();
    return dictionary ? dictionary->name.View() : std::u16string_view();
}

// Units of the longest integer text ("-2147483648").
constexpr int kIntTextUnits = 12;
// The longest join built in one piece (within what one string may hold).
constexpr size_t kMaxJoinUnits = 0x7FFFFFF0u;

// The pairs of digits 00 .. 99, each as its two text units in one word the
// way they lie in memory: a pair is written with one load and one store.
constexpr std::array<uint32_t, 100> kDigitPairUnits = [] {
    std::array<uint32_t, 100> pairs{};
    for (uint32_t n = 0; n < 100; ++n) {
        const uint32_t first = u'0' + n / 10, second = u'0' + n % 10;
        pairs[n] = std::endian::native == std::endian::little ? (first | second << 16) : (second | first << 16);
    }
    return pairs;
}();

// The decimal text of an integer, written at the end of digits.
std::u16string_view IntTextInto(int32_t value, char16_t (&digits)[kIntTextUnits]) noexcept {
    // Two digits a step.
    int at = kIntTextUnits;
    uint32_t magnitude = mivMagnitude(value);
    while (magnitude >= 100) {
        const uint32_t pair = magnitude % 100;
        magnitude /= 100;
        at -= 2;
        std::memcpy(digits + at, &kDigitPairUnits[pair], sizeof(uint32_t));
    }
    if (magnitude >= 10) {
        at -= 2;
        std::memcpy(digits + at, &kDigitPairUnits[magnitude], sizeof(uint32_t));
    } else {
        digits[--at] = static_cast<char16_t>(u'0' + magnitude);
    }
    if (value < 0) digits[--at] = u'-';
    return std::u16string_view(digits + at, static_cast<size_t>(kIntTextUnits - at));
}

// Copies a text's units to `to`: one of up to eight units in at most two
// word moves (most joins are of a few units, which a call of memcpy would
// cost more than), a longer one with memcpy.
inline void CopyUnits(char16_t* to, std::u16string_view from) noexcept {
    const size_t n = from.size();
    const char16_t* const units = from.data();
    if (n > 8) {
        std::memcpy(to, units, n * sizeof(char16_t));
    } else if (n >= 4) {
        // Two words of four units, the first and the last four (they
        // overlap where n is below 8).
        uint64_t head, tail;
        std::memcpy(&head, units, sizeof head);
        std::memcpy(&tail, units + n - 4, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - 4, &tail, sizeof tail);
    } else if (n >= 2) {
        uint32_t head, tail;
        std::memcpy(&head, units, sizeof head);
        std::memcpy(&tail, units + n - 2, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - 2, &tail, sizeof tail);
    } else if (n == 1) {
        to[0] = units[0];
    }
}

// The text a number, a text object or a dictionary gives in comparisons and
// concatenations.
plat::String TextOf(const mivObject& o);

// TextOf as a view: an integer's text is written into digits, a decimal's
// kept in hold; text objects and dictionaries give their own text.
std::u16string_view TextView(const mivObject& o, char16_t (&digits)[kIntTextUnits],
                             plat::String& hold) {
    switch (o.GetType()) {
    case INT: return IntTextInto(o.GetInt(), digits);
    case DEC: hold = mivObject::DecText(o.GetDec()); return hold.View();
    case DICT: return DictName(o);
    default: return o.GetString().View();
    }
}

plat::String TextOf(const mivObject& o) {
    switch (o.GetType()) {
    case INT: return mivIntText(o.GetInt());
    case DEC: return mivObject::DecText(o.GetDec());
    case DICT: return plat::String(DictName(o));
    default: return o.GetString();
    }
}

// ---------------------------------------------------------------------------
// Comparison with a nesting bound
// ---------------------------------------------------------------------------

bool g_compareTooDeep = false;

// Equality of two objects of which neither is a sequence.
bool EqualValues(const mivObject& a, const mivObject& b) {
    const T ta = a.GetType(), tb = b.GetType();
    switch (Pair(ta, tb)) {
    case Pair(INT, INT): return a.GetInt() == b.GetInt();
    case Pair(INT, DEC):
    case Pair(DEC, INT):
    case Pair(DEC, DEC): return AsDouble(a) == AsDouble(b);
    case Pair(INT, STR):
    case Pair(DEC, STR): return TextOf(a).View() == b.GetString().View();
    case Pair(STR, INT):
    case Pair(STR, DEC): return a.GetString().View() == TextOf(b).View();
    case Pair(STR, STR):
    case Pair(STR, CMD):
    case Pair(STR, OPR):
    case Pair(CMD, STR):
    case Pair(CMD, CMD):
    case Pair(OPR, STR):
    case Pair(OPR, OPR): return a.GetString().View() == b.GetString().View();
    case Pair(STR, DICT): return a.GetString().View() == DictName(b);
    case Pair(DICT, STR): return DictName(a) == b.GetString().View();
    case Pair(DICT, DICT): return DictName(a) == DictName(b);
    case Pair(CMDL, CMDL):
    case Pair(CMDI, CMDI):
    case Pair(OPRL, OPRL):
    case Pair(OPRI, OPRI):
    case Pair(MARK, MARK): return a.GetUInt() == b.GetUInt();
    case Pair(MEM, MEM): {
        const qelTextBuffer* x = a.GetTextBuffer();
        const qelTextBuffer* y = b.GetTextBuffer();
        if (x == nullptr || y == nullptr) return x == y;
        const uint32_t length = x->GetLength();
        if (length != y->GetLength()) return false;
        return length == 0 || std::memcmp(x->GetBytes(), y->GetBytes(), length) == 0;
    }
    case Pair(NUL, NUL): return true;
    default: return false;
    }
}

// One sequence level of an equality: either two sequences compared element
// by element (all pairs must be EQUAL), or a sequence searched for a value
// (some element, on the left, must be EQUAL to it).
struct CompareFrame {
    const mivSequence* left;
    const mivSequence* right;  // null: search `value`
    const mivObject* value;
    int32_t next;
    int32_t count;
};

// Equality with sequences: two sequences are EQUAL when they have the same
// count and EQUAL elements pair by pair; a sequence and another object are
// EQUAL when some element is. The nesting is walked with a list of its own,
// at most mivObject::kMaxNesting levels (g_compareTooDeep, false past it).
bool Equal(const mivObject& a, const mivObject& b) {
    if (!IsSeq(a.GetType()) && !IsSeq(b.GetType())) return EqualValues(a, b);
    static std::vector<CompareFrame> path;  // kept: its room is reused
    path.clear();
    bool result = false;
    // Starts comparing x with y: kAnswered (in result), kLevel (a new
    // level on the path) or kTooDeep.
    enum Start { kAnswered, kLevel, kTooDeep };
    const auto begin = [&](const mivObject& x, const mivObject& y) -> Start {
        const bool seqX = IsSeq(x.GetType()), seqY = IsSeq(y.GetType());
        if (!seqX && !seqY) {
            result = EqualValues(x, y);
            return kAnswered;
        }
        CompareFrame frame{};
        if (seqX && seqY) {
            frame.left = x.GetSequence();
            frame.right = y.GetSequence();
            if (frame.left == nullptr || frame.right == nullptr) {
                result = frame.left == frame.right;
                return kAnswered;
            }
            frame.count = frame.left->GetCount();
            if (frame.count != frame.right->GetCount()) {
                result = false;
                return kAnswered;
            }
        } else {
            frame.left = seqX ? x.GetSequence() : y.GetSequence();
            frame.value = seqX ? &y : &x;
            if (frame.left == nullptr) {
                result = false;
                return kAnswered;
            }
            frame.count = frame.left->GetCount();
        }
        if (static_cast<int>(path.size()) >= mivObject::kMaxNesting) {
            g_compareTooDeep = true;
            return kTooDeep;
        }
        path.push_back(frame);
        return kLevel;
    };
    Start started = begin(a, b);
    if (started == kTooDeep) return false;
    bool fromChild = false;  // result holds the answer of a finished level
    while (!path.empty()) {
        CompareFrame& frame = path.back();
        if (fromChild) {
            // All pairs: one unequal pair decides; a search: one hit does.
            const bool decided = frame.right != nullptr ? !result : result;
            if (decided) {
                path.pop_back();
                continue;
            }
            fromChild = false;
        }
        if (frame.next >= frame.count) {
            result = frame.right != nullptr;  // all pairs equal / nothing found
            path.pop_back();
            fromChild = true;
            continue;
        }
        const int32_t i = frame.next++;
        const mivObject& element = *frame.left->At(i);
        const mivObject& other = frame.right != nullptr ? *frame.right->At(i) : *frame.value;
        started = begin(element, other);
        if (started == kTooDeep) {
            path.clear();
            return false;
        }
        fromChild = started == kAnswered;
    }
    return result;
}

bool Less(const mivObject& a, const mivObject& b) {
    const T ta = a.GetType(), tb = b.GetType();
    switch (Pair(ta, tb)) {
    case Pair(INT, INT): return a.GetInt() < b.GetInt();
    case Pair(INT, DEC):
    case Pair(DEC, INT):
    case Pair(DEC, DEC): return AsDouble(a) < AsDouble(b);
    case Pair(INT, STR):
    case Pair(DEC, STR): return mivSortsBefore(TextOf(a).View(), b.GetString().View());
    case Pair(STR, INT):
    case Pair(STR, DEC): return mivSortsBefore(a.GetString().View(), TextOf(b).View());
    case Pair(STR, STR):
    case Pair(STR, CMD):
    case Pair(STR, OPR):
    case Pair(CMD, STR):
    case Pair(CMD, CMD):
    case Pair(OPR, STR):
    case Pair(OPR, OPR): return mivSortsBefore(a.GetString().View(), b.GetString().View());
    case Pair(STR, DICT): return mivSortsBefore(a.GetString().View(), DictName(b));
    case Pair(DICT, STR): return mivSortsBefore(DictName(a), b.GetString().View());
    case Pair(DICT, DICT): return mivSortsBefore(DictName(a), DictName(b));
    case Pair(MARK, MARK): return a.GetInt() < b.GetInt();
    default: return false;
    }
}

// A comparison starts with a clear overflow note.
inline void StartComparison() noexcept { g_compareTooDeep = false; }

// ---------------------------------------------------------------------------
// MEM helpers
// ---------------------------------------------------------------------------

// Writes a 16-bit zero behind the length where the block has room for it.
void ZeroBehindLength(qelTextBuffer& buffer) noexcept {
    uint8_t* bytes = buffer.GetBytes();
    if (bytes == nullptr) return;
    const uint32_t length = buffer.GetLength();
    const uint32_t capacity = buffer.GetCapacity();
    if (length < capacity) bytes[length] = 0;
    if (length + 1 < capacity) bytes[length + 1] = 0;
}

// Room check for growing a buffer by count bytes (plus its terminating
// zero): false when the size would not fit the 32-bit length.
bool FitsGrowth(const qelTextBuffer& buffer, uint32_t count) noexcept {
    return uint64_t{buffer.GetLength()} + count + 2 <= qelByteBuffer::kMaxCapacity;
}

}  // namespace

// ---------------------------------------------------------------------------
// Number text and the integer power
// ---------------------------------------------------------------------------

// Out of line: TextOf stays small for its other types.
[[gnu::noinline]] plat::String mivIntText(int32_t value) {
    char16_t digits[kIntTextUnits];
    return plat::String(IntTextInto(value, digits));
}

bool mivObjectText(const mivObject& object, plat::String& out) {
    const T t = object.GetType();
    if (!IsNumber(t) && !IsTextType(t) && t != DICT) return false;
    out = TextOf(object);
    return true;
}

double mivPowerInt(double base, int32_t exponent) noexcept {
    double result = 1.0;
    double square = base;
    for (uint32_t bits = mivMagnitude(exponent); bits != 0; bits >>= 1) {
        if (bits & 1u) result *= square;
        if (bits > 1) square *= square;
    }
    return exponent < 0 ? 1.0 / result : result;
}

// ---------------------------------------------------------------------------
// Arithmetic members
// ---------------------------------------------------------------------------

mivResult mivObject::Add(mivObject& a, mivObject& b) {
    const T ta = a.type_, tb = b.type_;

    // Sequences take the other operand in as an element.
    if (IsSeq(ta) || IsSeq(tb)) {
        mivObject aliasCopy;
        if (&a == &b) aliasCopy = b;  // one object on both sides: move in a copy
        if (IsSeq(ta)) {
            mivSequence* sequence = a.GetSequence();
            if (sequence == nullptr) return mivRC::BAD_OBJ_VAL;
            sequence->MoveIn(&a == &b ? aliasCopy : b);
            TakeFrom(a);
        } else {
            mivSequence* sequence = b.GetSequence();
            if (sequence == nullptr) return mivRC::BAD_OBJ_VAL;
            sequence->MoveInFront(a);
            TakeFrom(b);
        }
        return mivRC::SUCCESS;
    }

    uint8_t textCode = 0;  // creation code of a text result
    switch (Pair(ta, tb)) {
    case Pair(INT, INT):
        Set(mivCreate::INT, mivValue(mivWrapAdd(a.GetInt(), b.GetInt())));
        return mivRC::SUCCESS;
    case Pair(INT, DEC):
    case Pair(DEC, INT):
    case Pair(DEC, DEC): {
        const double sum = AsDouble(a) + AsDouble(b);
        Set(mivCreate::DEC, mivValue(&sum));
        return mivRC::SUCCESS;
    }
    case Pair(INT, STR):
    case Pair(DEC, STR):
    case Pair(STR, INT):
    case Pair(STR, DEC):
    case Pair(STR, STR): textCode = mivCreate::STR; break;
    case Pair(INT, CMD):
    case Pair(CMD, INT):
    case Pair(STR, CMD):
    case Pair(CMD, CMD):
    case Pair(CMD, STR): textCode = mivCreate::CMD; break;
    case Pair(INT, OPR):
    case Pair(OPR, INT):
    case Pair(STR, OPR):
    case Pair(OPR, OPR):
    case Pair(OPR, STR): textCode = mivCreate::OPR; break;

    case Pair(MEM, INT):
    case Pair(INT, MEM): {
        mivObject& memObject = ta == MEM ? a : b;
        const int32_t count = (ta == MEM ? b : a).GetInt();
        qelTextBuffer* buffer = memObject.GetTextBuffer();
        // A negative count has no meaning: refused, nothing written.
        if (buffer == nullptr || count < 0) return mivRC::BAD_OBJ_VAL;
        const uint32_t n = static_cast<uint32_t>(count);
        if (!FitsGrowth(*buffer, n)) return mivRC::BAD_OBJ_VAL;
        if (n != 0) {
            const uint32_t old = buffer->GetLength();
            buffer->AppendBytes(nullptr, n);  // n zero bytes at the end
            if (ta == INT) {
                // Zero bytes in front: the old bytes move up by n.
                uint8_t* bytes = buffer->GetBytes();
                std::memmove(bytes + n, bytes, old);
                std::memset(bytes, 0, n);
            }
        }
        TakeFrom(memObject);
        return mivRC::SUCCESS;
    }
    case Pair(MEM, STR):
    case Pair(STR, MEM): {
        mivObject& memObject = ta == MEM ? a : b;
        const plat::String text = (ta == MEM ? b : a).GetString();
        qelTextBuffer* buffer = memObject.GetTextBuffer();
        if (buffer == nullptr) return mivRC::BAD_OBJ_VAL;
        if (!buffer->AppendText(text.c_str(), ta == MEM)) return mivRC::BAD_OBJ_VAL;
        TakeFrom(memObject);
        return mivRC::SUCCESS;
    }
    case Pair(MEM, MEM): {
        qelTextBuffer* target = a.GetTextBuffer();
        const qelTextBuffer* source = b.GetTextBuffer();
        if (target == nullptr || source == nullptr) return mivRC::BAD_OBJ_VAL;
        if (!FitsGrowth(*target, source->GetLength())) return mivRC::BAD_OBJ_VAL;
        if (!target->AppendBuffer(*source)) return mivRC::BAD_OBJ_VAL;
        TakeFrom(a);
        return mivRC::SUCCESS;
    }
    default: return mivRC::BAD_OBJ_TYPE;
    }

    // The operands' texts as views: an integer is written into a buffer
    // here, so that it costs no string of its own.
    char16_t leftDigits[kIntTextUnits], rightDigits[kIntTextUnits];
    plat::String leftHold, rightHold;
    const std::u16string_view right = TextView(b, rightDigits, rightHold);
    plat::String text;
    if (ta == STR && &a != &b && a.str_.RefCount() == 1) {
        // Nothing else holds the left string: it takes the right text in
        // place (its buffer grows geometrically), so text built by repeated
        // appends costs linear time instead of a whole copy per append.
        text = std::move(a.str_);
        text += right;
    } else {
        const std::u16string_view left = TextView(a, leftDigits, leftHold);
        if (left.empty()) {
            text = TextOf(b);
        } else if (right.empty()) {
            text = TextOf(a);
        } else if (left.size() + right.size() > kMaxJoinUnits) {
            // Beyond what one string holds: the append refuses it.
            text = TextOf(a);
            text += right;
        } else {
            // Both parts copied once into a string of their joint length.
            char16_t* chars = text.GetBufferSetLength(static_cast<int>(left.size() + right.size()));
            CopyUnits(chars, left);
            CopyUnits(chars + left.size(), right);
        }
    }
    // SetString as it stands, with the new text moved in rather than shared
    // and its hold dropped (the operands are read by now).
    Clear();
    StoreText(std::move(text));
    attached_ = 0;
    switch (textCode) {
    case mivCreate::STR: type_ = mivType::STR, action_ = mivAction::POBSTK; break;
    case mivCreate::CMD: type_ = mivType::CMD, action_ = mivAction::EXDICT; break;
    default: type_ = mivType::OPR, action_ = mivAction::POPSTK; break;
    }
    if (mivDebugHooks* debug = mivDebugSlot) debug->OnAction(*this, mivDebugAction::CREA);
    return mivRC::SUCCESS;
}

bool mivJoinInto(plat::String& target, const mivObject& a, const mivObject& b, size_t longest) {
    const T ta = a.GetType(), tb = b.GetType();
    if ((ta != STR && tb != STR) || !(ta == STR || IsNumber(ta)) || !(tb == STR || IsNumber(tb))) return false;
    char16_t leftDigits[kIntTextUnits], rightDigits[kIntTextUnits];
    plat::String leftHold, rightHold;
    const std::u16string_view left = TextView(a, leftDigits, leftHold);
    const std::u16string_view right = TextView(b, rightDigits, rightHold);
    const size_t total = left.size() + right.size();
    if (total > longest || total > kMaxJoinUnits) return false;
    // Neither part lies in the target's characters (no other string holds
    // them), so growing them moves nothing that is read below.
    char16_t* chars = target.GetBufferSetLength(static_cast<int>(total));
    for (size_t i = 0; i < left.size(); ++i) chars[i] = left[i];
    chars += left.size();
    for (size_t i = 0; i < right.size(); ++i) chars[i] = right[i];
    return true;
}

mivResult mivObject::Subtract(mivObject& a, mivObject& b) {
    switch (Pair(a.type_, b.type_)) {
    case Pair(INT, INT):
        Set(mivCreate::INT, mivValue(mivWrapSub(a.GetInt(), b.GetInt())));
        return mivRC::SUCCESS;
    case Pair(INT, DEC):
    case Pair(DEC, INT):
    case Pair(DEC, DEC): {
        const double difference = AsDouble(a) - AsDouble(b);
        Set(mivCreate::DEC, mivValue(&difference));
        return mivRC::SUCCESS;
    }
    case Pair(MEM, INT):
    case Pair(INT, MEM): {
        const bool fromEnd = a.type_ == MEM;
        mivObject& memObject = fromEnd ? a : b;
        const uint32_t n = (fromEnd ? b : a).GetUInt();
        qelTextBuffer* buffer = memObject.GetTextBuffer();
        if (buffer == nullptr) return mivRC::BAD_OBJ_VAL;
        const uint32_t length = buffer->GetLength();
        if (n < length) {
            if (fromEnd)
                buffer->SetLength(length - n);  // the last n bytes go
            else
                buffer->KeepTail(length - n);  // the first n bytes go
            ZeroBehindLength(*buffer);
        } else {
            buffer->SetLength(0);
        }
        TakeFrom(memObject);
        return mivRC::SUCCESS;
    }
    default: return mivRC::BAD_OBJ_TYPE;
    }
}

mivResult mivObject::Divide(mivObject& a, mivObject& b) {
    // A zero divisor is refused before the types are looked at.
    if ((b.type_ == INT && b.GetInt() == 0) || (b.type_ == DEC && b.GetDec() == 0.0))
        return mivRC::BAD_OBJ_VAL;
    if (!IsNumber(a.type_) || !IsNumber(b.type_)) return mivRC::BAD_OBJ_TYPE;
    const double quotient = AsDouble(a) / AsDouble(b);
    Set(mivCreate::DEC, mivValue(&quotient));
    return mivRC::SUCCESS;
}

mivResult mivObject::Multiply(mivObject& a, mivObject& b) {
    if (!IsNumber(a.type_) || !IsNumber(b.type_)) return mivRC::BAD_OBJ_TYPE;
    if (a.type_ == INT && b.type_ == INT) {
        Set(mivCreate::INT, mivValue(mivWrapMul(a.GetInt(), b.GetInt())));
    } else {
        const double product = AsDouble(a) * AsDouble(b);
        Set(mivCreate::DEC, mivValue(&product));
    }
    return mivRC::SUCCESS;
}

mivResult mivObject::Power(mivObject& a, mivObject& b) {
    if (!IsNumber(a.type_) || !IsNumber(b.type_)) return mivRC::BAD_OBJ_TYPE;
    const double base = AsDouble(a);
    const double result =
        b.type_ == INT ? mivPowerInt(base, b.GetInt()) : std::pow(base, b.GetDec());
    Set(mivCreate::DEC, mivValue(&result));
    return std::isfinite(result) ? mivRC::SUCCESS : mivRC::BAD_OBJ_VAL;
}

mivResult mivObject::And(mivObject& a, mivObject& b) {
    if (a.type_ != INT || b.type_ != INT) return mivRC::BAD_OBJ_TYPE;
    Set(mivCreate::INT, mivValue(a.GetUInt() & b.GetUInt()));
    return mivRC::SUCCESS;
}

mivResult mivObject::Or(mivObject& a, mivObject& b) {
    if (a.type_ != INT || b.type_ != INT) return mivRC::BAD_OBJ_TYPE;
    Set(mivCreate::INT, mivValue(a.GetUInt() | b.GetUInt()));
    return mivRC::SUCCESS;
}

mivResult mivObject::Combine(mivObject& a, mivObject& b) {
    if (IsSeq(a.type_) && IsSeq(b.type_)) {
        mivSequence* target = a.GetSequence();
        mivSequence* source = b.GetSequence();
        if (target == nullptr || source == nullptr) return mivRC::BAD_OBJ_VAL;
        source->Compact();
        // The count is taken once: a sequence combined with itself gets its
        // elements once more, not endlessly.
        const int32_t count = source->GetCount();
        for (int32_t i = 0; i < count; ++i) target->AppendShared(*source->At(i));
        TakeFrom(a);
        return mivRC::SUCCESS;
    }
    if (a.type_ == DICT && b.type_ == DICT) {
        mivDictionary* target = a.GetDictionary();
        mivDictionary* source = b.GetDictionary();
        if (target == nullptr || source == nullptr) return mivRC::BAD_OBJ_VAL;
        const int32_t count = source->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const mivDictEntry* entry = source->EntryAt(i);
            target->Add(entry->name.View(), entry->object);
        }
        TakeFrom(a);
        return mivRC::SUCCESS;
    }
    return mivRC::BAD_OBJ_TYPE;
}

// ---------------------------------------------------------------------------
// Comparison members
// ---------------------------------------------------------------------------

bool mivObject::IsEqual(const mivObject& b) const {
    StartComparison();
    return Equal(*this, b);
}

bool mivObject::IsLess(const mivObject& b) const { return Less(*this, b); }

bool mivObject::IsGreater(const mivObject& b) const { return Less(b, *this); }

bool mivObject::IsLessOrEqual(const mivObject& b) const {
    StartComparison();
    if (IsSeq(type_) || IsSeq(b.type_)) return false;
    return Less(*this, b) || Equal(*this, b);
}

bool mivObject::IsGreaterOrEqual(const mivObject& b) const {
    StartComparison();
    if (IsSeq(type_) || IsSeq(b.type_)) return false;
    return Less(b, *this) || Equal(*this, b);
}

// The longest texts whose units an equality compares without memcmp.
constexpr size_t kUnitsComparedInline = 4;

[[nodiscard]] mivResult mivCompareObjects(uint32_t op, const mivObject& a, const mivObject& b, bool& truth) {
    StartComparison();
    // Two texts asked equal or unequal: their lengths and units at once (the
    // same characters held twice are equal without a look at them).
    if ((op == mivOp::EQUAL || op == mivOp::N_EQUAL) && a.GetType() == STR && b.GetType() == STR) {
        const std::u16string_view x = a.GetString().View(), y = b.GetString().View();
        bool same = x.size() == y.size();
        if (same && x.data() != y.data()) {
            if (x.size() <= kUnitsComparedInline) {
                // (A character or a short word: unit by unit, without the call.)
                for (size_t i = 0; i < x.size() && same; ++i) same = x[i] == y[i];
            } else {
                same = std::memcmp(x.data(), y.data(), x.size() * sizeof(char16_t)) == 0;
            }
        }
        truth = same == (op == mivOp::EQUAL);
        return mivRC::SUCCESS;
    }
    switch (op) {
    case mivOp::EQUAL: truth = Equal(a, b); break;
    case mivOp::N_EQUAL: truth = !Equal(a, b); break;
    case mivOp::LESS: truth = a.IsLess(b); break;
    case mivOp::GREAT: truth = a.IsGreater(b); break;
    case mivOp::LESS_EQ: truth = a.IsLessOrEqual(b); break;
    case mivOp::GREAT_EQ: truth = a.IsGreaterOrEqual(b); break;
    default: truth = false; return mivRC::SUCCESS;
    }
    if (g_compareTooDeep) {
        g_compareTooDeep = false;
        truth = false;
        return mivRC::BAD_OBJ_VAL;
    }
    return mivRC::SUCCESS;
}

// ---------------------------------------------------------------------------
// Dispatch and the fold over a stack
// ---------------------------------------------------------------------------

[[nodiscard]] mivResult mivApplyOperator(uint32_t op, mivObject& a, mivObject& b) {
    switch (op) {
    case mivOp::ADD: return a.Add(a, b);
    case mivOp::SUB: return a.Subtract(a, b);
    case mivOp::DIV: return a.Divide(a, b);
    case mivOp::MULT: return a.Multiply(a, b);
    case mivOp::POWER: return a.Power(a, b);
    case mivOp::AND: return a.And(a, b);
    case mivOp::OR: return a.Or(a, b);
    case mivOp::COMBINE: return a.Combine(a, b);
    default: return mivRC::SUCCESS;
    }
}

namespace {

// ADD of exactly two operands above a MARK 0 where the top one is a
// sequence: the other operand moves into the sequence as its last element
// and the sequence object takes the MARK's place, as the general fold
// leaves them. The commonest two-operand fold on a container, so it has a
// way of its own. Only while the stack allows in-place work; false, with
// nothing changed, otherwise.
bool AppendFoldInPlace(mivObjectStack& stack, uint32_t op) {
    if (op != mivOp::ADD) return false;
    mivObject* run = stack.InPlaceRun(3);
    if (run == nullptr) return false;
    const auto isMark = [](const mivObject& o) { return o.GetType() == MARK && o.GetUInt() == 0; };
    if (!isMark(run[0]) || isMark(run[1]) || !IsSeq(run[2].GetType())) return false;
    mivSequence* sequence = run[2].GetSequence();
    if (sequence == nullptr) return false;
    sequence->MoveIn(run[1]);
    // The MARK owns nothing; the sequence object's bytes move into its slot.
    std::memcpy(static_cast<void*>(&run[0]), static_cast<const void*>(&run[2]), sizeof(mivObject));
    stack.PopInPlace(2);
    return true;
}

// A fold of exactly two operands above a MARK 0 by an operator that is no
// comparison, done where the objects lie: the operator works on the two
// objects in their stack slots and the result takes the MARK's place, as
// the general fold leaves them (nothing popped, copied or pushed on the
// way; a failing operator leaves the MARK alone, as there). This is the
// way of every operation on texts, sequences and other containers (an
// append to a sequence, a join of texts). Only while the stack allows
// in-place work; false, with nothing changed, otherwise.
bool TwoOperandFoldInPlace(mivObjectStack& stack, uint32_t op, mivResult& result) {
    if (mivIsComparison(op)) return false;
    mivObject* run = stack.InPlaceRun(3);
    if (run == nullptr) return false;
    const auto isMark = [](const mivObject& o) { return o.GetType() == MARK && o.GetUInt() == 0; };
    if (!isMark(run[0]) || isMark(run[1]) || isMark(run[2])) return false;
    mivObject& a = run[2];
    mivObject& b = run[1];
    result = mivApplyOperator(op, a, b);
    b.Clear();
    if (result != mivRC::SUCCESS) {
        a.Clear();
        stack.PopInPlace(2);
        return true;
    }
    // The MARK owns nothing; the result's bytes move into its slot.
    std::memcpy(static_cast<void*>(&run[0]), static_cast<const void*>(&a), sizeof(mivObject));
    stack.PopInPlace(2);
    return true;
}

// A fold of three or more INT or DEC operands (the `above` objects over the
// topmost MARK 0) by ADD, SUB, MULT, or DIV with no divisor 0, done where
// the objects lie: each partial result is written over the operand it was
// folded with (A = A op B from the top down, as the general fold goes),
// and the last takes the MARK's place. The general fold gives the same
// fresh objects (mivFoldValues) and none of these steps can fail. Only
// while no debugger is attached (it sees the general fold's pops and
// pushes) and the stack allows in-place work; false, with nothing
// changed, otherwise.
inline bool FoldsManyInPlace(uint32_t op) noexcept {
    return op == mivOp::ADD || op == mivOp::SUB || op == mivOp::MULT || op == mivOp::DIV;
}

bool ManyOperandFoldInPlace(mivObjectStack& stack, uint32_t op, int32_t above) noexcept {
    if (!FoldsManyInPlace(op) || above < 3 || above > 64) return false;
    mivObject* run = stack.InPlaceRun(static_cast<uint32_t>(above) + 1);
    if (run == nullptr) return false;
    for (int32_t i = 1; i <= above; ++i) {
        const uint8_t type = run[i].GetType();
        if (type == mivType::INT) {
            if (op == mivOp::DIV && i < above && run[i].GetInt() == 0) return false;
        } else if (type == mivType::DEC) {
            if (op == mivOp::DIV && i < above && !(run[i].GetDec() != 0.0)) return false;
        } else {
            return false;
        }
    }
    for (int32_t i = above - 1; i >= 1; --i) {
        uint8_t type = mivType::INT;
        uint64_t raw = 0;
        // (Cannot fail: the operands and divisors were checked above.)
        static_cast<void>(mivFoldValues(op, run[i + 1], run[i], type, raw));
        mivObject::MakePlainAt(&run[i], type, raw);  // (the operand owned nothing)
    }
    // The MARK owns nothing; the result's bytes move into its slot.
    std::memcpy(static_cast<void*>(&run[0]), static_cast<const void*>(&run[1]), sizeof(mivObject));
    stack.PopInPlace(static_cast<uint32_t>(above));
    return true;
}

}  // namespace

bool mivFoldManyInPlace(mivObjectStack& stack, uint32_t op) noexcept {
    if (!FoldsManyInPlace(op)) return false;
    // (The three top objects numbers before the MARK is looked for: any
    // other fold is turned away at once.)
    const mivObject* top = stack.InPlaceRun(3);
    if (top == nullptr) return false;
    for (int32_t i = 0; i < 3; ++i)
        if (top[i].GetType() != mivType::INT && top[i].GetType() != mivType::DEC) return false;
    // (Three operands, the commonest, without the walk for the MARK.)
    if (mivObject* four = stack.InPlaceRun(4);
        four != nullptr && four[0].GetType() == mivType::MARK && four[0].GetUInt() == 0) {
        // Three INT by ADD, SUB or MULT: ManyOperandFoldInPlace's fold
        // with the partial results kept in a register; the result, as it
        // leaves it, in the MARK's place.
        if (op != mivOp::DIV && top[0].GetType() == mivType::INT && top[1].GetType() == mivType::INT &&
            top[2].GetType() == mivType::INT) {
            const int32_t values[3] = {top[0].GetInt(), top[1].GetInt(), top[2].GetInt()};
            int32_t x = values[2];
            for (int32_t k = 1; k >= 0; --k)
                x = op == mivOp::ADD ? mivWrapAdd(x, values[k]) : op == mivOp::SUB ? mivWrapSub(x, values[k])
                                                                                  : mivWrapMul(x, values[k]);
            mivObject::MakePlainAt(four, mivType::INT, static_cast<uint32_t>(x));  // (the MARK owns nothing)
            stack.PopInPlace(3);
            return true;
        }
        return ManyOperandFoldInPlace(stack, op, 3);
    }
    return ManyOperandFoldInPlace(stack, op, stack.FindMark(0));
}

[[nodiscard]] mivResult mivFoldOperator(mivObjectStack& stack, uint32_t op) {
    if (mivFoldInPlace(stack, op)) return mivRC::SUCCESS;
    if (AppendFoldInPlace(stack, op)) return mivRC::SUCCESS;
    mivResult inPlace = mivRC::SUCCESS;
    if (TwoOperandFoldInPlace(stack, op, inPlace)) return inPlace;
    const int32_t above = stack.FindMark(0);
    if (above < 2) return mivRC::FEW_STACK_ARGS;
    if (ManyOperandFoldInPlace(stack, op, above)) return mivRC::SUCCESS;
    mivObject a;
    mivResult result = stack.Pop(a);
    if (result != mivRC::SUCCESS) return result;

    const bool comparison = mivIsComparison(op);
    bool compared = false;
    bool last = false;
    bool reachedMark = false;
    for (;;) {
        mivObject b;
        result = stack.Pop(b);
        if (result != mivRC::SUCCESS) return result;
        if (b.GetType() == MARK && b.GetUInt() == 0) {
            reachedMark = true;
            break;
        }
        if (compared && !last) break;  // the chain is false already
        if (comparison) {
            result = mivCompareObjects(op, a, b, last);
            if (result != mivRC::SUCCESS) return result;
            compared = true;
            a.TakeFrom(b);
        } else {
            result = mivApplyOperator(op, a, b);
            if (result != mivRC::SUCCESS) return result;
        }
    }
    if (compared) {
        if (!reachedMark) stack.Truncate(stack.FindMark(0) + 1);
        a.Set(mivCreate::INT, mivValue(last ? -1 : 0));
    }
    return stack.Push(a);
}
