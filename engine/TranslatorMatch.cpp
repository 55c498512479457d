// The translator's two little languages: token patterns (MatchPattern) and
// rewrite templates (Rewrite), interpreted directly from their text.
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/TextScan.h"
#include "engine/Translator.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {

constexpr char16_t kOpenQuote = u'\u201C';
constexpr char16_t kCloseQuote = u'\u201D';

const mivParseNode* Tok(const qelNode* node) {
    return static_cast<const mivParseNode*>(node);
}

// The token table as a hash index: literal text -> code << 16 | value.
const std::unordered_map<std::u16string_view, uint32_t>& TokenIndex() {
    static const std::unordered_map<std::u16string_view, uint32_t> index = [] {
        std::unordered_map<std::u16string_view, uint32_t> map;
        for (int32_t i = 0; i < mivTokenTableRowCount; ++i)
            map.emplace(mivTokenTableRows[i].text, mivTokenTableRows[i].code);
        return map;
    }();
    return index;
}

// A word list (null-terminated) looked up by first letter and length: bit n
// of lengths[c - 'a'] tells that a word of length n begins with c, so most
// names are refused by one bit test and no word is hashed.
class WordList {
public:
    explicit WordList(const char16_t* const* words) : words_(words) {
        for (const char16_t* const* w = words; *w != nullptr; ++w) {
            const size_t n = std::char_traits<char16_t>::length(*w);
            lengths_[static_cast<size_t>((*w)[0] - u'a')] |= 1u << n;
        }
    }
    bool Contains(const char16_t* text, int32_t length) const {
        const char16_t first = text[0];
        if (first < u'a' || first > u'z' || length >= 32 ||
            (lengths_[static_cast<size_t>(first - u'a')] >> length & 1) == 0)
            return false;
        const std::u16string_view word(text, static_cast<size_t>(length));
        for (const char16_t* const* w = words_; *w != nullptr; ++w)
            if (word == *w) return true;
        return false;
    }

private:
    const char16_t* const* words_;
    std::array<uint32_t, 26> lengths_{};
};

const WordList& ExcludedWords() {
    static const WordList words(mivExcludedIdentifierWords);
    return words;
}

const WordList& ReservedWords() {
    static const WordList words(mivReservedWords);
    return words;
}

// Links a new node after / before another one, counting it in the tree's
// size; a node that cannot be linked (the other one is no longer in the
// tree) is destroyed.
qelNode* LinkAfter(qelNode* at, qelNode* node, uint64_t& count) {
    if (at->InsertAfter(node) != nullptr) {
        ++count;
        return node;
    }
    mivParseNode::Delete(node);
    return nullptr;
}
qelNode* LinkBefore(qelNode* at, qelNode* node, uint64_t& count) {
    if (at->InsertBefore(node) != nullptr) {
        ++count;
        return node;
    }
    mivParseNode::Delete(node);
    return nullptr;
}

qelNode* NextItem(const qelNode* node) { return node->GetForwardPartner()->Next(); }
qelNode* PrevItem(const qelNode* node) { return node->GetBackwardPartner()->Prev(); }

// Brackets and grouping markers: codes 35, 36, 37 and 100, value 1 (opener)
// or 2 (closer).
bool IsOpener(const qelNode* n) {
    const uint16_t t = n->GetType();
    return (t == 100 || t == 35 || t == 36 || t == 37) && n->GetValue() == 1;
}
bool IsCloser(const qelNode* n) {
    const uint16_t t = n->GetType();
    return (t == 100 || t == 35 || t == 36 || t == 37) && n->GetValue() == 2;
}

// A slot of a small table of recent answers (a power of two in size) for a
// text's address.
inline size_t RecentSlot(const char16_t* text, size_t slots) noexcept {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(text) >> 1) * 0x9E3779B97F4A7C15ull >> 58) & (slots - 1);
}

// One move of a pattern or template; false when the character is no move.
// Inline: the matcher tries it first for every element it reads.
[[gnu::always_inline]] inline bool Move(char16_t ch, qelNode*& current, qelNode* origin) {
    switch (ch) {
    case u'N': current = current->Next(); return true;
    case u'P': current = current->Prev(); return true;
    case u'>': current = NextItem(current); return true;
    case u'<': current = PrevItem(current); return true;
    case u'F': current = current->GetForwardPartner(); return true;
    case u'B': current = current->GetBackwardPartner(); return true;
    case u'O': current = origin; return true;
    default: return false;
    }
}

bool IsElementStart(char16_t ch) {
    switch (ch) {
    case u'N': case u'P': case u'>': case u'<': case u'F': case u'B': case u'O': case u'V':
    case u'I': case u'D': case u'T': case u'*': case u'~': case u'[': case u'{': case u'(':
    case u'@': case kOpenQuote:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ------------------------------------------------------------- word tests

namespace {

// The character at t (a surrogate pair is one) and its length in units.
char32_t CharAt(const char16_t* t, const char16_t* end, int& units) {
    if (t + 1 < end && plat::IsHighSurrogate(t[0]) && plat::IsLowSurrogate(t[1])) {
        units = 2;
        return plat::CombineSurrogates(t[0], t[1]);
    }
    units = 1;
    return t[0];
}

bool IsNameChar(char32_t c) { return c == U'_' || plat::IsAlnum(c); }

// Whether every character from t to end is a name character.
bool AllNameChars(const char16_t* t, const char16_t* end) {
    while (t < end) {
        int units = 1;
        if (!IsNameChar(CharAt(t, end, units))) return false;
        t += units;
    }
    return true;
}

// Whether a word may be one of the excluded words: all of them are 2 to 9
// lowercase letters or "_" long and begin with one of these letters.
bool MayBeExcluded(const char16_t* text, int32_t length) {
    if (length < 2 || length > 9) return false;
    switch (text[0]) {
    case u'd': case u'e': case u'f': case u'i': case u'o': case u'r': case u's': case u't':
    case u'v': case u'w':
        return true;
    default:
        return false;
    }
}

}  // namespace

bool mivTranslator::IsIdentifier(const char16_t* text, int32_t length) {
    if (text == nullptr || length <= 0) return false;
    if (MayBeExcluded(text, length) && ExcludedWords().Contains(text, length)) return false;
    // Nearly every name is ASCII: its units are tested by the character
    // table directly; a unit beyond ASCII leaves it to the general way.
    if (const char16_t first = text[0]; first < 0x80) {
        int32_t i = 1;
        if (first == u'@') {
            if (length < 2 || text[1] == 0) return false;
            if (text[1] >= 0x80) return IsIdentifierGeneral(text, length);
            if (text[1] != u'_' && !plat::IsAlnum(text[1])) return false;
            i = 2;
        } else if (first != u'_' && !plat::IsAlpha(first)) {
            return false;  // a zero unit, or no letter, "_" or "@"
        }
        for (; i < length; ++i) {
            const char16_t c = text[i];
            if (c == 0) return true;  // the word ends at a zero unit
            if (c >= 0x80) return IsIdentifierGeneral(text, length);
            if (c != u'_' && !plat::IsAlnum(c)) return false;
        }
        return true;
    }
    return IsIdentifierGeneral(text, length);
}

bool mivTranslator::IsIdentifierGeneral(const char16_t* text, int32_t length) {
    if (text == nullptr || length <= 0) return false;
    if (MayBeExcluded(text, length) && ExcludedWords().Contains(text, length)) return false;
    // A letter and name characters, "_" and name characters, or "@", a name
    // character and name characters; the word is read up to a zero unit,
    // if it holds one.
    const char16_t* end = text;
    while (end < text + length && *end != 0) ++end;
    if (end == text) return false;
    int units = 1;
    const char32_t first = CharAt(text, end, units);
    if (first == U'_' || plat::IsAlpha(first)) return AllNameChars(text + units, end);
    if (first != U'@' || end - text < 2) return false;
    int second = 1;
    if (!IsNameChar(CharAt(text + 1, end, second))) return false;
    return AllNameChars(text + 1 + second, end);
}

bool mivTranslator::IsReservedWord(const char16_t* text, int32_t length) {
    if (text == nullptr || length <= 0) return false;
    // The reserved words are the excluded words and "data:" and "fnt:".
    if (!MayBeExcluded(text, length)) return false;
    return ReservedWords().Contains(text, length);
}

// ------------------------------------------------------------- patterns

int32_t mivTranslator::ElementLength(const char16_t* text) {
    if (text == nullptr) return 0;
    const char16_t open = text[0];
    char16_t close;
    switch (open) {
    case u'(': close = u')'; break;
    case u'[': close = u']'; break;
    case u'{': close = u'}'; break;
    case kOpenQuote: {
        int32_t i = 1;
        while (text[i] != 0 && text[i] != kCloseQuote) ++i;
        return text[i] == 0 ? i : i + 1;
    }
    default: return 0;
    }
    int32_t depth = 0;
    int32_t i = 0;
    for (; text[i] != 0; ++i) {
        const char16_t ch = text[i];
        if (ch == kOpenQuote) {
            while (text[i + 1] != 0 && text[i + 1] != kCloseQuote) ++i;
            if (text[i + 1] == 0) return i + 1;
            ++i;  // the closing quote
        } else if (ch == open) {
            ++depth;
        } else if (ch == close) {
            if (--depth == 0) return i + 1;
        }
    }
    return i;  // unbalanced: the rest of the text
}

// A pattern literal looked up in the token table once: a token of the table
// matches by code and value, any other literal a name of the same text.
struct mivPatternLiteral {
    bool inTable = false;
    uint32_t code = 0;
};

namespace {

using Literal = mivPatternLiteral;

Literal ResolveLiteral(std::u16string_view text) {
    const auto& index = TokenIndex();
    const auto it = index.find(text);
    return it != index.end() ? Literal{true, it->second} : Literal{};
}

bool MatchResolved(const qelNode* node, Literal literal, std::u16string_view text) {
    if (node == nullptr) return false;
    if (literal.inTable)
        return node->GetType() == mivTokenCodeOf(literal.code) &&
               node->GetValue() == static_cast<intptr_t>(mivTokenValueOf(literal.code));
    return node->GetType() == 24 && mivSameText(Tok(node)->TextView(), text);
}

// A literal of the checks worked out by hand below, resolved once.
struct MatchWord {
    std::u16string_view text;
    Literal literal;
    explicit MatchWord(std::u16string_view t) : text(t), literal(ResolveLiteral(t)) {}
    bool At(const qelNode* n) const { return MatchResolved(n, literal, text); }
};

// The literals of one such check, resolved together the first time it
// runs: a static of its own for each would test its guard at every call.
template <typename... Texts>
std::array<MatchWord, sizeof...(Texts)> MatchWords(Texts... texts) {
    return {MatchWord(texts)...};
}

// V: a plain word that is a name.
bool IsNameNode(const qelNode* n) {
    return n->GetType() == 24 &&
           mivTranslator::IsIdentifier(Tok(n)->TextChars(), static_cast<int32_t>(Tok(n)->TextView().size()));
}

// How one part of a check worked out by hand ended: matched, failed where
// it was tried, or moved off the tree (which ends the whole match).
enum class MatchStep { kOk, kFail, kAbort };

// {“((”N[heads{>“.¤”PB}]PF} at n: a call form that opens with one of
// `heads`, or whose first item is followed by “.¤”; n moves to its “))”.
MatchStep SkipCallForm(qelNode*& n, std::initializer_list<const MatchWord*> heads) {
    using namespace std::string_view_literals;
    static const auto kWords = MatchWords(u"(("sv, u".\u00A4"sv);
    const MatchWord &kCall = kWords[0], &kDot = kWords[1];
    if (!kCall.At(n)) return MatchStep::kFail;
    qelNode* m = n->Next();
    if (m == nullptr) return MatchStep::kAbort;
    bool head = false;
    for (const MatchWord* w : heads) head = head || w->At(m);
    if (!head) {
        // {>“.¤”PB}
        qelNode* d = NextItem(m);
        if (d == nullptr) return MatchStep::kAbort;
        if (!kDot.At(d)) return MatchStep::kFail;
        if ((d = d->Prev()) == nullptr || (d = d->GetBackwardPartner()) == nullptr) return MatchStep::kAbort;
        m = d;
    }
    if ((m = m->Prev()) == nullptr || (m = m->GetForwardPartner()) == nullptr) return MatchStep::kAbort;
    n = m;
    return MatchStep::kOk;
}

}  // namespace

// One element of a pattern of the table, read once: the matcher runs these
// instead of reading the text's characters again at every use. A group's
// elements follow it; `end` is the index after them (after the one operand
// of "~"). Characters that are no element are left out, except as the
// operand of "~", where they count as an element that succeeds.
struct mivPatternOp {
    enum Kind : uint8_t { kMove, kType, kIdentifier, kAny, kNot, kLiteral, kAlternatives, kSequence, kRepeat, kWhole };
    Kind kind = kAny;
    char16_t move = 0;      // kMove: N P > < F B O
    uint16_t type = 0;      // kType: the token code
    uint32_t end = 0;       // groups and kNot
    mivPatternLiteral literal;
    std::u16string_view text;  // kLiteral: the text between the quotes
};

// The element lengths and the literals of one pattern text, worked out once
// for the texts of the pattern table (the matcher reads them at every use).
struct mivCompiledPattern {
    const char16_t* text = nullptr;
    std::vector<int32_t> length;    // ElementLength at each position
    std::vector<mivPatternLiteral> literal;  // the literal that starts at a position
    size_t size = 0;                // the text's length
    std::vector<mivPatternOp> ops;  // the whole text as elements
    // A pattern of one literal, or of one literal and "N" (the passes ask
    // such a pattern of many nodes): answered without running the elements.
    enum Shape : uint8_t { kElements, kLiteralOnly, kLiteralNext };
    Shape shape = kElements;
};

namespace {

// The compiled patterns, one per text of the table, found by the text's
// address in an open-addressed table of indices (a pattern is looked up at
// every match).
struct CompiledTable {
    static constexpr size_t kSlots = 512;  // a power of two, over twice the texts
    std::vector<mivCompiledPattern> patterns;
    std::array<int16_t, kSlots> slots{};

    static size_t SlotOf(const char16_t* text) noexcept {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(text) >> 1) * 0x9E3779B97F4A7C15ull >> 55) &
               (kSlots - 1);
    }
    const mivCompiledPattern* Find(const char16_t* text) const noexcept {
        for (size_t i = SlotOf(text);; i = (i + 1) & (kSlots - 1)) {
            const int16_t k = slots[i];
            if (k < 0) return nullptr;
            if (patterns[static_cast<size_t>(k)].text == text) return &patterns[static_cast<size_t>(k)];
        }
    }
};

// Appends the element at p (within a group that ends at end) to ops; p
// moves past it. inAlternatives: characters that are no element are
// skipped (as "[" does); elsewhere they are left out as well, unless they
// are the operand of "~" (operand).
void CompileElement(mivCompiledPattern& c, const char16_t*& p, const char16_t* end, bool operand);

void CompileSequence(mivCompiledPattern& c, const char16_t* p, const char16_t* end) {
    while (p < end) CompileElement(c, p, end, false);
}

void CompileElement(mivCompiledPattern& c, const char16_t*& p, const char16_t* end, bool operand) {
    using Op = mivPatternOp;
    const char16_t ch = *p;
    const auto at = static_cast<size_t>(p - c.text);
    Op op;
    switch (ch) {
    case u'N': case u'P': case u'>': case u'<': case u'F': case u'B': case u'O':
        op.kind = Op::kMove;
        op.move = ch;
        c.ops.push_back(op);
        ++p;
        return;
    case u'I': case u'D': case u'T':
        op.kind = Op::kType;
        op.type = ch == u'I' ? 29 : ch == u'D' ? 30 : 28;
        c.ops.push_back(op);
        ++p;
        return;
    case u'V':
        op.kind = Op::kIdentifier;
        c.ops.push_back(op);
        ++p;
        return;
    case u'*':
        c.ops.push_back(op);
        ++p;
        return;
    case u'@':
        op.kind = Op::kWhole;
        c.ops.push_back(op);
        ++p;
        return;
    case u'~': {
        const size_t index = c.ops.size();
        op.kind = Op::kNot;
        c.ops.push_back(op);
        ++p;
        if (p < end) CompileElement(c, p, end, true);
        c.ops[index].end = static_cast<uint32_t>(c.ops.size());
        return;
    }
    case kOpenQuote: {
        const int32_t n = c.length[at];
        op.kind = Op::kLiteral;
        op.literal = c.literal[at];
        op.text = std::u16string_view(p + 1, static_cast<size_t>(n >= 2 ? n - 2 : 0));
        c.ops.push_back(op);
        p += n > 0 ? n : 1;
        return;
    }
    case u'[': case u'{': case u'(': {
        const int32_t n = c.length[at];
        const char16_t* q = p + 1;
        const char16_t* groupEnd = p + (n > 1 ? n - 1 : 1);
        p += n > 0 ? n : 1;
        const size_t index = c.ops.size();
        op.kind = ch == u'[' ? Op::kAlternatives : ch == u'{' ? Op::kSequence : Op::kRepeat;
        c.ops.push_back(op);
        if (ch == u'[') {
            while (q < groupEnd) {
                if (!IsElementStart(*q)) {
                    ++q;
                    continue;
                }
                CompileElement(c, q, groupEnd, false);
            }
        } else {
            CompileSequence(c, q, groupEnd);
        }
        c.ops[index].end = static_cast<uint32_t>(c.ops.size());
        return;
    }
    default:
        // No element: a step that succeeds, which only "~" can tell.
        if (operand) c.ops.push_back(op);
        ++p;
        return;
    }
}

const CompiledTable& CompiledPatterns() {
    static const CompiledTable table = [] {
        CompiledTable t;
        t.slots.fill(-1);
        static_assert(static_cast<size_t>(mivXT::Count) * 2 < CompiledTable::kSlots);
        t.patterns.reserve(static_cast<size_t>(mivXT::Count));
        for (int32_t id = 0; id < static_cast<int32_t>(mivXT::Count); ++id) {
            const char16_t* text = mivTranslatorText(static_cast<mivXT>(id));
            if (t.Find(text) != nullptr) continue;  // a text shared by two ids
            mivCompiledPattern& c = t.patterns.emplace_back();
            c.text = text;
            const size_t n = std::char_traits<char16_t>::length(text);
            c.size = n;
            c.length.assign(n + 1, 0);
            c.literal.assign(n + 1, Literal{});
            for (size_t i = 0; i < n; ++i) {
                c.length[i] = mivTranslator::ElementLength(text + i);
                if (text[i] == kOpenQuote) {
                    const int32_t k = c.length[i];
                    c.literal[i] = ResolveLiteral(
                        std::u16string_view(text + i + 1, static_cast<size_t>(k >= 2 ? k - 2 : 0)));
                }
            }
            CompileSequence(c, text, text + n);
            if (!c.ops.empty() && c.ops[0].kind == mivPatternOp::kLiteral) {
                if (c.ops.size() == 1) c.shape = mivCompiledPattern::kLiteralOnly;
                else if (c.ops.size() == 2 && c.ops[1].kind == mivPatternOp::kMove && c.ops[1].move == u'N')
                    c.shape = mivCompiledPattern::kLiteralNext;
            }
            size_t slot = CompiledTable::SlotOf(text);
            while (t.slots[slot] >= 0) slot = (slot + 1) & (CompiledTable::kSlots - 1);
            t.slots[slot] = static_cast<int16_t>(t.patterns.size() - 1);
        }
        return t;
    }();
    return table;
}

}  // namespace

const mivCompiledPattern* mivTranslator::FindCompiled(const char16_t* pattern) {
    return CompiledPatterns().Find(pattern);
}

int32_t mivTranslator::LengthAt(const char16_t* p) const {
    return compiled_ != nullptr ? compiled_->length[static_cast<size_t>(p - compiled_->text)]
                                : ElementLength(p);
}

bool mivTranslator::MatchLiteral(const qelNode* node, const char16_t* literal,
                                 int32_t length) const {
    if (node == nullptr) return false;
    const std::u16string_view text(literal, static_cast<size_t>(length));
    return MatchResolved(node, ResolveLiteral(text), text);
}

// The elements that need no recursion, evaluated in the loops that read
// elements one after the other (a call of MatchElement costs more than most
// elements): moves, the type tests and literals of a compiled pattern,
// exactly as MatchElement evaluates them. False, with nothing done, for
// any other element.
[[gnu::always_inline]] inline bool mivTranslator::SimpleElement(const char16_t*& p, qelNode*& current,
                                                                qelNode* origin, bool& success, Match& m) {
    const char16_t ch = *p;
    if (Move(ch, current, origin)) {
        ++p;
        success = true;
        m = current == nullptr ? Match::Abort : Match::Ok;
        return true;
    }
    uint16_t type;
    switch (ch) {
    case u'I': type = 29; break;
    case u'D': type = 30; break;
    case u'T': type = 28; break;
    case u'*':
        ++p;
        success = true;
        m = Match::Ok;
        return true;
    case kOpenQuote: {
        if (compiled_ == nullptr) return false;
        const auto at = static_cast<size_t>(p - compiled_->text);
        const int32_t n = compiled_->length[at];
        const std::u16string_view text(p + 1, static_cast<size_t>(n >= 2 ? n - 2 : 0));
        success = MatchResolved(current, compiled_->literal[at], text);
        p += n > 0 ? n : 1;
        m = Match::Ok;
        return true;
    }
    default:
        return false;
    }
    success = current->GetType() == type;
    ++p;
    m = Match::Ok;
    return true;
}

// Evaluates one element at p (advancing p past it). Tests set success;
// moves leave it true; Abort when a move left the tree.
mivTranslator::Match mivTranslator::MatchElement(const char16_t*& p, const char16_t* end,
                                                 qelNode*& current, qelNode* origin,
                                                 bool& success) {
    const char16_t ch = *p;
    success = true;
    if (Move(ch, current, origin)) {
        ++p;
        return current == nullptr ? Match::Abort : Match::Ok;
    }
    switch (ch) {
    case u'V': {
        const auto* tok = Tok(current);
        success = current->GetType() == 24 && IsIdentifier(tok->TextChars(), static_cast<int32_t>(tok->TextView().size()));
        ++p;
        return Match::Ok;
    }
    case u'I': success = current->GetType() == 29; ++p; return Match::Ok;
    case u'D': success = current->GetType() == 30; ++p; return Match::Ok;
    case u'T': success = current->GetType() == 28; ++p; return Match::Ok;
    case u'*': ++p; return Match::Ok;
    case u'~': {
        ++p;
        if (p >= end) return Match::Ok;
        const Match m = MatchElement(p, end, current, origin, success);
        success = !success;
        return m;
    }
    case kOpenQuote: {
        const int32_t n = LengthAt(p);
        const int32_t inner = n >= 2 ? n - 2 : 0;
        const std::u16string_view text(p + 1, static_cast<size_t>(inner));
        success = compiled_ != nullptr
                      ? MatchResolved(current, compiled_->literal[static_cast<size_t>(p - compiled_->text)], text)
                      : MatchLiteral(current, p + 1, inner);
        p += n > 0 ? n : 1;
        return Match::Ok;
    }
    case u'[': {
        const int32_t n = LengthAt(p);
        const char16_t* q = p + 1;
        const char16_t* groupEnd = p + (n > 1 ? n - 1 : 1);
        p += n > 0 ? n : 1;
        qelNode* start = current;
        while (q < groupEnd) {
            if (!IsElementStart(*q)) {
                ++q;  // not an element: ignored
                continue;
            }
            current = start;
            bool ok = false;
            Match m;
            if (!SimpleElement(q, current, origin, ok, m)) m = MatchElement(q, groupEnd, current, origin, ok);
            if (m == Match::Abort) return m;
            if (ok) {
                success = true;
                return Match::Ok;
            }
        }
        current = start;
        success = false;
        return Match::Ok;
    }
    case u'{': {
        const int32_t n = LengthAt(p);
        const char16_t* groupEnd = p + (n > 1 ? n - 1 : 1);
        const char16_t* q = p + 1;
        p += n > 0 ? n : 1;
        const Match m = MatchElements(q, groupEnd, current, origin, true);
        success = m == Match::Ok;
        return m == Match::Abort ? m : Match::Ok;
    }
    case u'(': {
        const int32_t n = LengthAt(p);
        const char16_t* groupEnd = p + (n > 1 ? n - 1 : 1);
        const char16_t* q = p + 1;
        p += n > 0 ? n : 1;
        qelNode* last = current;
        for (;;) {
            current = last;
            const Match m = MatchElements(q, groupEnd, current, origin, true);
            if (m == Match::Abort) return m;
            if (m == Match::Fail || current == last) break;
            last = current;
        }
        current = last;
        success = true;
        return Match::Ok;
    }
    case u'@': {
        ++p;
        if (outermostPattern == nullptr || matchDepth >= kMaxMatchDepth) return Match::Abort;
        qelNode* stop = current;
        const Match m = MatchTop(current, outermostPattern, stop);
        if (m == Match::Abort) return m;
        current = stop;
        success = m == Match::Ok;
        return Match::Ok;
    }
    default:
        ++p;  // any other character is ignored
        return Match::Ok;
    }
}

// A sequence of elements; Fail at the first element that fails (current is
// where it failed).
mivTranslator::Match mivTranslator::MatchElements(const char16_t* p, const char16_t* end,
                                                  qelNode*& current, qelNode* origin,
                                                  bool /*stopOnFailure*/) {
    while (p < end) {
        bool ok = true;
        Match m;
        if (!SimpleElement(p, current, origin, ok, m)) m = MatchElement(p, end, current, origin, ok);
        if (m == Match::Abort) return m;
        if (!ok) return Match::Fail;
    }
    return Match::Ok;
}

// The elements of a pattern of the table, read once (mivPatternOp): what
// MatchElement and MatchElements do with the text, done with the elements.
namespace {

// The elements that need no recursion, evaluated in the loops (as
// SimpleElement does for the text): false, with nothing done, for groups,
// "~" and "@".
[[gnu::always_inline]] inline bool LeafOp(const mivPatternOp& op, qelNode*& current, qelNode* origin,
                                          bool& success, bool& abort) {
    using Op = mivPatternOp;
    switch (op.kind) {
    case Op::kMove:
        Move(op.move, current, origin);
        success = true;
        abort = current == nullptr;
        return true;
    case Op::kType:
        success = current->GetType() == op.type;
        abort = false;
        return true;
    case Op::kLiteral:
        success = MatchResolved(current, op.literal, op.text);
        abort = false;
        return true;
    case Op::kIdentifier:
        success = current->GetType() == 24 &&
                  mivTranslator::IsIdentifier(Tok(current)->TextChars(),
                                              static_cast<int32_t>(Tok(current)->TextView().size()));
        abort = false;
        return true;
    case Op::kAny:
        success = true;
        abort = false;
        return true;
    default:
        return false;
    }
}

// A sequence ("{...}") whose first element tests the node here (a literal or
// a type, which move nothing) and fails there: its run would fail at that
// element with nothing moved, so an alternative of this kind is passed over
// without being run.
[[gnu::always_inline]] inline bool FailsAtFirstTest(const mivPatternOp* ops, uint32_t i, const qelNode* current) {
    using Op = mivPatternOp;
    const mivPatternOp& op = ops[i];
    if (op.kind != Op::kSequence || i + 1 >= op.end) return false;
    const mivPatternOp& first = ops[i + 1];
    if (first.kind == Op::kLiteral) return !MatchResolved(current, first.literal, first.text);
    if (first.kind == Op::kType) return current->GetType() != first.type;
    return false;
}

}  // namespace

mivTranslator::Match mivTranslator::RunOps(uint32_t i, uint32_t end, qelNode*& current, qelNode* origin) {
    const mivPatternOp* ops = compiled_->ops.data();
    while (i < end) {
        bool ok = true;
        bool abort = false;
        if (LeafOp(ops[i], current, origin, ok, abort)) {
            ++i;
            if (abort) return Match::Abort;
        } else {
            const Match m = RunOp(i, current, origin, ok);
            if (m == Match::Abort) return m;
        }
        if (!ok) return Match::Fail;
    }
    return Match::Ok;
}

mivTranslator::Match mivTranslator::RunOp(uint32_t& i, qelNode*& current, qelNode* origin, bool& success) {
    using Op = mivPatternOp;
    const Op& op = compiled_->ops[i];
    success = true;
    switch (op.kind) {
    case Op::kMove:
        Move(op.move, current, origin);
        ++i;
        return current == nullptr ? Match::Abort : Match::Ok;
    case Op::kType:
        success = current->GetType() == op.type;
        ++i;
        return Match::Ok;
    case Op::kIdentifier: {
        const auto* tok = Tok(current);
        success = current->GetType() == 24 &&
                  IsIdentifier(tok->TextChars(), static_cast<int32_t>(tok->TextView().size()));
        ++i;
        return Match::Ok;
    }
    case Op::kAny:
        ++i;
        return Match::Ok;
    case Op::kLiteral:
        success = MatchResolved(current, op.literal, op.text);
        ++i;
        return Match::Ok;
    case Op::kNot: {
        const uint32_t end = op.end;
        if (i + 1 >= end) {
            i = end;
            return Match::Ok;
        }
        ++i;
        // A leaf operand is tested here, as RunOp would.
        bool abort = false;
        const Match m = LeafOp(compiled_->ops[i], current, origin, success, abort)
                            ? (abort ? Match::Abort : Match::Ok)
                            : RunOp(i, current, origin, success);
        success = !success;
        i = end;
        return m;
    }
    case Op::kAlternatives: {
        const uint32_t end = op.end;
        qelNode* start = current;
        uint32_t j = i + 1;
        i = end;
        const mivPatternOp* ops = compiled_->ops.data();
        while (j < end) {
            current = start;
            if (FailsAtFirstTest(ops, j, current)) {
                j = ops[j].end;
                continue;
            }
            bool ok = false;
            bool abort = false;
            if (LeafOp(ops[j], current, origin, ok, abort)) {
                ++j;
                if (abort) return Match::Abort;
            } else {
                const Match m = RunOp(j, current, origin, ok);
                if (m == Match::Abort) return m;
            }
            if (ok) return Match::Ok;
        }
        current = start;
        success = false;
        return Match::Ok;
    }
    case Op::kSequence: {
        const uint32_t end = op.end;
        const Match m = RunOps(i + 1, end, current, origin);
        i = end;
        success = m == Match::Ok;
        return m == Match::Abort ? m : Match::Ok;
    }
    case Op::kRepeat: {
        const uint32_t end = op.end;
        const uint32_t body = i + 1;
        i = end;
        qelNode* last = current;
        for (;;) {
            current = last;
            const Match m = RunOps(body, end, current, origin);
            if (m == Match::Abort) return m;
            if (m == Match::Fail || current == last) break;
            last = current;
        }
        current = last;
        return Match::Ok;
    }
    case Op::kWhole: {
        ++i;
        if (outermostPattern == nullptr || matchDepth >= kMaxMatchDepth) return Match::Abort;
        qelNode* stop = current;
        const Match m = MatchTop(current, outermostPattern, stop);
        if (m == Match::Abort) return m;
        current = stop;
        success = m == Match::Ok;
        return Match::Ok;
    }
    }
    ++i;
    return Match::Ok;
}

mivTranslator::Match mivTranslator::MatchTop(qelNode* node, const char16_t* pattern,
                                             qelNode*& stop) {
    if (matchDepth == 0) {
        outermostPattern = pattern;
        // (What FindCompiled answers depends on the address alone.)
        RecentPattern& recent = recentPatterns_[RecentSlot(pattern, kRecentPatterns)];
        if (recent.text != pattern) {
            recent.text = pattern;
            recent.compiled = FindCompiled(pattern);
        }
        compiled_ = recent.compiled;
    }
    ++matchDepth;
    qelNode* current = node;
    Match m;
    if (node == nullptr) {
        m = Match::Abort;
    } else if (compiled_ != nullptr && pattern == compiled_->text) {
        if (compiled_->shape == mivCompiledPattern::kElements) {
            m = RunOps(0, static_cast<uint32_t>(compiled_->ops.size()), current, node);
        } else {
            // What RunOps does with these elements: the literal fails the
            // match where it stands, "N" off the tree aborts it.
            const mivPatternOp& literal = compiled_->ops[0];
            if (!MatchResolved(node, literal.literal, literal.text)) {
                m = Match::Fail;
            } else if (compiled_->shape == mivCompiledPattern::kLiteralOnly) {
                m = Match::Ok;
            } else {
                current = node->Next();
                m = current == nullptr ? Match::Abort : Match::Ok;
            }
        }
    } else {
        const char16_t* end = pattern + std::char_traits<char16_t>::length(pattern);
        m = MatchElements(pattern, end, current, node, true);
    }
    --matchDepth;
    if (matchDepth == 0) {
        outermostPattern = nullptr;
        compiled_ = nullptr;
    }
    stop = m == Match::Abort ? node : current;
    if (m == Match::Abort) ++leftTree;
    return m;
}

qelNode* mivTranslator::MatchPattern(qelNode* node, const char16_t* pattern, bool& success) {
    qelNode* stop = node;
    success = MatchTop(node, pattern, stop) == Match::Ok;
    return stop;
}

// X::CheckIf, worked out element by element:
//   N [{“not”N}*] {~“endif¤”>“then”} O N
//   ( [{“not”N}*] [V I {“(”F} {“{”F} {“((”N[“$¤”“%¤”{>“.¤”PB}]PF}] N “then” N {“{”F} N )
//   [{“else”N{“{”F}N}*] “endif¤”
// A move off the tree ends the whole match (Abort: the stop is the node
// itself and leftTree counts it, as MatchTop does); a failing test ends it
// where it was made, unless an alternative or the repetition takes over.
qelNode* mivTranslator::MatchIfArguments(qelNode* node, bool& success) {
    using namespace std::string_view_literals;
    static const auto kWords = MatchWords(u"not"sv, u"endif\u00A4"sv, u"then"sv, u"("sv, u"{"sv,
        u"$\u00A4"sv, u"%\u00A4"sv, u"else"sv);
    const MatchWord &kNot = kWords[0], &kEndif = kWords[1], &kThen = kWords[2], &kParen = kWords[3],
        &kBrace = kWords[4], &kDollar = kWords[5], &kPercent = kWords[6], &kElse = kWords[7];
    success = false;
    const auto abort = [&] {
        ++leftTree;
        return node;
    };
    if (node == nullptr) return abort();
    qelNode* c = node->Next();  // N
    if (c == nullptr) return abort();
    if (kNot.At(c) && (c = c->Next()) == nullptr) return abort();  // [{“not”N}*]
    // {~“endif¤”>“then”}
    if (kEndif.At(c)) return c;
    if ((c = NextItem(c)) == nullptr) return abort();
    if (!kThen.At(c)) return c;
    c = node->Next();  // O N
    if (c == nullptr) return abort();
    // The repetition: its body's result, with c where it ended.
    using Step = MatchStep;
    const auto item = [&](qelNode*& at) -> Step {
        qelNode* n = at;
        if (kNot.At(n) && (n = n->Next()) == nullptr) return Step::kAbort;  // [{“not”N}*]
        // [V I {“(”F} {“{”F} {“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]
        if (IsNameNode(n) || n->GetType() == 29) {
        } else if (kParen.At(n) || kBrace.At(n)) {
            if ((n = n->GetForwardPartner()) == nullptr) return Step::kAbort;
        } else if (const Step form = SkipCallForm(n, {&kDollar, &kPercent}); form != Step::kOk) {
            return form;
        }
        if ((n = n->Next()) == nullptr) return Step::kAbort;  // N
        if (!kThen.At(n)) return Step::kFail;
        if ((n = n->Next()) == nullptr) return Step::kAbort;  // N
        if (!kBrace.At(n)) return Step::kFail;                // {“{”F}
        if ((n = n->GetForwardPartner()) == nullptr) return Step::kAbort;
        if ((n = n->Next()) == nullptr) return Step::kAbort;  // N
        at = n;
        return Step::kOk;
    };
    for (qelNode* last = c;;) {
        qelNode* at = last;
        const Step step = item(at);
        if (step == Step::kAbort) return abort();
        if (step == Step::kFail || at == last) {
            c = last;
            break;
        }
        last = at;
    }
    // [{“else”N{“{”F}N}*]
    if (kElse.At(c)) {
        qelNode* n = c->Next();
        if (n == nullptr) return abort();
        if (kBrace.At(n)) {
            if ((n = n->GetForwardPartner()) == nullptr || (n = n->Next()) == nullptr) return abort();
            c = n;
        }
    }
    success = kEndif.At(c);  // “endif¤”
    return c;
}

// ------------------------------------------------------------- templates

// Makes an unlinked node of a creation kind: kind 20 a plain node, 1..8
// the parse-node kinds of the node factory.
// The string of a string code and the double of a number code are stored
// in the node.
// Inline where nodes are made (a node of a pass cost about 200 instructions
// through the calls): a new node holds no text, so its string is shared
// directly, without the copy SetText makes for a node that may hold one.
namespace {
[[gnu::always_inline]] inline mivParseNode* MakeTranslatorNode(int32_t kind, intptr_t value, uint16_t code,
                                                               const plat::String* text, double number) {
    if (kind < mivParseNode::kTyped || kind > mivParseNode::kComma) kind = mivParseNode::kPlain;
    mivParseNode* node = new mivParseNode(static_cast<mivParseNode::Kind>(kind));
    node->SetType(code);
    if (mivParseNode::OwnsString(code)) {
        if (text != nullptr) node->SetFirstText(*text);
        else node->SetFirstText(plat::String());
    } else if (mivParseNode::OwnsDouble(code)) {
        node->SetNumber(number);
    } else {
        node->SetValue(value);
    }
    return node;
}

// Whether a code is that of a bracket or a grouping marker (IsOpener and
// IsCloser need it and a value of 1 or 2).
constexpr bool IsMarkerCode(uint16_t code) noexcept { return code == 100 || static_cast<uint16_t>(code - 35) <= 2; }
}  // namespace

qelNode* mivTranslator::InsertToken(int32_t kind, intptr_t value, uint16_t code, uint32_t offset,
                                    uint32_t length, qelNode* reference, const plat::String* text,
                                    double number) {
    mivParseNode* node = MakeTranslatorNode(kind, value, code, text, number);
    node->offset = offset;
    node->SetLength(length);
    if (reference != nullptr) {
        if (LinkAfter(reference, node, nodeCount_) == nullptr) return nullptr;
        if (kind == kPlainKind && currentTree_ != nullptr) currentTree_->SetSearchPosition(node);
        // (Only a marker is noted: names, numbers and keywords need no call.)
        if (nesting_ && IsMarkerCode(code)) NoteNewMarker(node);
    } else if (IsOpener(node) || IsCloser(node)) {
        LoseNesting();  // linked by the caller, out of sight
    }
    return node;
}

qelNode* mivTranslator::TakeLinks(qelNode* oldNode, qelNode* newNode) {
    qelNode* forward = oldNode->GetForwardPartner();
    qelNode* backward = oldNode->GetBackwardPartner();
    if (forward == oldNode) {
        newNode->SetForwardPartner(newNode);
    } else {
        newNode->SetForwardPartner(forward);
        forward->SetBackwardPartner(newNode);
    }
    if (backward == oldNode) {
        newNode->SetBackwardPartner(newNode);
    } else {
        newNode->SetBackwardPartner(backward);
        backward->SetForwardPartner(newNode);
    }
    oldNode->ResetPartners();
    return newNode;
}

// Unlinks a node and keeps it until the translation ends (FreeRemoved).
// Partners that point at it are pointed back at themselves and a search
// position on it is dropped. A pointer that a pass still holds to a removed
// node thus points to an unlinked node, from which every move ends the
// pattern or template, instead of to freed memory.
void mivTranslator::RemoveNode(qelNode* node) {
    if (node == nullptr || !node->IsLinked()) return;
    if (IsOpener(node) || IsCloser(node)) LoseNesting();
    qelNode* forward = node->GetForwardPartner();
    qelNode* backward = node->GetBackwardPartner();
    if (forward != node && forward->GetBackwardPartner() == node) forward->SetBackwardPartner(forward);
    if (backward != node && backward->GetForwardPartner() == node) backward->SetForwardPartner(backward);
    if (currentTree_ != nullptr && currentTree_->GetSearchPosition() == node)
        currentTree_->SetSearchPosition(nullptr);
    node->Unlink();
    --nodeCount_;
    // The list's growth out of line: the common way saves no registers.
    if (removed_.size() == removed_.capacity()) [[unlikely]] {
        KeepRemoved(node);
        return;
    }
    removed_.push_back(node);
}

void mivTranslator::KeepRemoved(qelNode* node) { removed_.push_back(node); }

mivPatternLiteral mivTranslator::SearchLiteral(std::u16string_view text) {
    if (!lastSearchResolved_ || !mivSameText(lastSearchText_, text)) {
        const Literal resolved = ResolveLiteral(text);
        lastSearchText_.assign(text);
        lastSearchInTable_ = resolved.inTable;
        lastSearchCode_ = resolved.code;
        lastSearchResolved_ = true;
    }
    return Literal{lastSearchInTable_, lastSearchCode_};
}

const plat::String& mivTranslator::NameText(const char16_t* text) {
    // The string given last for a text at this address, when its characters
    // are still the text's, is the one the table holds for the text.
    const plat::String*& recent = recentNames_[RecentSlot(text, kRecentNames)];
    if (recent != nullptr) {
        const char16_t* chars = recent->c_str();
        size_t i = 0;
        while (chars[i] != 0 && chars[i] == text[i]) ++i;
        if (chars[i] == 0 && text[i] == 0) return *recent;
    }
    const std::u16string_view view(text);
    const auto it = nameTexts_.find(view);
    if (it != nameTexts_.end()) {
        recent = &it->second;
        return it->second;
    }
    // A name of this translation's templates is a handful of "@:" names and
    // the targets of compound assignments: the table stops growing at a few
    // hundred; past them a name's string is made for its node alone.
    if (nameTexts_.size() >= kNameTextsKept) {
        spareName_ = plat::String(text);
        return spareName_;
    }
    plat::String made(text);
    const std::u16string_view key = made.View();
    const plat::String& kept = nameTexts_.emplace(key, std::move(made)).first->second;
    recent = &kept;
    return kept;
}

void mivTranslator::FreeRemoved() {
    if (wordsIndexed_ && !removed_.empty()) StrikeRemovedWords();
    for (qelNode* node : removed_) mivParseNode::Delete(node);
    removed_.clear();
}

// Links newNode (unlinked) after oldNode, then removes oldNode. A node that
// is no longer linked is not replaced (the new node is dropped).
qelNode* mivTranslator::ReplaceNode(qelNode* oldNode, qelNode* newNode) {
    if (!oldNode->IsLinked()) {
        mivParseNode::Delete(newNode);
        return oldNode;
    }
    if (oldNode->InsertAfter(newNode) != nullptr) ++nodeCount_;
    RemoveNode(oldNode);
    return newNode;
}

namespace {

[[gnu::always_inline]] inline mivParseNode* NewToken(const qelNode* at, int32_t kind, intptr_t value, uint16_t code,
                                                     const plat::String* text = nullptr) {
    mivParseNode* node;
    if (text == nullptr && !mivParseNode::OwnsString(code) && !mivParseNode::OwnsDouble(code)) {
        // What MakeTranslatorNode does for a node that holds neither a
        // string nor a number (brackets, markers, keywords, separators):
        // the kind and code are the caller's constants.
        if (kind < mivParseNode::kTyped || kind > mivParseNode::kComma) kind = mivParseNode::kPlain;
        node = new mivParseNode(static_cast<mivParseNode::Kind>(kind));
        node->SetType(code);
        node->SetValue(value);
    } else {
        node = MakeTranslatorNode(kind, value, code, text, 0.0);
    }
    node->offset = Tok(at)->offset;
    node->CopyLengthToNew(*Tok(at));
    return node;
}

// Links an opener and a closer both ways. Links either had before are
// undone on both sides first, so that partner links stay symmetric: a node
// is only ever pointed at by its own partner, and removing a node can reset
// every link to it.
void SetPair(qelNode* opener, qelNode* closer) {
    qelNode* oldCloser = opener->GetForwardPartner();
    if (oldCloser != opener && oldCloser->GetBackwardPartner() == opener) oldCloser->SetBackwardPartner(oldCloser);
    qelNode* oldOpener = closer->GetBackwardPartner();
    if (oldOpener != closer && oldOpener->GetForwardPartner() == closer) oldOpener->SetForwardPartner(oldOpener);
    opener->SetForwardPartner(closer);
    closer->SetBackwardPartner(opener);
}

// The partner linking of the template letter "L".
void LinkPartner(qelNode* node) {
    const bool forward = IsOpener(node);
    if (!forward && !IsCloser(node)) return;
    const uint16_t type = node->GetType();
    int32_t count = 0;
    for (qelNode* n = node; n != nullptr; n = forward ? n->Next() : n->Prev()) {
        if (n->GetType() != type) continue;
        if (n->GetValue() == 1) ++count;
        else if (n->GetValue() == 2) --count;
        if (count == 0) {
            if (forward) SetPair(node, n);
            else SetPair(n, node);
            return;
        }
    }
}

}  // namespace

bool mivTranslator::MarkersNestProperly(const qelNodeList& tree, std::span<qelNode* const> ignored) {
    std::vector<const qelNode*> open;
    for (const qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        const uint16_t t = n->GetType();
        if ((t < 35 || t > 37) && t != 100) continue;
        const intptr_t v = n->GetValue();
        if (v != 1 && v != 2) continue;
        bool skip = false;
        for (const qelNode* i : ignored) skip = skip || i == n;
        if (skip) continue;
        if (v == 1) {
            open.push_back(n);
            continue;
        }
        const qelNode* opener = open.empty() ? nullptr : open.back();
        if (opener == nullptr || opener->GetType() != t || opener->GetForwardPartner() != n ||
            n->GetBackwardPartner() != opener)
            return false;
        open.pop_back();
    }
    return open.empty();
}

void mivTranslator::NoteNewMarker(qelNode* node) {
    if (!nesting_ || node == nullptr || (!IsOpener(node) && !IsCloser(node))) return;
    // An edit leaves few markers open at a time; more are left to counting.
    if (pending_.size() >= 8) {
        LoseNesting();
        return;
    }
    // The list's growth out of line: the common way saves no registers.
    if (pending_.size() == pending_.capacity()) [[unlikely]] {
        KeepPending(node);
        return;
    }
    pending_.push_back(node);
}

void mivTranslator::KeepPending(qelNode* node) { pending_.push_back(node); }

// Every marker of the tree but those of pending_ is linked to its partner,
// and these pairs nest properly; of the node's code, pending_ holds only
// the node and its would-be partner. Counting markers of the node's code
// from the node finds the other one exactly when it is reached at the
// node's own level: each linked block in between holds only linked
// markers of that code, properly nested, so counting through it comes back
// to where it started without reaching zero, and a marker of another code
// is not counted at all. The blocks are therefore stepped over whole, from
// one partner to the other. A linked marker met at the node's own level
// that opens (walking back) or closes (walking on) a block around the node,
// or the end of the tree, means the pair would not nest properly: counting
// decides then.
bool mivTranslator::LinkPending(qelNode* node) {
    // The first link of a pass checks that the markers nest properly (but
    // for those made and not linked yet).
    if (!nestingChecked_) {
        nestingChecked_ = true;
        if (!MarkersNestProperly(*currentTree_, pending_)) return false;
    }
    const uint16_t type = node->GetType();
    const bool forward = IsOpener(node);
    bool found = false;
    qelNode* other = nullptr;
    for (qelNode* p : pending_) {
        if (p->GetType() != type) continue;
        if (p == node) found = true;
        else if (other == nullptr) other = p;
        else return false;
    }
    if (!found || other == nullptr || (forward ? !IsCloser(other) : !IsOpener(other))) return false;
    // Most edits leave just the two: pending_ is then {node, other}.
    const bool justTwo = pending_.size() == 2;
    auto pending = [&](const qelNode* n) {
        if (justTwo) return n == node || n == other;
        for (const qelNode* p : pending_)
            if (p == n) return true;
        return false;
    };
    // One walk per direction; only brackets and markers are looked at
    // further (IsOpener / IsCloser, then pending_).
    auto walk = [&]<bool kForward>() {
        for (qelNode* n = kForward ? node->Next() : node->Prev(); n != nullptr;) {
            if (n == other) {
                if (kForward) SetPair(node, other);
                else SetPair(other, node);
                if (justTwo) pending_.clear();
                else std::erase_if(pending_, [&](const qelNode* p) { return p == node || p == other; });
                return true;
            }
            const uint16_t t = n->GetType();
            if (t == 100 || static_cast<uint16_t>(t - 35) <= 2) {
                const intptr_t v = n->GetValue();
                if ((v == 1 || v == 2) && !pending(n)) {
                    if ((v == 1) != kForward) return false;
                    qelNode* partner = kForward ? n->GetForwardPartner() : n->GetBackwardPartner();
                    if (partner == n) return false;
                    n = partner;
                }
            }
            n = kForward ? n->Next() : n->Prev();
        }
        return false;
    };
    return forward ? walk.template operator()<true>() : walk.template operator()<false>();
}

void mivTranslator::LinkMarker(qelNode* node) {
    if (!IsOpener(node) && !IsCloser(node)) return;  // counting would link nothing
    if (nesting_ && (options & kCountedLinks) == 0 && LinkPending(node)) {
        ++linearLinks;
        return;
    }
    LoseNesting();
    LinkPartner(node);
}

// The patterns of data paths that pass 9 tries at every "." and that the
// generation of a path matches, worked out element by element (any other
// pattern goes to MatchPattern); X::IsBlock, X::GenPathIsCall,
// X::GenPathIsInc and X::GenPathIsDec are one literal each:
//   X::Dot1Pattern       P “)” < “$” P < ~“.” O P
//   X::Dot2Pattern       P < “%” P “)” < “$” P < ~“.” O P
//   X::Dot3Pattern       P < “%” P < ~“.” O P
//   X::Dot4Pattern       N V (N“.”NV) N “$” N “(” F
//   X::Dot5Pattern       N (VN“.”N) N [“++¤”“--¤”]
//   X::Dot6Pattern       N (VN“.”N) F
//   X::GenPathSteps      N (VN“.”N)
//   X::GenPathAfterStep  V N
//   X::IsName            V
//   X::CheckPath         P [V“))”“)”] N N (VN“.”N)
//                        [“{” {VN~{[“++¤”“--¤”]N“))”N“.¤”}P} {“((”N~[“|¤”“~¤”]}]
// A move off the tree ends the whole match (the stop is the node itself and
// leftTree counts it); a failing test ends it where it was made; a
// repetition ends where its body last matched whole.
qelNode* mivTranslator::MatchPathPattern(qelNode* node, mivXT pattern, bool& success) {
    using namespace std::string_view_literals;
    static const auto kWords = MatchWords(u"."sv, u"$"sv, u"("sv, u"++\u00A4"sv, u"--\u00A4"sv,
        u")"sv, u"%"sv, u"(("sv, u"))"sv, u"{"sv, u".\u00A4"sv, u"|\u00A4"sv, u"~\u00A4"sv, u"$$\u00A4"sv);
    const MatchWord &kDot = kWords[0], &kDollar = kWords[1], &kParen = kWords[2], &kInc = kWords[3],
        &kDec = kWords[4], &kClose = kWords[5], &kPercent = kWords[6], &kCall = kWords[7],
        &kCallEnd = kWords[8], &kBrace = kWords[9], &kDotKeyword = kWords[10], &kBar = kWords[11],
        &kTilde = kWords[12], &kPathCall = kWords[13];
    // The patterns of one literal that a path's generation asks at the
    // node after its steps.
    const MatchWord* single = nullptr;
    switch (pattern) {
    case mivXT::CheckPath:
    case mivXT::Dot1Pattern: case mivXT::Dot2Pattern: case mivXT::Dot3Pattern: case mivXT::Dot4Pattern: case mivXT::Dot5Pattern: case mivXT::Dot6Pattern: case mivXT::GenPathSteps:
    case mivXT::GenPathAfterStep: case mivXT::IsName: break;
    case mivXT::IsBlock: single = &kBrace; break;            // “{”
    case mivXT::GenPathIsCall: single = &kPathCall; break;   // “$$¤”
    case mivXT::GenPathIsInc: single = &kInc; break;         // “++¤”
    case mivXT::GenPathIsDec: single = &kDec; break;         // “--¤”
    default: return MatchPattern(node, mivTranslatorText(pattern), success);
    }
    success = false;
    const auto abort = [&] {
        ++leftTree;
        return node;
    };
    if (single != nullptr) {
        if (node == nullptr) return abort();
        success = single->At(node);
        return node;
    }
    // (VN“.”N) from c: where the repetition last matched whole, or nullptr
    // when it moves off the tree.
    const auto NameDotSteps = [&](qelNode* c) -> qelNode* {
        for (qelNode* n = c;;) {
            if (!IsNameNode(n)) return c;
            if ((n = n->Next()) == nullptr) return nullptr;
            if (!kDot.At(n)) return c;
            if ((n = n->Next()) == nullptr) return nullptr;
            c = n;
        }
    };
    if (node == nullptr) return abort();
    if (pattern == mivXT::IsName) {
        success = IsNameNode(node);
        return node;
    }
    if (pattern == mivXT::CheckPath) {
        qelNode* c = node->Prev();  // P
        if (c == nullptr) return abort();
        if (!IsNameNode(c) && !kCallEnd.At(c) && !kClose.At(c)) return c;  // [V“))”“)”]
        if ((c = c->Next()) == nullptr || (c = c->Next()) == nullptr) return abort();  // N N
        if ((c = NameDotSteps(c)) == nullptr) return abort();  // (VN“.”N)
        // The alternatives at c; each that fails leaves the next one at c.
        if (kBrace.At(c)) {  // “{”
            success = true;
            return c;
        }
        if (IsNameNode(c)) {  // {VN~{[“++¤”“--¤”]N“))”N“.¤”}P}
            qelNode* m = c->Next();  // N
            if (m == nullptr) return abort();
            // The inner sequence, run where it stands: the match goes on
            // from where it stopped (the negation moves nothing back).
            bool inner = false;
            if (kInc.At(m) || kDec.At(m)) {
                if ((m = m->Next()) == nullptr) return abort();  // N
                if (kCallEnd.At(m)) {                             // “))”
                    if ((m = m->Next()) == nullptr) return abort();  // N
                    inner = kDotKeyword.At(m);                        // “.¤”
                }
            }
            if (!inner) {
                if ((m = m->Prev()) == nullptr) return abort();  // P
                success = true;
                return m;
            }
        }
        if (kCall.At(c)) {  // {“((”N~[“|¤”“~¤”]}
            qelNode* n = c->Next();  // N
            if (n == nullptr) return abort();
            if (!kBar.At(n) && !kTilde.At(n)) {
                success = true;
                return n;
            }
        }
        return c;
    }
    if (pattern == mivXT::Dot1Pattern || pattern == mivXT::Dot2Pattern || pattern == mivXT::Dot3Pattern) {
        // The steps back, each off the tree or not, and the tests between.
        qelNode* c = node->Prev();  // P
        if (c == nullptr) return abort();
        if (pattern != mivXT::Dot1Pattern) {
            if ((c = PrevItem(c)) == nullptr) return abort();  // <
            if (!kPercent.At(c)) return c;                      // “%”
            if ((c = c->Prev()) == nullptr) return abort();    // P
        }
        if (pattern != mivXT::Dot3Pattern) {
            if (!kClose.At(c)) return c;                        // “)”
            if ((c = PrevItem(c)) == nullptr) return abort();  // <
            if (!kDollar.At(c)) return c;                       // “$”
            if ((c = c->Prev()) == nullptr) return abort();    // P
        }
        if ((c = PrevItem(c)) == nullptr) return abort();  // <
        if (kDot.At(c)) return c;                           // ~“.”
        success = true;
        return node->Prev();  // O P
    }
    if (pattern == mivXT::GenPathAfterStep) {
        if (!IsNameNode(node)) return node;  // V
        qelNode* n = node->Next();          // N
        if (n == nullptr) return abort();
        success = true;
        return n;
    }
    qelNode* c = node->Next();  // N
    if (c == nullptr) return abort();
    if (pattern == mivXT::Dot4Pattern) {
        if (!IsNameNode(c)) return c;  // V
        // (N“.”NV)
        for (qelNode* last = c;;) {
            qelNode* n = last->Next();
            if (n == nullptr) return abort();
            if (!kDot.At(n)) break;
            if ((n = n->Next()) == nullptr) return abort();
            if (!IsNameNode(n)) break;
            last = n;
            c = n;
        }
        if ((c = c->Next()) == nullptr) return abort();  // N
        if (!kDollar.At(c)) return c;                     // “$”
        if ((c = c->Next()) == nullptr) return abort();  // N
        if (!kParen.At(c)) return c;                      // “(”
        success = true;
        return c->GetForwardPartner();  // F
    }
    if ((c = NameDotSteps(c)) == nullptr) return abort();  // (VN“.”N)
    if (pattern == mivXT::GenPathSteps) {
        success = true;
        return c;
    }
    if (pattern == mivXT::Dot6Pattern) {
        success = true;
        return c->GetForwardPartner();  // F
    }
    // N [“++¤”“--¤”]
    if ((c = c->Next()) == nullptr) return abort();
    success = kInc.At(c) || kDec.At(c);
    return c;
}

// Pass 9 at a ".": X::Dot1Pattern to X::Dot6Pattern tried in that order,
// as MatchPathPattern answers each, with the steps they share made once:
// the backward ones (1 to 3) share the node before the "." and 2 and 3 the
// "%" item before it; the forward ones (4 to 6) walk the same chain of
// names and "." (4 up to its last name, 5 and 6 up to where the
// repetition last matched whole).
int32_t mivTranslator::MatchDotPatterns(qelNode* node, qelNode*& end) {
    using namespace std::string_view_literals;
    static const auto kWords =
        MatchWords(u"."sv, u"$"sv, u"("sv, u"++\u00A4"sv, u"--\u00A4"sv, u")"sv, u"%"sv);
    const MatchWord &kDot = kWords[0], &kDollar = kWords[1], &kParen = kWords[2], &kInc = kWords[3],
        &kDec = kWords[4], &kClose = kWords[5], &kPercent = kWords[6];
    using Step = MatchStep;
    if (node == nullptr) {
        leftTree += 6;
        return -1;
    }
    // “)”<“$”P<~“.” from c, and <~“.” from c.
    const auto afterCall = [&](qelNode* c) -> Step {
        if (!kClose.At(c)) return Step::kFail;
        if ((c = PrevItem(c)) == nullptr) return Step::kAbort;
        if (!kDollar.At(c)) return Step::kFail;
        if ((c = c->Prev()) == nullptr) return Step::kAbort;
        if ((c = PrevItem(c)) == nullptr) return Step::kAbort;
        return kDot.At(c) ? Step::kFail : Step::kOk;
    };
    const auto notAfterPath = [&](qelNode* c) -> Step {
        if ((c = PrevItem(c)) == nullptr) return Step::kAbort;
        return kDot.At(c) ? Step::kFail : Step::kOk;
    };
    // Each pattern that fails counts as MatchPathPattern counts it: once
    // when it moved off the tree.
    const auto failed = [&](Step s) {
        if (s == Step::kAbort) ++leftTree;
    };
    qelNode* const before = node->Prev();  // P
    if (before == nullptr) {
        leftTree += 3;
    } else {
        Step s = afterCall(before);  // 1
        if (s == Step::kOk) {
            end = before;
            return 0;
        }
        failed(s);
        // 2 and 3: < “%” P
        qelNode* c = PrevItem(before);
        if (c == nullptr) {
            leftTree += 2;
        } else if (kPercent.At(c)) {
            if ((c = c->Prev()) == nullptr) {
                leftTree += 2;
            } else {
                s = afterCall(c);  // 2
                if (s == Step::kOk) {
                    end = before;
                    return 1;
                }
                failed(s);
                s = notAfterPath(c);  // 3
                if (s == Step::kOk) {
                    end = before;
                    return 2;
                }
                failed(s);
            }
        }
    }
    qelNode* const first = node->Next();  // N
    if (first == nullptr) {
        leftTree += 3;
        return -1;
    }
    // The chain from first: lastName is the last name before a node that
    // is no "." or a "." followed by no name (4's V(N“.”NV)), steps where
    // (VN“.”N) last matched whole; off: the chain moved off the tree.
    qelNode* lastName = nullptr;
    qelNode* steps = first;
    bool off = false;
    for (qelNode* n = first;;) {
        if (!IsNameNode(n)) {
            steps = n;
            break;
        }
        lastName = n;
        qelNode* d = n->Next();
        if (d == nullptr) {
            off = true;
            break;
        }
        if (!kDot.At(d)) {
            steps = n;
            break;
        }
        if ((n = d->Next()) == nullptr) {
            off = true;
            break;
        }
    }
    // 4: N“$”N“(”F after the last name
    if (lastName != nullptr) {
        if (off) {
            ++leftTree;
        } else if (qelNode* c = lastName->Next(); c == nullptr) {
            ++leftTree;
        } else if (kDollar.At(c)) {
            if ((c = c->Next()) == nullptr) {
                ++leftTree;
            } else if (kParen.At(c)) {
                end = c->GetForwardPartner();
                return 3;
            }
        }
    }
    if (off) {
        leftTree += 2;
        return -1;
    }
    // 5: N[“++¤”“--¤”]
    if (qelNode* c = steps->Next(); c == nullptr) {
        ++leftTree;
    } else if (kInc.At(c) || kDec.At(c)) {
        end = c;
        return 4;
    }
    // 6: F
    end = steps->GetForwardPartner();
    return 5;
}

// X::CheckFunction, "N“(”(NV)N“)”N“{”", worked out: the parameter list of a
// function definition, names in parentheses, then its block.
qelNode* mivTranslator::MatchFunctionArguments(qelNode* node, bool& success) {
    using namespace std::string_view_literals;
    static const auto kWords = MatchWords(u"("sv, u")"sv, u"{"sv);
    const MatchWord &kOpen = kWords[0], &kClose = kWords[1], &kBrace = kWords[2];
    success = false;
    const auto abort = [&] {
        ++leftTree;
        return node;
    };
    if (node == nullptr) return abort();
    qelNode* c = node->Next();  // N
    if (c == nullptr) return abort();
    if (!kOpen.At(c)) return c;  // “(”
    // (NV)
    for (qelNode* last = c;;) {
        qelNode* n = last->Next();
        if (n == nullptr) return abort();
        if (!IsNameNode(n)) {
            c = last;
            break;
        }
        last = n;
    }
    if ((c = c->Next()) == nullptr) return abort();  // N
    if (!kClose.At(c)) return c;                      // “)”
    if ((c = c->Next()) == nullptr) return abort();  // N
    success = kBrace.At(c);                           // “{”
    return c;
}

// X::DoShape, worked out element by element:
//   N [ {“repeat”N[{~“{”>}*]}
//       {[V“with”“while”] [{VN[{“from”N>}*][{“to”N>}*][{“step”N>}*]}*]
//        [{“with”N>“of”N>}*] [{“while”N[{“not”N}*]>}*]}
//       * ] “{”F
// A move off the tree ends the whole match (Abort: the stop is the node
// itself and leftTree counts it); the one test that can fail the match is
// the last “{”, where it stops.
qelNode* mivTranslator::MatchDoShape(qelNode* node, bool& success) {
    using namespace std::string_view_literals;
    static const auto kWords = MatchWords(u"repeat"sv, u"{"sv, u"with"sv, u"while"sv, u"from"sv,
        u"to"sv, u"step"sv, u"of"sv, u"not"sv);
    const MatchWord &kRepeat = kWords[0], &kBrace = kWords[1], &kWith = kWords[2],
        &kWhile = kWords[3], &kFrom = kWords[4], &kTo = kWords[5], &kStep = kWords[6],
        &kOf = kWords[7], &kNot = kWords[8];
    success = false;
    const auto abort = [&] {
        ++leftTree;
        return node;
    };
    const auto identifier = IsNameNode;
    if (node == nullptr) return abort();
    qelNode* c = node->Next();  // N
    if (c == nullptr) return abort();
    if (kRepeat.At(c)) {
        // {“repeat”N[{~“{”>}*]}
        if ((c = c->Next()) == nullptr) return abort();
        if (!kBrace.At(c) && (c = NextItem(c)) == nullptr) return abort();
    } else if (identifier(c) || kWith.At(c) || kWhile.At(c)) {
        // [{VN[{“from”N>}*][{“to”N>}*][{“step”N>}*]}*]
        if (identifier(c)) {
            if ((c = c->Next()) == nullptr) return abort();
            for (const MatchWord* w : {&kFrom, &kTo, &kStep}) {
                if (!w->At(c)) continue;
                if ((c = c->Next()) == nullptr || (c = NextItem(c)) == nullptr) return abort();
            }
        }
        // [{“with”N>“of”N>}*]
        if (kWith.At(c)) {
            qelNode* n = c->Next();
            if (n == nullptr || (n = NextItem(n)) == nullptr) return abort();
            if (kOf.At(n)) {
                if ((n = n->Next()) == nullptr || (n = NextItem(n)) == nullptr) return abort();
                c = n;
            }
        }
        // [{“while”N[{“not”N}*]>}*]
        if (kWhile.At(c)) {
            if ((c = c->Next()) == nullptr) return abort();
            if (kNot.At(c) && (c = c->Next()) == nullptr) return abort();
            if ((c = NextItem(c)) == nullptr) return abort();
        }
    }
    if (!kBrace.At(c)) return c;  // “{”
    if ((c = c->GetForwardPartner()) == nullptr) return abort();  // F
    success = true;
    return c;
}

// X::CheckDo, worked out element by element:
//   N [ {“repeat”N[{[I V Ea {“(”F} Ei]N}*]}
//       { [{VN[{“from”N[I V Ea {“(”F}{“{”F} Ei]N}*]
//             [{“to”N[V I Ea {“(”F}{“{”F} Ei]N}*]
//             [{“step”N[I V Ea {“(”F}{“{”F} Ei]N}*]}*]
//         [{“with”NVN“of”N[V Eb {“[”F}{“(”F}{“{”F} Ei]N}*]
//         [{“while”N[{“not”N}*][V I {“(”F}{“{”F} Eb Ei]N}*] } ]
//   “{”>“))”
// with Ea = {“((”N[“|¤”“$¤”“%¤”“~¤”{>“.¤”PB}]PF}, Eb = {“((”N[“$¤”“%¤”{>“.¤”PB}]PF}
// and Ei = {“((”N[“if¤”“when¤”]PF}. The second alternative cannot fail (each
// of its parts is optional), so the first is taken exactly when “repeat”
// stands after the "do". A move off the tree ends the whole match (Abort:
// the stop is the node itself and leftTree counts it); an optional part
// that fails leaves the position where it began.
qelNode* mivTranslator::MatchDoArguments(qelNode* node, bool& success) {
    using namespace std::string_view_literals;
    static const auto kWords = MatchWords(u"repeat"sv, u"from"sv, u"to"sv, u"step"sv, u"with"sv,
        u"of"sv, u"while"sv, u"not"sv, u"("sv, u"{"sv, u"["sv, u"(("sv, u"))"sv, u"|\u00A4"sv,
        u"$\u00A4"sv, u"%\u00A4"sv, u"~\u00A4"sv, u"if\u00A4"sv, u"when\u00A4"sv);
    const MatchWord &kRepeat = kWords[0], &kFrom = kWords[1], &kTo = kWords[2], &kStep = kWords[3],
        &kWith = kWords[4], &kOf = kWords[5], &kWhile = kWords[6], &kNot = kWords[7],
        &kParen = kWords[8], &kBrace = kWords[9], &kBracket = kWords[10], &kCall = kWords[11],
        &kCallEnd = kWords[12], &kBar = kWords[13], &kDollar = kWords[14], &kPercent = kWords[15],
        &kTilde = kWords[16], &kIf = kWords[17], &kWhen = kWords[18];
    success = false;
    const auto abort = [&] {
        ++leftTree;
        return node;
    };
    const auto identifier = IsNameNode;
    using Step = MatchStep;
    // The alternatives of an operand, each tried from the same node.
    enum Alt : uint8_t { kI, kV, kEa, kEb, kParenF, kBraceF, kBracketF, kEi };
    const auto one = [&](Alt alt, qelNode*& n) -> Step {
        switch (alt) {
        case kI: return n->GetType() == 29 ? Step::kOk : Step::kFail;
        case kV: return identifier(n) ? Step::kOk : Step::kFail;
        case kParenF: case kBraceF: case kBracketF: {
            const MatchWord& w = alt == kParenF ? kParen : alt == kBraceF ? kBrace : kBracket;
            if (!w.At(n)) return Step::kFail;
            return (n = n->GetForwardPartner()) == nullptr ? Step::kAbort : Step::kOk;
        }
        case kEa: return SkipCallForm(n, {&kBar, &kDollar, &kPercent, &kTilde});
        case kEb: return SkipCallForm(n, {&kDollar, &kPercent});
        case kEi: {
            if (!kCall.At(n)) return Step::kFail;
            qelNode* m = n->Next();
            if (m == nullptr) return Step::kAbort;
            if (!kIf.At(m) && !kWhen.At(m)) return Step::kFail;
            if ((m = m->Prev()) == nullptr || (m = m->GetForwardPartner()) == nullptr) return Step::kAbort;
            n = m;
            return Step::kOk;
        }
        }
        return Step::kFail;
    };
    // [{[alternatives]N}*] at `at`: `at` moves past the operand when one
    // stands there.
    const auto operand = [&](std::initializer_list<Alt> alts, qelNode*& at) -> Step {
        for (Alt alt : alts) {
            qelNode* n = at;
            const Step s = one(alt, n);
            if (s == Step::kAbort) return s;
            if (s == Step::kFail) continue;
            if ((n = n->Next()) == nullptr) return Step::kAbort;
            at = n;
            return Step::kOk;
        }
        return Step::kFail;
    };
    if (node == nullptr) return abort();
    qelNode* c = node->Next();  // N
    if (c == nullptr) return abort();
    if (kRepeat.At(c)) {
        // {“repeat”N[{[IV Ea{“(”F}Ei]N}*]}
        if ((c = c->Next()) == nullptr) return abort();
        if (operand({kI, kV, kEa, kParenF, kEi}, c) == Step::kAbort) return abort();
    } else {
        // [{VN[{“from”...}*][{“to”...}*][{“step”...}*]}*]
        if (identifier(c)) {
            qelNode* n = c->Next();
            if (n == nullptr) return abort();
            static const std::initializer_list<Alt> kFromStep = {kI, kV, kEa, kParenF, kBraceF, kEi};
            static const std::initializer_list<Alt> kToAlts = {kV, kI, kEa, kParenF, kBraceF, kEi};
            for (const auto& [w, alts] : {std::pair{&kFrom, &kFromStep}, std::pair{&kTo, &kToAlts},
                                          std::pair{&kStep, &kFromStep}}) {
                if (!w->At(n)) continue;
                qelNode* m = n->Next();
                if (m == nullptr) return abort();
                const Step s = operand(*alts, m);
                if (s == Step::kAbort) return abort();
                if (s == Step::kOk) n = m;
            }
            c = n;
        }
        // [{“with”NVN“of”N[V Eb{“[”F}{“(”F}{“{”F}Ei]N}*]
        if (kWith.At(c)) {
            qelNode* n = c->Next();
            if (n == nullptr) return abort();
            if (identifier(n)) {
                if ((n = n->Next()) == nullptr) return abort();
                if (kOf.At(n)) {
                    if ((n = n->Next()) == nullptr) return abort();
                    const Step s = operand({kV, kEb, kBracketF, kParenF, kBraceF, kEi}, n);
                    if (s == Step::kAbort) return abort();
                    if (s == Step::kOk) c = n;
                }
            }
        }
        // [{“while”N[{“not”N}*][V I{“(”F}{“{”F}Eb Ei]N}*]
        if (kWhile.At(c)) {
            qelNode* n = c->Next();
            if (n == nullptr) return abort();
            if (kNot.At(n) && (n = n->Next()) == nullptr) return abort();
            const Step s = operand({kV, kI, kParenF, kBraceF, kEb, kEi}, n);
            if (s == Step::kAbort) return abort();
            if (s == Step::kOk) c = n;
        }
    }
    if (!kBrace.At(c)) return c;                    // “{”
    if ((c = NextItem(c)) == nullptr) return abort();  // >
    success = kCallEnd.At(c);                        // “))”
    return c;
}

// The template "`" on a bracket: the node that stands for it quoted (code
// 22), with its partner links, made to take its place.
mivParseNode* mivTranslator::QuotedBracket(qelNode* bracket) {
    const uint16_t t = bracket->GetType();
    const bool open = bracket->GetValue() == 1;
    const intptr_t v = t == 35 ? (open ? 52 : 53) : t == 36 ? (open ? 54 : 55) : (open ? 51 : 50);
    mivParseNode* n = NewToken(bracket, 2, v, 22);
    TakeLinks(bracket, n);
    return n;
}

qelNode* mivTranslator::Rewrite(qelNode* node, const char16_t* rewriteTemplate,
                                std::span<const int32_t> values,
                                std::span<const char16_t* const> names,
                                std::span<const char16_t* const> strings) {
    if (node == nullptr || rewriteTemplate == nullptr) return nullptr;
    qelNode* current = node;
    qelNode* origin = node;
    size_t nextValue = 0, nextName = 0, nextString = 0;
    auto replace = [&](qelNode* newNode) {
        if (current == origin) origin = newNode;
        current = ReplaceNode(current, newNode);
    };
    // One dispatch per template character: the moves are cases of it too.
    auto moved = [&](qelNode* to) __attribute__((always_inline)) {
        current = to;
        if (to == nullptr) ++leftTree;
        return to != nullptr;
    };
    for (const char16_t* p = rewriteTemplate; *p != 0; ++p) {
        const char16_t ch = *p;
        switch (ch) {
        case u'N': if (!moved(current->Next())) return nullptr; break;
        case u'P': if (!moved(current->Prev())) return nullptr; break;
        case u'>': if (!moved(NextItem(current))) return nullptr; break;
        case u'<': if (!moved(PrevItem(current))) return nullptr; break;
        case u'F': if (!moved(current->GetForwardPartner())) return nullptr; break;
        case u'B': if (!moved(current->GetBackwardPartner())) return nullptr; break;
        case u'O': if (!moved(origin)) return nullptr; break;
        case u'(': NoteNewMarker(LinkBefore(current, NewToken(current, kPlainKind, 1, 100), nodeCount_)); break;
        case u')': NoteNewMarker(LinkAfter(current, NewToken(current, kPlainKind, 2, 100), nodeCount_)); break;
        case u'[': NoteNewMarker(LinkBefore(current, NewToken(current, 5, 1, 35), nodeCount_)); break;
        case u']': NoteNewMarker(LinkAfter(current, NewToken(current, 6, 2, 35), nodeCount_)); break;
        case u'{': NoteNewMarker(LinkBefore(current, NewToken(current, 5, 1, 36), nodeCount_)); break;
        case u'}': NoteNewMarker(LinkAfter(current, NewToken(current, 6, 2, 36), nodeCount_)); break;
        case u';': {
            qelNode* n = LinkAfter(current, NewToken(current, 7, 0, 38), nodeCount_);
            if (n == nullptr) return nullptr;
            current = n;
            break;
        }
        case u',': replace(NewToken(current, 8, 0, 39)); break;
        case u'?': replace(NewToken(current, 2, 1, 34)); break;
        case u'A': LinkBefore(current, NewToken(current, 2, 1, 20), nodeCount_); break;
        case u'C': {
            const plat::String& name =
                NameText(nextName < names.size() && names[nextName] != nullptr ? names[nextName] : u"");
            ++nextName;
            replace(NewToken(current, 2, 0, 24, &name));
            break;
        }
        case u'R': {
            const int32_t v = nextValue < values.size() ? values[nextValue] : 0;
            ++nextValue;
            replace(NewToken(current, kPlainKind, v, 101));
            keywordsMade_ = true;
            break;
        }
        case u'D': {
            qelNode* next = current->Next();
            if (current == origin) origin = next;
            RemoveNode(current);
            current = next;
            if (current == nullptr) {
                ++leftTree;
                return nullptr;
            }
            break;
        }
        case u'T':
            if (IsOpener(current) || IsCloser(current)) LoseNesting();
            current->SetType(28);
            break;
        case u'M': {
            if (IsOpener(current) || IsCloser(current)) LoseNesting();
            qelNode* prev = current->Prev();
            if (prev == nullptr) return nullptr;
            qelNode* target = prev->GetBackwardPartner();
            if (target == current || !target->IsLinked()) break;
            current->Unlink();
            target->InsertBefore(current);
            break;
        }
        case u'L': LinkMarker(current); break;
        case u'S': {
            const char16_t* s =
                nextString < strings.size() && strings[nextString] != nullptr ? strings[nextString] : u"";
            ++nextString;
            const std::u16string_view text(s);
            const Literal literal = SearchLiteral(text);
            for (qelNode* n = current; n != nullptr; n = NextItem(n)) {
                if (MatchResolved(n, literal, text)) {
                    current = n;
                    break;
                }
            }
            break;
        }
        case u'`': {
            const uint16_t t = current->GetType();
            switch (t) {
            case 4: case 5: case 20: case 21: case 24: case 25:
                current->SetType(static_cast<uint16_t>(t + 2));
                break;
            case 35: case 36: case 37:
                replace(QuotedBracket(current));
                break;
            case 6: case 7: case 22: case 23: case 26: case 27: {
                static constexpr const char16_t* kDefr[] = {u"@:Defr"};
                qelNode* r = Rewrite(current, mivTranslatorText(mivXT::PrepDefer), {},
                                     std::span<const char16_t* const>(kDefr, 1), {});
                if (r == nullptr) return nullptr;
                current = r;
                break;
            }
            default: break;
            }
            break;
        }
        default: break;
        }
    }
    return current;
}
