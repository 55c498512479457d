// The preprocessor: directives, conditions, definitions and inclusions.
#include "engine/Preprocessor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/TextScan.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"
#include "platform/LargeBlocks.h"

using namespace std::string_view_literals;

namespace {

using Field = mivCompileContext::ConditionField;

constexpr char16_t kTab = u'\t';
constexpr char16_t kDefineWord[] = u"::define ";
constexpr uint32_t kDefineWordLength = 9;
constexpr char16_t kIncludeWord[] = u"::include";
constexpr uint32_t kIncludeWordLength = 9;
// What may follow the closing quote of an inclusion's name.
constexpr char16_t kNameTerminators[] = u" \t\r\n\v\f";

inline bool IsSpaceUnit(char16_t c) { return c != 0 && plat::IsSpace(c); }

// What active text makes of an ASCII character without a closer look: the
// character itself, or a TAB for white space (comments were blanked by the
// pre-scan); 0 for the zero, line breaks, quotes and ":", which the main
// loop looks at one by one (a ":" not followed by another is copied).
constexpr auto kAsciiOutput = [] {
    std::array<char16_t, 128> output{};
    for (int c = 1; c < 0x80; ++c) output[c] = static_cast<char16_t>(c);
    for (char16_t c : {u'"', u'\'', u':', u'\n', u'\r'}) output[c] = 0;
    for (char16_t c : {u' ', u'\t', u'\v', u'\f'}) output[c] = u'\t';
    return output;
}();
// Copies from the start of `from` (at most `count` units) eight units a
// step while all eight are copied as kAsciiOutput says (blanks become TABs,
// a ":" not followed by another stays), and of the last eight those before
// the first that is not; returns the units copied. The rest is the
// unit-by-unit loop's.
//
// A unit is taken here when it lies in " " .. DEL (one compare: the range
// moved to the bottom of the signed units) or is a TAB, and is no quote
// and no ":" before another; only the blank among them changes (into a
// TAB). The other units the table copies (the rarer controls, VT and FF)
// end the step's run like the units that stop it: the unit loop writes
// them as the table says.
inline uint32_t CopyAsciiRun(char16_t* to, const char16_t* from, uint32_t count) noexcept {
    uint32_t k = 0;
#if defined(__SSE2__)
    auto unit = [](char16_t c) { return _mm_set1_epi16(static_cast<short>(c)); };
    const __m128i shift = _mm_set1_epi16(static_cast<short>(0x8000 - 0x20));
    const __m128i below = _mm_set1_epi16(static_cast<short>(0x8000 + 0x60 - 0x10000));
    const __m128i tab = unit(u'\t'), quote = unit(u'"'), apostrophe = unit(u'\''), colon = unit(u':');
    const __m128i blank = unit(u' '), blankToTab = unit(static_cast<char16_t>(u' ' ^ u'\t'));
    while (count - k >= 9) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k + 1));
        const __m128i taken = _mm_cmplt_epi16(_mm_add_epi16(units, shift), below) | _mm_cmpeq_epi16(units, tab);
        const __m128i stops = _mm_cmpeq_epi16(units, quote) | _mm_cmpeq_epi16(units, apostrophe) |
                              (_mm_cmpeq_epi16(units, colon) & _mm_cmpeq_epi16(after, colon));
        const int copied = _mm_movemask_epi8(_mm_andnot_si128(stops, taken));
        const __m128i output = units ^ (_mm_cmpeq_epi16(units, blank) & blankToTab);
        // All eight are written (the room reaches past them); those from the
        // first that stops on count only once the loop below writes them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), output);
        if (copied != 0xFFFF) {
            k += static_cast<uint32_t>(__builtin_ctz(~static_cast<unsigned>(copied))) >> 1;
            break;
        }
        k += 8;
    }
#else
    static_cast<void>(to);
    static_cast<void>(from);
    static_cast<void>(count);
#endif
    return k;
}

// The indentation at a line start: the leading blanks and TABs of `from`
// (at most `count` units), eight units a step while all eight are such,
// each written as a TAB at `to` (the room reaches past them: the output
// has a unit for every unit of the text, and what is written past the run
// is written again). Returns the units taken; the rest of the line start
// (other white space, the units after the last whole step) is the
// unit-by-unit loop's.
inline uint32_t IndentRun(char16_t* to, const char16_t* from, uint32_t count) noexcept {
    uint32_t k = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi16(static_cast<short>(u' '));
    const __m128i tab = _mm_set1_epi16(static_cast<short>(u'\t'));
    while (count - k >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        const int taken = _mm_movemask_epi8(_mm_cmpeq_epi16(units, blank) | _mm_cmpeq_epi16(units, tab));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), tab);
        if (taken != 0xFFFF) return k + (static_cast<uint32_t>(__builtin_ctz(~static_cast<unsigned>(taken))) >> 1);
        k += 8;
    }
#else
    static_cast<void>(to);
    static_cast<void>(from);
    static_cast<void>(count);
#endif
    return k;
}

// qelUtilities::ScanQuoted(text + i, nullptr) for the quote at text[i] of a
// text of n units: the quoted string's length, quotes included (-3 when it
// is not closed). The units between those that matter are passed over eight
// at a time; a string that reaches n (or a zero) unclosed is scanned again
// the general way, which decides it.
int QuotedLength(const char16_t* text, uint32_t i, uint32_t n) noexcept {
    const char16_t* const start = text + i;
    const char16_t* const end = text + n;
    const char16_t* p = start + 1;
    if (*start == u'"') {
        for (;;) {
            p = mivFindUnit(p, end, u'"', u'\\', u'\0');
            if (p == end || *p == 0 || (*p == u'\\' && end - p < 2)) break;
            if (*p == u'"') return static_cast<int>(p + 1 - start);
            p += 2;
        }
    } else {
        for (;;) {
            p = mivFindUnit(p, end, u'\'', u'\0');
            if (p == end || *p == 0 || end - p < 2) break;
            // "'" followed by U+00AF is a quote inside the string.
            if (p[1] != 0x00AF) return static_cast<int>(p + 1 - start);
            p += 2;
        }
    }
    return qelUtilities::ScanQuoted(start, nullptr);
}

inline bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }
inline bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

inline bool InSet(const char16_t* set, char16_t c) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

// A word ends at the end of the text or at a character of the set.
inline bool IsWordEnd(char16_t c, const char16_t* whiteSpace) {
    return c == 0 || InSet(whiteSpace ? whiteSpace : mivPreprocessor::kFieldDelimiters, c);
}

int32_t Recognize(const char16_t* text, const char16_t* word, const char16_t* whiteSpace) {
    if (text == nullptr) return 0;
    int32_t i = 0;
    for (; word[i] != 0; ++i)
        if (text[i] != word[i]) return 0;
    return IsWordEnd(text[i], whiteSpace) ? i : 0;
}

bool StartsWith(const char16_t* text, const char16_t* word, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] != word[i]) return false;  // also stops at the zero
    return true;
}

// Length of the word at text, up to white space or the end.
uint32_t WordLength(const char16_t* text) {
    uint32_t n = 0;
    while (text[n] != 0 && !plat::IsSpace(text[n])) ++n;
    return n;
}

// The matching ")" of every "(" of a condition, found in one pass (quoted
// strings skipped as the bracket scanner of the utilities does), so that
// each operator's check is O(1).
}  // namespace

class mivConditionBrackets {
public:
    void Build(const char16_t* text, uint32_t length) {
        std::vector<uint32_t> open;
        bool unclosed[2] = {false, false};
        for (uint32_t i = 0; i < length;) {
            const char16_t c = text[i];
            if (c == u'(') {
                open.push_back(i++);
            } else if (c == u')') {
                ++i;
                if (!open.empty()) {
                    closes_.emplace(open.back(), i);
                    open.pop_back();
                }
            } else if (c == u'"' || c == u'\'') {
                const int kind = c == u'"' ? 0 : 1;
                uint32_t end = 0;
                if (!unclosed[kind]) {
                    for (uint32_t k = i + 1; k < length;) {
                        if (text[k] == u'\\') {
                            if (k + 1 >= length) break;
                            k += 2;
                        } else if (text[k] == c) {
                            end = k + 1;
                            break;
                        } else {
                            ++k;
                        }
                    }
                    if (end == 0) unclosed[kind] = true;
                }
                i = end != 0 ? end : i + 1;
            } else {
                ++i;
            }
        }
    }
    bool Closes(uint32_t openOffset) const { return closes_.count(openOffset) != 0; }

    const char16_t* text = nullptr;  // the condition indexed (null: none yet)

private:
    std::unordered_map<uint32_t, uint32_t> closes_;
};

namespace {

std::u16string_view FieldView(const char16_t* text, const Field& f) {
    return std::u16string_view(text + f.offset, f.length);
}

}  // namespace

// ---------------------------------------------------------------------------
// Directive recognisers

int32_t mivCompileContext::IsIfdef(const char16_t* text, const char16_t* whiteSpace) {
    return Recognize(text, u"::ifdef", whiteSpace);
}
int32_t mivCompileContext::IsElse(const char16_t* text, const char16_t* whiteSpace) {
    return Recognize(text, u"::else", whiteSpace);
}
int32_t mivCompileContext::IsElsedef(const char16_t* text, const char16_t* whiteSpace) {
    return Recognize(text, u"::elsedef", whiteSpace);
}
int32_t mivCompileContext::IsEndif(const char16_t* text, const char16_t* whiteSpace) {
    return Recognize(text, u"::endif", whiteSpace);
}
int32_t mivCompileContext::IsThen(const char16_t* text, const char16_t* whiteSpace) {
    return Recognize(text, u"::then", whiteSpace);
}

// ---------------------------------------------------------------------------
// Pre-scan

int64_t mivCompileContext::CheckQuotesAndComments(char16_t* text) {
    if (text == nullptr) return 0;
    return CheckQuotesAndComments(text, mivTextLength(text));
}

namespace {

// The quote check and comment blanking of CheckQuotesAndComments over a
// text whose comment blocks are indexed: blocks blanked in `blank` (the
// text itself, or its copy), which is never written when there are none.
int64_t CheckQuotesAndBlocks(const mivStarBlockIndex& blocks, const char16_t* text, char16_t* blank, uint64_t n) {
    // Only quotes and (where blocks exist) "[" matter: the text between them
    // is passed over four units at a time.
    const char16_t* const end = text + n;
    const bool anyBlock = !blocks.IsEmpty();
    uint64_t i = 0;
    while (i < n) {
        i = static_cast<uint64_t>(
            (anyBlock ? mivFindUnit(text + i, end, u'"', u'\'', u'[') : mivFindUnit(text + i, end, u'"', u'\'')) -
            text);
        if (i == n) break;
        const char16_t c = text[i];
        if (c == u'"' || c == u'\'') {
            const int k = QuotedLength(text, static_cast<uint32_t>(i), static_cast<uint32_t>(n));
            if (k <= 0) return -static_cast<int64_t>(i);
            i += static_cast<uint64_t>(k);
        } else if (c == u'[') {
            const uint32_t k = blocks.BlockLength(static_cast<uint32_t>(i));
            if (k == 0) {
                ++i;
            } else {
                std::fill(blank + i, blank + i + k, u' ');
                i += k;
            }
        } else {
            ++i;
        }
    }
    return static_cast<int64_t>(n);
}

}  // namespace

int64_t mivCompileContext::CheckQuotesAndComments(char16_t* text, uint64_t n) {
    mivStarBlockIndex blocks;
    blocks.Build(text, static_cast<uint32_t>(n));
    return CheckQuotesAndBlocks(blocks, text, text, n);
}

// ---------------------------------------------------------------------------
// Conditions

mivResult mivCompileContext::ParseCondition(bool& value, uint32_t& length, const char16_t* text,
                                            mivDefinitions& defs, const char16_t* whiteSpace) {
    value = false;
    length = 0;
    if (text == nullptr) text = u"";
    const char16_t* delimiters = whiteSpace ? whiteSpace : mivPreprocessor::kFieldDelimiters;

    // The first "::" must be "::then".
    uint32_t p = 0;
    while (text[p] != 0 && !(text[p] == u':' && text[p + 1] == u':')) ++p;
    if (text[p] == 0 || !StartsWith(text + p, u"::then", 6)) return mivRC::NO_PP_THEN;
    if (text[p + 6] != 0 && !plat::IsSpace(text[p + 6])) {
        SetErrorPosition(p, WordLength(text + p));
        return mivRC::BAD_PP_THEN;
    }

    std::vector<Field> fields;
    for (uint32_t i = 0; i < p;) {
        if (InSet(delimiters, text[i])) {
            ++i;
            continue;
        }
        const uint32_t start = i;
        while (i < p && !InSet(delimiters, text[i])) ++i;
        fields.push_back(Field{start, i - start});
    }

    // The bracket index of this condition is built when an operator first
    // needs it.
    mivConditionBrackets brackets;
    mivConditionBrackets* previous = conditionBrackets_;
    conditionBrackets_ = &brackets;
    size_t index = 0;
    bool result = false;
    mivResult r;
    try {
        r = EvaluateCondition(result, index, text, p, fields, defs, 0);
    } catch (...) {
        conditionBrackets_ = previous;
        throw;
    }
    conditionBrackets_ = previous;
    if (r != 0) return r;
    if (index < fields.size()) {
        SetErrorPosition(fields[index].offset, fields[index].length);
        return mivRC::EXPECTED_THEN;
    }
    value = result;
    length = p;
    return 0;
}

mivResult mivCompileContext::EvaluateCondition(bool& value, size_t& index,
                                               const char16_t* condition,
                                               uint32_t conditionLength,
                                               const std::vector<ConditionField>& fields,
                                               mivDefinitions& defs, int32_t depth) {
    value = false;
    if (index >= fields.size()) {
        SetErrorPosition(0, 0);
        return mivRC::BAD_PP_OPERAND_NUM;
    }
    const Field field = fields[index];
    const std::u16string_view word = FieldView(condition, field);
    if (word[0] != u'&') {
        for (char16_t c : word) {
            if (InSet(mivPreprocessor::kNameForbidden, c)) {
                SetErrorPosition(field.offset, field.length);
                return mivRC::UNEXPECTED_TOK;
            }
        }
        value = defs.Find(word.data(), static_cast<int32_t>(word.size())) >= 0;
        ++index;
        return 0;
    }
    const bool isNot = word == u"&not"sv;
    const bool isAnd = word == u"&and"sv;
    const bool isOr = word == u"&or"sv;
    if (!isNot && !isAnd && !isOr) {
        SetErrorPosition(field.offset, field.length);
        return mivRC::BAD_PP_OPR;
    }
    if (depth >= kMaxConditionDepth) {
        SetErrorPosition(field.offset, field.length);
        return mivRC::BAD_PP_OPR;
    }
    ++index;
    if (isNot) {
        if (index >= fields.size()) {
            SetErrorPosition(field.offset, field.length);
            return mivRC::BAD_PP_OPERAND_NUM;
        }
        bool operand = false;
        const mivResult r =
            EvaluateCondition(operand, index, condition, conditionLength, fields, defs, depth + 1);
        if (r != 0) return r;
        value = !operand;
        return 0;
    }

    // "&and" / "&or": "(" operands ")".
    if (index >= fields.size() || FieldView(condition, fields[index]) != u"("sv) {
        const Field& at = index < fields.size() ? fields[index] : field;
        SetErrorPosition(at.offset, at.length);
        return mivRC::EXPECTED_OPEN_BRAK;
    }
    const uint32_t closeErrorOffset = conditionLength >= 2 ? conditionLength - 2 : 0;
    bool closes;
    if (conditionBrackets_ != nullptr) {
        if (conditionBrackets_->text != condition) {
            conditionBrackets_->Build(condition, conditionLength);
            conditionBrackets_->text = condition;
        }
        closes = conditionBrackets_->Closes(fields[index].offset);
    } else {
        mivConditionBrackets brackets;
        brackets.Build(condition, conditionLength);
        closes = brackets.Closes(fields[index].offset);
    }
    if (!closes) {
        SetErrorPosition(closeErrorOffset, 1);
        return mivRC::EXPECTED_CLOSE_BRAK;
    }
    ++index;

    bool result = isAnd;
    bool decided = false;
    int32_t count = 0;
    for (;;) {
        if (index >= fields.size()) {
            SetErrorPosition(closeErrorOffset, 1);
            return mivRC::EXPECTED_CLOSE_BRAK;
        }
        if (FieldView(condition, fields[index]) == u")"sv) {
            ++index;
            break;
        }
        if (decided) {
            // Short circuit: the rest is only passed over, up to the ")"
            // that closes this operator, and counts as operands.
            int32_t level = 0;
            while (index < fields.size()) {
                const std::u16string_view w = FieldView(condition, fields[index]);
                if (w == u")"sv) {
                    if (level == 0) break;
                    --level;
                } else if (w == u"("sv) {
                    ++level;
                }
                ++index;
            }
            ++count;
            continue;
        }
        bool operand = false;
        const mivResult r =
            EvaluateCondition(operand, index, condition, conditionLength, fields, defs, depth + 1);
        if (r != 0) return r;
        ++count;
        if (isAnd && !operand) {
            result = false;
            decided = true;
        } else if (isOr && operand) {
            result = true;
            decided = true;
        }
    }
    if (count < 2) {
        SetErrorPosition(field.offset, field.length);
        return mivRC::BAD_PP_OPERAND_NUM;
    }
    value = result;
    return 0;
}

// ---------------------------------------------------------------------------
// The main pass

namespace {

// Writes the output: every input character becomes exactly one output
// character, so room for the rest of the input is all the output needs
// until an inclusion appends its text.
class OutputWriter {
public:
    explicit OutputWriter(qelByteBuffer& buffer) : buffer_(buffer) {
        if ((buffer_.GetLength() & 1u) != 0) buffer_.SetLength(buffer_.GetLength() & ~1u);
        length_ = buffer_.GetLength() / 2;
    }

    // Makes room for count more characters and the zero behind them.
    void Reserve(uint64_t count) {
        const uint64_t bytes = (count + 1) * sizeof(char16_t);
        if (bytes > qelByteBuffer::kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
        buffer_.SetLength(length_ * 2);
        buffer_.Reserve(static_cast<uint32_t>(bytes));
        data_ = buffer_.GetText();
        limit_ = buffer_.GetCapacity() / 2;
    }
    void Put(char16_t c) {
        if (length_ + 1 >= limit_) Reserve(1000);
        data_[length_++] = c;
    }
    void Fill(char16_t c, uint32_t count) {
        if (length_ + count >= limit_) Reserve(count + 1000);
        std::fill(data_ + length_, data_ + length_ + count, c);
        length_ += count;
    }
    void Copy(const char16_t* text, uint32_t count) {
        if (length_ + count >= limit_) Reserve(count + 1000);
        std::memcpy(data_ + length_, text, count * sizeof(char16_t));
        length_ += count;
    }
    // Room for count more characters, written by the caller and then
    // counted with Advance.
    char16_t* Room(uint32_t count) {
        if (length_ + count >= limit_) Reserve(count + 1000);
        return data_ + length_;
    }
    void Advance(uint32_t count) { length_ += count; }
    // Brings the buffer's length up to date (a zero unit behind it).
    void Sync() {
        buffer_.SetLength(length_ * 2);
        buffer_.AppendBytes(nullptr, 0);
    }
    // Takes the buffer's length after someone else appended to it.
    void Resume(uint64_t rest) {
        length_ = buffer_.GetLength() / 2;
        Reserve(rest);
    }
    uint32_t Length() const noexcept { return length_; }

private:
    qelByteBuffer& buffer_;
    char16_t* data_ = nullptr;
    uint32_t length_ = 0;
    uint32_t limit_ = 0;
};

// Keeps an inclusion on the chain of inclusions being preprocessed for the
// lifetime of the object.
class ChainEntry {
public:
    ChainEntry(std::vector<int32_t>& chain, int32_t index) : chain_(chain) {
        chain_.push_back(index);
    }
    ~ChainEntry() { chain_.pop_back(); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;

private:
    std::vector<int32_t>& chain_;
};

}  // namespace

mivResult mivCompileContext::Preprocess(qelByteBuffer& output, mivDefinitions& defs,
                                        mivInclusionTable& incl, const char16_t* text) {
    if (text == nullptr) text = u"";
    const size_t inputLength = mivTextLength(text);
    if (inputLength >= qelByteBuffer::kMaxCapacity / 2) qelFatalError::Raise(qelErrMemoryRefused);
    const uint32_t n = static_cast<uint32_t>(inputLength);

    output.growStep = 100000;
    OutputWriter out(output);
    out.Reserve(n);
    // The output is about as long as the text: written from end to end.
    if (output.GetLength() == 0) plat::AdviseLargeBlock(output.GetBytes(), output.GetCapacity());

    // The output offset of input index k is delta + k (until an inclusion
    // inserts text); computed in unsigned 32-bit arithmetic.
    uint32_t delta = out.Length();

    auto finish = [&](mivResult result) {
        out.Sync();
        return result;
    };

    // Comment blocks are blanked in a copy of the text (strings are still
    // copied from the original); a text without any is read where it lies.
    mivStarBlockIndex blocks;
    blocks.Build(text, n);
    std::u16string work;
    if (!blocks.IsEmpty()) work.assign(text, n);
    const char16_t* const w = blocks.IsEmpty() ? text : work.c_str();
    {
        const int64_t check = CheckQuotesAndBlocks(blocks, w, work.data(), n);
        if (check != static_cast<int64_t>(n)) {
            SetErrorPosition(delta + static_cast<uint32_t>(-check), 1);
            return finish(mivRC::BAD_STRING);
        }
    }

    std::vector<uint8_t> actives{1};
    std::vector<uint8_t> states{0};
    std::vector<uint32_t> levels{0};
    // Offset and length of the directive that opened each chain.
    std::vector<std::pair<uint32_t, uint32_t>> openers;
    bool active = true;
    bool lineStart = true;

    uint32_t i = 0;
    while (i < n) {
        // 1. Line start: indentation, and "::define".
        if (lineStart && active) {
            lineStart = false;
            // Indentation eight units a step, written as TABs at once.
            const uint32_t indent =
                w[i] == u' ' || w[i] == u'\t' ? IndentRun(out.Room(n - i), w + i, n - i) : 0;
            uint32_t j = i + indent;
            while (j < n && IsSpaceUnit(w[j])) ++j;
            if (StartsWith(w + j, kDefineWord, kDefineWordLength)) {
                uint32_t k = j + kDefineWordLength;
                while (k < n && IsBlankOrTab(w[k])) ++k;
                const uint32_t nameStart = k;
                while (k < n && !InSet(mivPreprocessor::kFieldDelimiters, w[k])) ++k;
                const uint32_t nameLength = k - nameStart;
                if (nameLength == 0) {
                    SetErrorPosition(delta + j, kDefineWordLength - 1);
                    return finish(mivRC::BAD_PP_COMMAND);
                }
                while (k < n && IsBlankOrTab(w[k])) ++k;
                const uint32_t valueStart = k;
                uint32_t e = valueStart;
                while (e < n) {
                    const char16_t c = w[e];
                    if (IsLineBreak(c)) {
                        if (e > valueStart && w[e - 1] == u'\\') {
                            e += (c == u'\r' && e + 1 < n && w[e + 1] == u'\n') ? 2 : 1;
                            continue;
                        }
                        break;
                    }
                    ++e;
                }
                defs.Define(w + nameStart, static_cast<int32_t>(nameLength), w + valueStart,
                            static_cast<int32_t>(e - valueStart), delta + valueStart);
                out.Fill(kTab, e - i);
                i = e;
                continue;
            }
            out.Advance(indent);
            out.Fill(kTab, j - i - indent);
            i = j;
            continue;
        }

        const char16_t c = w[i];

        // Runs of active text that is neither white space nor the start of
        // a string, a line break or a directive are copied, and runs of
        // blanks and TABs (comments were blanked by the pre-scan) filled, as
        // a whole; what they stop at takes the steps below.
        if (active && c < 0x80 && (kAsciiOutput[c] != 0 || (c == u':' && w[i + 1] != u':'))) {
            char16_t* to = out.Room(n - i);
            uint32_t j = i;
            char16_t o;
            j += CopyAsciiRun(to, w + j, n - j);
            to += j - i;
            while (j < n && w[j] < 0x80) {
                o = kAsciiOutput[w[j]];
                if (o == 0) {
                    // A lone ":" is copied; "::" starts a directive.
                    if (w[j] != u':' || w[j + 1] == u':') break;
                    o = u':';
                }
                *to++ = o, ++j;
            }
            out.Advance(j - i);
            i = j;
            continue;
        }

        // 2. Conditional directives, in active and inactive text alike.
        if (c == u':' && w[i + 1] == u':') {
            // The condition after the "::ifdef" or "::elsedef" of length k at
            // `at`: its value, and `next` moved behind its "::then".
            auto condition = [&](uint32_t at, int32_t k, bool& flag, uint32_t& next) -> mivResult {
                uint32_t c0 = next;
                while (c0 < n && IsSpaceUnit(w[c0])) ++c0;
                uint32_t length = 0;
                const mivResult r = ParseCondition(flag, length, w + c0, defs);
                if (r == mivRC::NO_PP_THEN)
                    SetErrorPosition(delta + at, static_cast<uint32_t>(k));
                else if (r != 0)
                    errorOffset += delta + c0;
                else
                    next = c0 + length;
                return r;
            };
            int32_t k;
            if ((k = IsIfdef(w + i)) != 0) {
                const uint32_t at = i;
                states.push_back(1);
                bool flag = false;
                uint32_t next = i + static_cast<uint32_t>(k);
                if (active) {
                    const mivResult r = condition(at, k, flag, next);
                    if (r != 0) return finish(r);
                }
                actives.push_back(flag ? 1 : 0);
                levels.push_back(1);
                openers.emplace_back(delta + at, static_cast<uint32_t>(k));
                active = flag;
                out.Fill(kTab, next - i);
                i = next;
                continue;
            }
            if ((k = IsThen(w + i)) != 0) {
                if (states.back() != 1) {
                    SetErrorPosition(delta + i, static_cast<uint32_t>(k));
                    return finish(mivRC::UNEXPECTED_THEN);
                }
                states.back() = 2;
                out.Fill(kTab, static_cast<uint32_t>(k));
                i += static_cast<uint32_t>(k);
                continue;
            }
            if ((k = IsElse(w + i)) != 0) {
                if (states.back() != 2) {
                    SetErrorPosition(delta + i, static_cast<uint32_t>(k));
                    return finish(mivRC::UNEXPECTED_ELSE);
                }
                states.back() = 3;
                const uint8_t popped = actives.back();
                actives.pop_back();
                const uint8_t flag = (actives.back() != 0 && popped == 0) ? 1 : 0;
                actives.push_back(flag);
                active = flag != 0;
                out.Fill(kTab, static_cast<uint32_t>(k));
                i += static_cast<uint32_t>(k);
                continue;
            }
            if ((k = IsElsedef(w + i)) != 0) {
                const uint32_t at = i;
                if (states.back() != 2) {
                    SetErrorPosition(delta + i, static_cast<uint32_t>(k));
                    return finish(mivRC::UNEXPECTED_ELSEDEF);
                }
                states.back() = 3;
                states.push_back(1);
                const uint8_t popped = actives.back();
                actives.pop_back();
                const bool open = actives.back() != 0 && popped == 0;
                actives.push_back(open ? 1 : 0);
                bool flag = false;
                uint32_t next = i + static_cast<uint32_t>(k);
                if (open) {
                    const mivResult r = condition(at, k, flag, next);
                    if (r != 0) return finish(r);
                }
                actives.push_back(flag ? 1 : 0);
                levels.back() += 1;
                if (!openers.empty()) openers.back() = {delta + at, static_cast<uint32_t>(k)};
                active = flag;
                out.Fill(kTab, next - i);
                i = next;
                continue;
            }
            if ((k = IsEndif(w + i)) != 0) {
                const uint32_t count = levels.back();
                if (levels.size() <= 1 || count == 0) {
                    SetErrorPosition(delta + i, static_cast<uint32_t>(k));
                    return finish(mivRC::TOO_MANY_ENDIF);
                }
                for (uint32_t level = 0; level < count; ++level) {
                    if (states.size() <= 1 || (states.back() != 2 && states.back() != 3)) {
                        SetErrorPosition(delta + i, static_cast<uint32_t>(k));
                        return finish(mivRC::TOO_MANY_ENDIF);
                    }
                    states.pop_back();
                    actives.pop_back();
                }
                levels.pop_back();
                if (!openers.empty()) openers.pop_back();
                active = actives.back() != 0;
                out.Fill(kTab, static_cast<uint32_t>(k));
                i += static_cast<uint32_t>(k);
                continue;
            }
        }

        if (!active) {
            // 4. Inactive text: TABs; strings are passed over whole so that
            // nothing inside them is taken for a directive.
            if (c == u'"' || c == u'\'') {
                const int k = QuotedLength(w, i, n);
                if (k <= 0) {
                    SetErrorPosition(delta + i, 1);
                    return finish(mivRC::BAD_STRING);
                }
                out.Fill(kTab, static_cast<uint32_t>(k));
                i += static_cast<uint32_t>(k);
            } else {
                out.Put(kTab);
                ++i;
            }
            continue;
        }

        // 3. Active text.
        if (IsLineBreak(c)) {
            out.Put(kTab);
            ++i;
            lineStart = true;
        } else if (c == u'"' || c == u'\'') {
            const int k = QuotedLength(w, i, n);
            if (k <= 0) {
                SetErrorPosition(delta + i, 1);
                return finish(mivRC::BAD_STRING);
            }
            // Copied from the original text: where a definition line has
            // taken a quote that the pre-scan paired, a string here may
            // span what the pre-scan blanked as a comment.
            out.Copy(text + i, static_cast<uint32_t>(k));
            i += static_cast<uint32_t>(k);
        } else if (c == u':' && w[i + 1] == u':') {
            if (!StartsWith(w + i, kIncludeWord, kIncludeWordLength) ||
                !IsSpaceUnit(w[i + kIncludeWordLength])) {
                SetErrorPosition(delta + i, WordLength(w + i));
                return finish(mivRC::BAD_PP_COMMAND);
            }
            const uint32_t at = i;
            uint32_t j = i + kIncludeWordLength;
            while (j < n && IsSpaceUnit(w[j])) ++j;
            const int k = qelUtilities::ScanDoubleQuoted(w + j, kNameTerminators);
            if (k < 2) {
                SetErrorPosition(delta + j, WordLength(w + j));
                return finish(mivRC::BAD_STRING);
            }
            const uint32_t end = j + static_cast<uint32_t>(k);
            const char16_t* name = w + j + 1;
            const int32_t nameLength = k - 2;
            const uint32_t directiveOffset = delta + at;
            const uint32_t directiveLength = end - at;

            const int32_t entryIndex = incl.AddEntry();
            incl.EntryAt(entryIndex)->fileName = plat::String(name, nameLength);
            out.Fill(kTab, end - i);
            i = end;
            const uint32_t start = out.Length();
            incl.EntryAt(entryIndex)->startOffset = start;
            incl.EntryAt(entryIndex)->endOffset = start;

            // An inclusion that is being preprocessed further up would
            // include itself without end; so would a chain without bound.
            bool recursive = inclusionChain_.size() >= static_cast<size_t>(kMaxInclusionDepth);
            const std::u16string_view nameView(name, static_cast<size_t>(nameLength));
            for (int32_t open : inclusionChain_) {
                const mivInclusionEntry* e = incl.EntryAt(open);
                if (e != nullptr && e->fileName == nameView) recursive = true;
            }
            if (recursive) {
                SetErrorPosition(directiveOffset, directiveLength);
                return finish(mivRC::BAD_INCL_FILE);
            }

            out.Sync();
            qelByteBuffer loaded;
            const mivResult loadResult = LoadInclusion(loaded, name, nameLength);
            if (loadResult != 0) {
                SetErrorPosition(directiveOffset, directiveLength);
                out.Resume(n - i);
                return finish(loadResult);
            }
            if ((loaded.GetLength() & 1u) != 0) loaded.SetLength(loaded.GetLength() & ~1u);
            loaded.AppendBytes(nullptr, 0);
            const char16_t* loadedText = loaded.GetText() ? loaded.GetText() : u"";
            uint32_t loadedLength = 0;
            const uint32_t loadedUnits = loaded.GetLength() / 2;
            while (loadedLength < loadedUnits && loadedText[loadedLength] != 0) ++loadedLength;
            incl.EntryAt(entryIndex)->SetText(loadedText, loadedLength);

            mivResult inner;
            {
                ChainEntry chain(inclusionChain_, entryIndex);
                inner = Preprocess(output, defs, incl, loadedText);
            }
            out.Resume(n - i);
            if (inner != 0) {
                // The inclusion's range is made to hold the failing
                // position (which may lie at or past what was written of
                // it), so the report names the file that holds it and its
                // own line.
                const uint32_t failed = ErrorStart() + 1 > ErrorEnd() ? ErrorStart() + 1 : ErrorEnd();
                incl.EntryAt(entryIndex)->endOffset = failed > out.Length() ? failed : out.Length();
                return finish(inner);
            }
            incl.EntryAt(entryIndex)->endOffset = out.Length();
            delta = out.Length() - i;
        } else if (IsSpaceUnit(c)) {
            out.Put(kTab);
            ++i;
        } else {
            out.Put(c);
            ++i;
        }
    }

    if (states.back() != 0) {
        if (!openers.empty())
            SetErrorPosition(openers.back().first, openers.back().second);
        else
            ClearErrorPosition();
        return finish(mivRC::MISSING_ENDIF);
    }
    return finish(0);
}
