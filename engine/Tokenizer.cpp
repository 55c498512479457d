// The MIV text tokenizer: one parse node per token of a preprocessed text.
#include "engine/Tokenizer.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/CompactMiv.h"
#include "engine/CompileContext.h"
#include "engine/ParseList.h"
#include "engine/TextScan.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"
#include "foundation/Memory.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"

using namespace std::string_view_literals;

namespace {

// Only ASCII 0..9 count as digits for the literal readers below; other Unicode digits do not.
inline bool IsAsciiDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// Folds only a..z, so the typed prefixes match in any letter case, e.g. 'i' (0x69) minus 32 gives
// 'I' (0x49); every other unit passes unchanged.
inline char16_t AsciiUpper(char16_t c) noexcept {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// The names of the operators (codes 1..14) and intrinsic commands (codes
// 100..147), in code order.
constexpr char16_t kOperatorNames[] =
    u"add;sub;div;mult;power;equal;n_equal;less;great;less_eq;great_eq;and;or;combine;"
    u"start_seq;end_seq;start_proc;end_proc;start_op;end_op;asn_dict_item;new_dict_item;"
    u"new_dict;neg;pop;swap;dup_top;copy_top;copy;copy_any;copy_rel;roll;count;clear;"
    u"cnt_to_mark;get_type;custom;ask_stack;set_stack;exec;if_then;switch;do_for;do_repeat;"
    u"do_loops;do_with;do_while;do_until;break;go_end;end;not;new_aproc_a;set_aproc_a;"
    u"new_aproc_b;set_aproc_b;get;put;size;trunc;set_cur_act;get_cur_act";

// A hash of few instructions per unit (names are short).
struct ShortNameHash {
    // NameTable stores these hashes. Both Add and the one-argument Find compute them here, so a
    // text added earlier hashes to the same slot chain.
    size_t operator()(std::u16string_view name) const noexcept { return mivNameHash(name); }
};
using OperatorMap = std::unordered_map<std::u16string_view, int32_t, ShortNameHash>;

// Built once on the first call as a function-local static, from kOperatorNames. The keys are views
// into that static array, so they stay valid for the program's life.
const OperatorMap& OperatorTable() {
    static const OperatorMap table = [] {
        OperatorMap names;
        const std::u16string_view all(kOperatorNames);
        int32_t index = 0;
        size_t start = 0;
        // The loop runs one step past the last name. After that name, end is the view's size and
        // start becomes size + 1, which ends the loop. Each semicolon-separated piece, the last
        // one included, is entered once.
        while (start <= all.size()) {
            size_t end = all.find(u';', start);
            if (end == std::u16string_view::npos) end = all.size();
            // The first 14 names take codes 1..14 and the rest take 100 onward. Index 0 "add"
            // gives 1, index 13 "combine" gives 14, and index 14 "start_seq" gives 100.
            const int32_t code = index < 14 ? index + 1 : 100 + (index - 14);
            // For a repeated name, emplace keeps the first entry, so a later duplicate would not
            // change the earlier code.
            names.emplace(all.substr(start, end - start), code);
            ++index;
            start = end + 1;
        }
        return names;
    }();
    return table;
}

// A name whose characters are all in U+0021..U+00FF outside U+0080..U+009F
// and none of " ,;()[]{}".
bool HasNameCharacters(std::u16string_view token) noexcept {
    // An empty token passes this loop; IsValidName refuses it before calling here.
    for (char16_t c : token) {
        // Refuses controls and space (below U+0021), anything beyond Latin-1, and the C1 range
        // U+0080..U+009F.
        if (c < 0x21 || c > 0xFF || (c >= 0x80 && c <= 0x9F)) return false;
        // These eight marks are separators or brackets, so none of them can sit inside a name.
        switch (c) {
            case u',':
            case u';':
            case u'(':
            case u')':
            case u'[':
            case u']':
            case u'{':
            case u'}':
                return false;
            default:
                break;
        }
    }
    return true;
}

// True for a one-unit operator symbol or one of the four two-unit symbols. IsValidName refuses
// these tokens as names.
bool IsSymbolToken(std::u16string_view token) noexcept {
    if (token.size() == 1) {
        switch (token[0]) {
            case u'!':
            case u'<':
            case u'>':
            case u'*':
            case u'-':
            case u'/':
            case u'=':
            case u'?':
            case u'^':
            case u'+':
                return true;
            default:
                return false;
        }
    }
    // Compares the whole token, so longer texts such as "!==" are not symbols here.
    return token == u"!="sv || token == u"<="sv || token == u">="sv || token == u"++"sv;
}

// Whether the text is a complete quoted string (followed by the end of the
// view). The view lies inside a zero-terminated text whose token ends at a
// delimiter, so scanning with the delimiters finds the same end.
bool IsQuotedToken(std::u16string_view token) noexcept {
    // Only a token that opens with a quote can be a string; any other token returns false without
    // the copy below.
    if (token.empty() || (token[0] != u'"' && token[0] != u'\'')) return false;
    // The scan needs a terminated text of the token alone.
    std::u16string copy(token);
    // The token counts as quoted only when the scanned extent equals the copy's full length, that
    // is, when the quoted part ends exactly where the token does.
    return qelUtilities::ScanQuoted(copy.c_str(), nullptr) == static_cast<int>(copy.size());
}

// The name rules shared by every kind of name; mode 1 operator and typed
// names, mode 2 command names and labels.
bool IsValidName(std::u16string_view token, int32_t mode) {
    // The checks run from the cheapest to the costly quoted-string scan, which copies the token.
    if (token.empty()) return false;
    if (!HasNameCharacters(token)) return false;
    // Any token that starts with 0 is refused, even one like 0abc that no literal reader accepts.
    if (token[0] == u'0') return false;
    uint32_t ignored = 0;
    // Tokens that read as integers (decimal with a sign, or 0x hex) or as decimal numbers are
    // numbers, not names. The parsed value is thrown away.
    if (mivParseIntegerLiteral(token, true, ignored) || mivIsDecimalLiteral(token)) return false;
    if (IsSymbolToken(token)) return false;
    // A leading colon is allowed only in mode 2, and only for the two assignment forms := and :-.
    if (token[0] == u':') {
        if (mode != 2) return false;
        if (token != u":="sv && token != u":-"sv) return false;
    }
    // A colon in the fourth unit after a first unit that is not lowercase is the typed-token shape
    // (e.g. INT:5), which TokenizeText sends to ReadTypedToken. A token such as abc:d can still be
    // a name.
    if (token.size() > 3 && token[3] == u':' && !plat::IsLower(token[0])) return false;
    // This check comes last because it is the most costly: a token that is a whole quoted string
    // is a string, not a name.
    if (IsQuotedToken(token)) return false;
    return true;
}

// A decimal literal's characters as ASCII, for strtod.
locale_t CLocale() {
    // Created once, on the first call, for the "C" locale, so that strtod_l reads '.' as the
    // decimal point whatever the process locale is. The locale is kept for the program's life.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Parses a MEM value after "0h" (hex digits up to the end of view): the
// number of digits must be even and at least 2.
bool IsHexBytes(std::u16string_view digits) noexcept {
    // Each byte needs two digits. So "0h" alone or "0h7" fails, while "0h7f" gives one byte.
    if (digits.size() < 2 || (digits.size() & 1) != 0) return false;
    for (char16_t c : digits)
        if (plat::HexValue(c) < 0) return false;
    return true;
}

// The strings of the short names of one text, each made once: a name found
// here is shared by every node of that name. The table is bounded; names
// beyond it get strings of their own.
class NameTable {
public:
    // Hashes the view with the same function Add uses, so the lookup probes the chain where that
    // name was placed.
    const plat::String* Find(std::u16string_view name) const {
        return Find(name, static_cast<uint32_t>(ShortNameHash{}(name)));
    }
    // Find with the name's hash (mivNameHash) known.
    const plat::String* Find(std::u16string_view name, uint32_t hash) const {
        // Before the first Add there are no slots and the mask below would be meaningless, so an
        // empty table answers "not found".
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        // Linear probing from hash & mask until an empty slot (0). The table is kept at most half
        // full, so the walk always meets a 0 and ends.
        for (size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
            const uint32_t index = slots_[slot] - 1;
            // The stored hash is compared first because it is cheap; the text is compared only
            // when the hashes are equal.
            if (hashes_[index] == hash && mivSameText(names_[index].View(), name)) return &names_[index];
        }
        return nullptr;
    }
    // A name that Find does not know.
    void Add(const plat::String& name) {
        // Names longer than 32 units, and any name once 16384 are held, are not added. Their nodes
        // then get strings of their own from the caller.
        if (name.GetLength() > kLongestName || names_.size() >= kMostNames) return;
        // Grows before an insert would pass half full. The first Add makes 64 slots. The 32nd name
        // still fits (32 * 2 = 64), and the 33rd grows the table to 128.
        if ((names_.size() + 1) * 2 > slots_.size()) Grow();
        const auto hash = static_cast<uint32_t>(ShortNameHash{}(name.View()));
        names_.push_back(name);
        hashes_.push_back(hash);
        // Stores index + 1 so that 0 can mean an empty slot; after push_back, size() is the new
        // name's index + 1.
        Place(slots_, hash, static_cast<uint32_t>(names_.size()));
    }

private:
    static constexpr int32_t kLongestName = 32;
    static constexpr size_t kMostNames = 16384;
    // Callers only place into a table that is at most half full, so a free slot exists and this
    // probe ends.
    static void Place(std::vector<uint32_t>& slots, uint32_t hash, uint32_t entry) {
        const size_t mask = slots.size() - 1;
        size_t slot = hash & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = entry;
    }
    // Twice the slots (64 at first), every name placed again.
    void Grow() {
        // Rehashes from the saved hashes, not from the strings. Each name keeps its index + 1, and
        // sizes stay powers of two (64, 128, ...), which the & mask probing needs.
        std::vector<uint32_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
        for (uint32_t i = 0; i < names_.size(); ++i) Place(slots, hashes_[i], i + 1);
        slots_ = std::move(slots);
    }
    // The names share their characters with the nodes; shared characters
    // are never changed (a string that is changed gets characters of its
    // own first). slots_: an open-addressed table of index + 1 (0: empty),
    // a power of two in size and at most half full; hashes_: each name's.
    std::vector<plat::String> names_;
    std::vector<uint32_t> hashes_;
    std::vector<uint32_t> slots_;
};

}  // namespace

// ----------------------------------------------------------------- literals

uint32_t mivTypedTokenPrefix(const char16_t* text) noexcept {
    // Reads only up to the first terminator: a text shorter than three units returns 0 without
    // reading past its end.
    if (text[0] == 0 || text[1] == 0 || text[2] == 0) return 0;
    // Prefix matching ignores ASCII case: int, Int and INT all give code 1.
    const char16_t a = AsciiUpper(text[0]);
    const char16_t b = AsciiUpper(text[1]);
    const char16_t c = AsciiUpper(text[2]);
    struct Prefix {
        char16_t name[4];
        uint32_t code;
    };
    // Each three-letter prefix maps to the code that ReadTypedToken switches on, and 0 means no
    // known prefix. The colon in the fourth unit is checked by the caller.
    static constexpr Prefix kPrefixes[] = {
        {u"INT", 1},  {u"DEC", 2},  {u"STR", 3},  {u"CMD", 6},  {u"OPR", 9},  {u"LBC", 32},
        {u"LBO", 34}, {u"MRK", 13}, {u"MEM", 14}, {u"NUL", 15}, {u"EXE", 16},
    };
    for (const Prefix& p : kPrefixes)
        if (p.name[0] == a && p.name[1] == b && p.name[2] == c) return p.code;
    return 0;
}

bool mivParseIntegerLiteral(std::u16string_view text, bool allowHex, uint32_t& value) noexcept {
    // An empty text is not an integer. On every false return, value is left untouched.
    if (text.empty()) return false;
    // Hex needs 0x or 0X and at least one more unit. "0x" alone falls through to the decimal path
    // and fails on the 'x'.
    if (allowHex && text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        uint64_t v = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const int h = plat::HexValue(text[i]);
            if (h < 0) return false;
            v = v * 16 + static_cast<uint64_t>(h);
            // Pinning the accumulator at 2^32 keeps it within 64 bits however many digits follow,
            // and it stays above the limit.
            if (v > 0xFFFFFFFFu) v = 0x100000000u;  // saturates below
        }
        // Hex values saturate, e.g. 0x123456789 yields 0xFFFFFFFF.
        value = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
        return true;
    }
    size_t i = 0;
    bool negative = false;
    // At most one sign. A lone sign with no digits is refused just below.
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size()) return false;
    uint32_t v = 0;
    for (; i < text.size(); ++i) {
        if (!IsAsciiDigit(text[i])) return false;
        v = v * 10u + static_cast<uint32_t>(text[i] - u'0');
    }
    // A minus negates in unsigned arithmetic. "-1" yields 0xFFFFFFFF, which callers cast back to
    // int32 -1.
    value = negative ? 0u - v : v;
    return true;
}

bool mivIsDecimalLiteral(std::u16string_view text) noexcept {
    // Accepts an optional sign, digits, an optional point with at least one fraction digit, and an
    // optional exponent with at least one digit. 1.5, -2e3, +.5 and 12 pass; "1.", ".", "e5" and
    // "1e" fail.
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
    size_t digits = 0;
    while (i < n && IsAsciiDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        size_t fraction = 0;
        while (i < n && IsAsciiDigit(text[i])) ++i, ++fraction;
        if (fraction == 0) return false;
        digits += fraction;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
        size_t exponent = 0;
        while (i < n && IsAsciiDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    // Any unit after the parsed parts makes the text no number, e.g. "1.5x".
    return i == n;
}

namespace {

// The value of a decimal number without exponent whose digits, leading
// zeros left out, number at most 15, and whose fraction has at most 22
// digits: the digits as an integer (below 2^53, so exact) divided by a power
// of ten (exact up to 10^22) is one correctly rounded division, the same
// double that strtod gives. False for any other text.
bool ShortDecimalValue(std::u16string_view text, double& value) noexcept {
    static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    const size_t n = text.size();
    bool negative = false;
    // Only one sign is taken; a second sign fails below as a non-digit.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    uint64_t digits = 0;
    int significant = 0;
    int fraction = 0;
    bool any = false;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i];
        if (c == u'.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (!IsAsciiDigit(c)) return false;
        any = true;
        if (point) ++fraction;
        // Leading zeros are not significant. For 0.000123 there are 3 significant digits and
        // fraction 6, giving 123 / 1e6.
        if (digits != 0 || c != u'0') {
            // Past 15 significant digits the fast path is refused, and the caller uses strtod_l
            // instead.
            if (++significant > 15) return false;
            digits = digits * 10 + static_cast<uint64_t>(c - u'0');
        }
    }
    // Texts with no digit at all ("." or "-") and fractions longer than the power table are
    // refused, as are exponents, which fail above as non-digits.
    if (!any || fraction > 22) return false;
    double result = static_cast<double>(digits);
    // One division of two exactly held values is rounded once.
    if (fraction != 0) result /= kPowers[fraction];
    value = negative ? -result : result;
    return true;
}

}  // namespace

double mivDecimalValue(std::u16string_view text) noexcept {
    double quick;
    // The fast path serves short plain decimals; exponents and long digit strings take the
    // strtod_l path.
    if (ShortDecimalValue(text, quick)) return quick;
    char small[64];
    std::string large;
    char* chars = small;
    // Texts up to 63 units use the stack buffer. Longer ones use a string sized to also hold the
    // terminator.
    if (text.size() >= sizeof small) {
        large.resize(text.size() + 1);
        chars = large.data();
    }
    // Both callers here first check the text with mivIsDecimalLiteral, so it holds only ASCII
    // digits, signs, the point and E. Narrowing each unit to char keeps them.
    for (size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<char>(text[i]);
    chars[text.size()] = 0;
    // Gives the value strtod_l reads under the C locale, where '.' is the point. The end pointer
    // is not asked for.
    return strtod_l(chars, nullptr, CLocale());
}

// ------------------------------------------------------ the compile context

int32_t mivCompileContext::OperatorCode(std::u16string_view name) {
    // Lookup is by exact, case-sensitive text; a name not in the table gives 0.
    const auto& table = OperatorTable();
    auto it = table.find(name);
    return it == table.end() ? 0 : it->second;
}

int32_t mivCompileContext::ValidNameLength(const char16_t* text, int32_t mode,
                                           const char16_t* delimiters) {
    uint32_t length;
    // Without a delimiter set, the length comes from mivTokenLength. With a set, the name runs to
    // the first unit in that set or to the terminator.
    if (delimiters == nullptr) {
        length = mivTokenLength(text);
    } else {
        length = 0;
        for (; text[length] != 0; ++length) {
            bool stop = false;
            for (const char16_t* d = delimiters; *d != 0; ++d)
                if (*d == text[length]) stop = true;
            if (stop) break;
        }
    }
    // On success the measured length is returned. Otherwise it returns 0, with the error span
    // covering the whole measured text from offset 0.
    if (IsValidName(std::u16string_view(text, length), mode)) return static_cast<int32_t>(length);
    errorOffset = 0;
    errorLength = length;
    return 0;
}

mivParseNode* mivCompileContext::MakeNode(int32_t kind, intptr_t value, uint16_t code,
                                          uint32_t length, uint32_t offset, mivParseList* list) {
    // Allocation failures show the Memory Alert prompt (the new-handler);
    // a refused retry throws qelFatalError code 1.
    if (kind < mivParseNode::kPlain || kind > mivParseNode::kComma) kind = mivParseNode::kPlain;
    mivParseNode* node = new mivParseNode(static_cast<mivParseNode::Kind>(kind));
    node->SetLength(length);
    node->offset = offset;
    // Without a list, the node takes the value and type as given and is returned unattached.
    if (list == nullptr) {
        node->SetValue(value);
        node->SetType(code);
        return node;
    }
    list->SetupNode(node, value, code);
    // For codes that own a double or a string, value points at the caller's object, and it is read
    // here before MakeNode returns. So callers may pass the address of a local, as ReadTypedToken
    // and TokenizeText do.
    if (mivParseNode::OwnsDouble(code)) {
        const double* number = reinterpret_cast<const double*>(value);
        // A null pointer gives 0.0 or an empty string.
        node->SetNumber(number != nullptr ? *number : 0.0);
    } else if (mivParseNode::OwnsString(code)) {
        const plat::String* text = reinterpret_cast<const plat::String*>(value);
        node->SetText(text != nullptr ? *text : plat::String());
    }
    list->Append(node);
    // The list's search position follows its newest node.
    list->SetSearchPosition(node);
    return node;
}

void mivCompileContext::AppendInteger(mivParseList* list, uint32_t value, uint32_t offset,
                                      uint32_t length) {
    // Integers in a row are packed into one kIntegerRun node. A new run starts only when the last
    // node is not a run or belongs to an expansion.
    mivParseNode* node = list->LastNode();
    // A run that came from a definition's value (positionFlag 1) is that
    // expansion's: its offsets are already moved.
    if (node == nullptr || node->kind != mivParseNode::kIntegerRun || node->positionFlag != 0) {
        auto run = std::make_unique<mivIntegerRun>();
        node = new mivParseNode(mivParseNode::kIntegerRun);
        // release() runs only after the node's new has succeeded, so a failing allocation still
        // frees the run through the unique_ptr.
        list->SetupNode(node, reinterpret_cast<intptr_t>(run.release()), mivTok::INTEGER);
        list->Append(node);
    }
    // Each entry keeps its own offset and length, and the node's span follows the latest entry.
    // Three integers in a row give one node of three entries, placed at the third.
    node->IntegerRun()->entries.push_back({static_cast<int32_t>(value), offset, length});
    node->offset = offset;
    node->SetLength(length);
    list->SetSearchPosition(node);
}

mivParseNode* mivCompileContext::MakeTextNode(int32_t kind, const plat::String& text, uint16_t code,
                                              uint32_t length, uint32_t offset,
                                              mivParseList* list) {
    // Passes the string's address as the value. MakeNode reads it before returning, so a local
    // string is enough.
    return MakeNode(kind, reinterpret_cast<intptr_t>(&text), code, length, offset, list);
}

namespace {

// Converts the quoted string at text (its extent `quoted` units, quotes
// included) into result. False on a bad escape.
bool ConvertQuoted(const char16_t* text, uint32_t quoted, plat::String& result,
                   std::u16string& scratch) {
    // Most strings hold nothing that the conversion changes (no backslash in
    // a double-quoted string; no line break and no U+00AF in a single-quoted
    // one): they are their characters as they stand.
    const std::u16string_view inner(text + 1, quoted - 2);
    bool plain = true;
    if (text[0] == u'"') {
        for (char16_t c : inner) plain &= c != u'\\' && c != 0;
    } else {
        for (char16_t c : inner) plain &= c != u'\r' && c != u'\n' && c != 0x00AF && c != 0;
    }
    // In the plain case the inner text, quotes stripped, is the result as it stands, e.g. "abc"
    // gives abc.
    if (plain) {
        result = plat::String(inner);
        return true;
    }
    if (text[0] == u'"') {
        // Escapes of one unit each (the most): converted in one pass.
        uint32_t escapes = 0;
        bool simple = true;
        for (size_t k = 0; k < inner.size(); ++k) {
            if (inner[k] != u'\\' && inner[k] != 0) continue;
            // A NUL, a backslash at the end, or a backslash before a unit that mivSimpleEscape
            // does not know (result < 0) sends the string to the general Unescape pass.
            if (inner[k] == 0 || k + 1 == inner.size() || mivSimpleEscape(inner[k + 1]) < 0) {
                simple = false;
                break;
            }
            // Each escape pair produces one output unit, so the extra ++k skips the escaped unit.
            ++escapes;
            ++k;
        }
        if (simple) {
            // The output is the inner length minus one per pair, e.g. a\nb has 4 inner units and 1
            // escape, giving 3.
            const auto count = static_cast<int>(inner.size() - escapes);
            char16_t* out = result.GetBufferSetLength(count);
            // Writes each plain unit as it is. For a backslash it writes the simple escape of the
            // next unit and steps past both.
            for (size_t k = 0; k < inner.size(); ++k) {
                const char16_t c = inner[k];
                *out++ = c == u'\\' ? static_cast<char16_t>(mivSimpleEscape(inner[++k])) : c;
            }
            result.ReleaseBuffer(count);
            return true;
        }
    }
    // The general helpers take zero-terminated text, so the inner part is copied into the caller's
    // scratch string, which is reused across calls.
    scratch.assign(inner);
    if (text[0] == u'"') {
        // Two passes: a call with no output measures the length, negative on a bad escape (the
        // only failure here), then a second call writes into a buffer of that size.
        const int count = qelUtilities::Unescape(nullptr, scratch.c_str(), false);
        if (count < 0) return false;
        char16_t* out = result.GetBufferSetLength(count);
        qelUtilities::Unescape(out, scratch.c_str(), false);
        result.ReleaseBuffer(count);
    } else {
        // Single-quoted strings use the same measure-then-write pattern, and no result of it is
        // treated as a failure.
        const int count = qelUtilities::FoldLineBreaks(nullptr, scratch.c_str(), false);
        char16_t* out = result.GetBufferSetLength(count);
        qelUtilities::FoldLineBreaks(out, scratch.c_str(), false);
        result.ReleaseBuffer(count);
    }
    return true;
}

// A new byte buffer holding the bytes of an even number of hex digits.
qelByteBuffer* MakeBytes(std::u16string_view digits) {
    // Two digits per byte, the high digit first: "7f0a" gives 0x7F, 0x0A. The digits must already
    // have passed IsHexBytes, since HexValue is not checked here.
    const uint32_t count = static_cast<uint32_t>(digits.size() / 2);
    qelByteBuffer* buffer = new qelByteBuffer();
    buffer->SetCapacity(count);
    uint8_t* bytes = buffer->GetBytes();
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(plat::HexValue(digits[2 * i]) * 16 +
                                        plat::HexValue(digits[2 * i + 1]));
    // The length is set only after every byte is written into the reserved capacity.
    buffer->SetLength(count);
    return buffer;
}

// Wraps a node value that must be released unless a node takes it.
struct BufferHolder {
    // Holds the new buffer until Give passes it to MakeNode. If anything throws before that, the
    // destructor calls Release.
    qelByteBuffer* buffer = nullptr;
    ~BufferHolder() {
        if (buffer != nullptr) buffer->Release();
    }
    // Clears the field, so after Give the holder releases nothing.
    intptr_t Give() noexcept {
        const intptr_t v = reinterpret_cast<intptr_t>(buffer);
        buffer = nullptr;
        return v;
    }
};

// MakeNode inline for the tokenizer's most frequent nodes: a node of a code
// that holds no string and no number (so its value is stored as it is), or
// one that holds a given string, appended to the list, which remembers it
// as its position.
inline void AppendNode(mivCompileContext& context, mivParseList* list, mivParseNode::Kind kind,
                       intptr_t value, uint16_t code, uint32_t length, uint32_t offset) {
    // Without a list, the general MakeNode does the work.
    if (list == nullptr) {
        context.MakeNode(kind, value, code, length, offset, nullptr);
        return;
    }
    mivParseNode* node = new mivParseNode(kind);
    node->SetLength(length);
    node->offset = offset;
    list->SetupNode(node, value, code);
    list->Append(node);
    list->SetSearchPosition(node);
}

inline void AppendTextNode(mivCompileContext& context, mivParseList* list, const plat::String& text,
                           uint16_t code, uint32_t length, uint32_t offset) {
    if (list == nullptr) {
        context.MakeTextNode(mivParseNode::kToken, text, code, length, offset, nullptr);
        return;
    }
    mivParseNode* node = new mivParseNode(mivParseNode::kToken);
    node->SetLength(length);
    node->offset = offset;
    // The value 0 goes to SetupNode, and the string is set afterwards with SetFirstText rather
    // than passed through a pointer as MakeNode does.
    list->SetupNode(node, 0, code);
    node->SetFirstText(text);
    list->Append(node);
    list->SetSearchPosition(node);
}

}  // namespace

mivParseNode* mivCompileContext::ReadTypedToken(const char16_t* text, uint32_t offset,
                                                mivParseList* list) {
    const char16_t* token = text + offset;
    // This is the typed token's own extent. A STR token may run further, because its quoted part
    // can hold delimiters; case 3 handles that.
    const uint32_t length = mivTokenLength(token);
    const std::u16string_view whole(token, length);
    // Every failure marks the whole token as the error span, clears errorFlag and returns null;
    // TokenizeText then reports BAD_INSTR.
    auto fail = [&]() -> mivParseNode* {
        SetErrorPosition(offset, length);
        errorFlag = 0;
        return nullptr;
    };
    // A typed token needs the three prefix units and the colon. The body may be empty, as NUL:
    // needs none.
    if (length < 4 || token[3] != u':') return fail();

    // A --- prefix makes a pause token whose text is everything after the colon, unchecked.
    if (token[0] == u'-' && token[1] == u'-' && token[2] == u'-') {
        const plat::String pause(whole.substr(4));
        return MakeTextNode(mivParseNode::kTyped, pause, mivTok::T_PAUSE, length, offset, list);
    }
    const std::u16string_view body = whole.substr(4);
    // The case labels are mivTypedTokenPrefix codes, not token codes.
    switch (mivTypedTokenPrefix(token)) {
        case 1: {  // INT
            uint32_t value = 0;
            if (!mivParseIntegerLiteral(body, true, value)) return fail();
            // Hex and a sign are both accepted. INT:-1 and INT:0xFFFFFFFF both store -1 after the
            // cast.
            return MakeNode(mivParseNode::kTyped, static_cast<int32_t>(value), mivTok::T_INT,
                            length, offset, list);
        }
        case 2: {  // DEC
            if (!mivIsDecimalLiteral(body)) return fail();
            const double value = mivDecimalValue(body);
            return MakeNode(mivParseNode::kTyped, reinterpret_cast<intptr_t>(&value),
                            mivTok::T_DEC, length, offset, list);
        }
        case 3: {  // STR: the quoted string may hold delimiters.
            // Rescans from the quote after the colon with the delimiter set. The node's length is
            // the quoted extent plus the 4 prefix units.
            const int quoted = qelUtilities::ScanQuoted(token + 4, kMivTokenDelimiters);
            // A result below 2 means no closed quoted string was found.
            if (quoted < 2) return fail();
            plat::String value;
            if (!ConvertQuoted(token + 4, static_cast<uint32_t>(quoted), value, scratch_))
                return fail();
            return MakeTextNode(mivParseNode::kTyped, value, mivTok::T_STR,
                                static_cast<uint32_t>(quoted) + 4, offset, list);
        }
        case 6:
        case 9:
        case 32:
        case 34: {  // CMD, OPR, LBC, LBO
            // Mode 1 rules: in these names a leading colon is refused.
            if (!IsValidName(body, 1)) return fail();
            // The prefix is looked up again to pick the token code for the four name kinds that
            // share this case.
            const uint32_t prefix = mivTypedTokenPrefix(token);
            const uint16_t code = prefix == 6    ? mivTok::T_CMD
                                  : prefix == 9  ? mivTok::T_OPR
                                  : prefix == 32 ? mivTok::T_LBC
                                                 : mivTok::T_LBO;
            const plat::String name(body);
            return MakeTextNode(mivParseNode::kTyped, name, code, length, offset, list);
        }
        case 13: {  // MRK
            // The body must be exactly one digit 0..7, like the !0..!7 mark tokens; MRK:8 and
            // MRK:10 fail.
            if (body.size() != 1 || body[0] < u'0' || body[0] > u'7') return fail();
            return MakeNode(mivParseNode::kTyped, body[0] - u'0', mivTok::T_MRK, length, offset,
                            list);
        }
        case 14: {  // MEM
            // MEM:0h followed by hex gives a byte buffer. Any other MEM body must be a decimal
            // integer without hex, e.g. MEM:12.
            if (body.size() >= 2 && body[0] == u'0' && body[1] == u'h') {
                if (!IsHexBytes(body.substr(2))) return fail();
                BufferHolder bytes{MakeBytes(body.substr(2))};
                return MakeNode(mivParseNode::kTyped, bytes.Give(), mivTok::T_MEMBYTES, length,
                                offset, list);
            }
            uint32_t value = 0;
            // Values with the top bit set are refused: MEM:-1 (0xFFFFFFFF) and MEM:2147483648 both
            // fail.
            if (!mivParseIntegerLiteral(body, false, value) || static_cast<int32_t>(value) < 0)
                return fail();
            return MakeNode(mivParseNode::kTyped, static_cast<intptr_t>(value), mivTok::T_MEM,
                            length, offset, list);
        }
        case 15:  // NUL: nothing after the colon is looked at.
            return MakeNode(mivParseNode::kTyped, 0, mivTok::T_NUL, length, offset, list);
        case 16: {  // EXE
            uint32_t value = 0;
            // EXE takes a decimal integer, with an optional sign but no hex.
            if (!mivParseIntegerLiteral(body, false, value)) return fail();
            return MakeNode(mivParseNode::kTyped, static_cast<int32_t>(value), mivTok::T_EXE,
                            length, offset, list);
        }
        default:
            return fail();
    }
}

mivParseNode* mivCompileContext::ReadLabel(const char16_t* text, uint32_t offset, uint32_t length,
                                           mivParseList* list) {
    // The caller measured the length. Unit 0 is the backquote, and the units after it decide the
    // label kind.
    const char16_t* token = text + offset;
    const std::u16string_view whole(token, length);
    auto make = [&](uint16_t code, intptr_t value) {
        return MakeNode(mivParseNode::kToken, value, code, length, offset, list);
    };
    // Two-unit labels name one symbol or bracket. Symbols take values 1..12, where 7, 9, 11 and 12
    // are the two-unit symbols below, and brackets take 50..55.
    if (length == 2) {
        switch (token[1]) {
            case u'*': return make(mivTok::SYMBOL_LABEL, 1);
            case u'/': return make(mivTok::SYMBOL_LABEL, 2);
            case u'+': return make(mivTok::SYMBOL_LABEL, 3);
            case u'-': return make(mivTok::SYMBOL_LABEL, 4);
            case u'^': return make(mivTok::SYMBOL_LABEL, 5);
            case u'=': return make(mivTok::SYMBOL_LABEL, 6);
            case u'<': return make(mivTok::SYMBOL_LABEL, 8);
            case u'>': return make(mivTok::SYMBOL_LABEL, 10);
            case u')': return make(mivTok::BRACKET_LABEL, 50);
            case u'(': return make(mivTok::BRACKET_LABEL, 51);
            case u'[': return make(mivTok::BRACKET_LABEL, 52);
            case u']': return make(mivTok::BRACKET_LABEL, 53);
            case u'{': return make(mivTok::BRACKET_LABEL, 54);
            case u'}': return make(mivTok::BRACKET_LABEL, 55);
            default: break;
        }
    }
    // `:= and `:- are bracket labels with values 1 and 2, apart from the bracket values 50..55.
    if (length == 3 && token[1] == u':' && (token[2] == u'=' || token[2] == u'-'))
        return make(mivTok::BRACKET_LABEL, token[2] == u'=' ? 1 : 2);
    if (length > 2) {
        const std::u16string_view two = whole.substr(1, 2);
        // Units 1 and 2 after the backquote decide these four symbol labels.
        if (two == u"!="sv) return make(mivTok::SYMBOL_LABEL, 7);
        if (two == u"<="sv) return make(mivTok::SYMBOL_LABEL, 9);
        if (two == u">="sv) return make(mivTok::SYMBOL_LABEL, 11);
        if (two == u"++"sv) return make(mivTok::SYMBOL_LABEL, 12);
    }
    // `& followed by a mode-1 name is an operator label. If that name fails, the label goes on to
    // the command-label test below with & kept in the name.
    if (length > 2 && token[1] == u'&') {
        const std::u16string_view name = whole.substr(2);
        if (IsValidName(name, 1)) {
            plat::String value(name);
            // Lowercasing, when the flag asks for it, comes after validation.
            if ((flags & kLowerCaseNames) != 0) value.MakeLower();
            return MakeTextNode(mivParseNode::kToken, value, mivTok::OPR_LABEL, length, offset,
                                list);
        }
    }
    if (length > 1) {
        const std::u16string_view name = whole.substr(1);
        if (IsValidName(name, 2)) {
            plat::String value(name);
            if ((flags & kLowerCaseNames) != 0) value.MakeLower();
            // After any lowercasing, `true and `false become the integers -1 and 0 instead of
            // labels.
            if (value == u"true"sv) return make(mivTok::INTEGER, -1);
            if (value == u"false"sv) return make(mivTok::INTEGER, 0);
            return MakeTextNode(mivParseNode::kToken, value, mivTok::CMD_LABEL, length, offset,
                                list);
        }
    }
    // Null makes TokenizeText report BAD_LABEL over the measured span.
    return nullptr;
}

mivResult mivCompileContext::CompileText(mivParseList* list, const char16_t* text,
                                         mivDefinitions& defs) {
    ClearErrorPosition();
    // A reference depth of 0 means this text is not inside a definition's expansion, so the budget
    // starts fresh for each top-level text and nested expansions share what is left.
    if (defs.GetReferenceDepth() == 0) expansionBudget_ = kMaxExpansion;
    // Plain MIV text in compact form, for a list that takes it.
    if (compactText && list != nullptr && list->compactAllowed && list->First() == nullptr) {
        list->compact = mivCompactMiv::Build(*this, text);
        if (list->compact) return mivRC::SUCCESS;
    }
    return TokenizeText(list, text, defs);
}

// The hook runs after each statement and at every 64th opener; in this form it never stops the
// tokenizer.
mivResult mivCompileContext::StatementTokenized(mivParseList* /*list*/) { return mivRC::SUCCESS; }

// Stops further read reports by moving the threshold to the largest offset.
void mivCompileContext::TextRead(mivParseList* /*list*/, uint32_t /*offset*/) { readReportAt_ = UINT32_MAX; }

mivResult mivCompileContext::TokenizeText(mivParseList* list, const char16_t* text,
                                          mivDefinitions& defs) {
    ClearErrorPosition();
    // A null text is taken as an empty text.
    if (text == nullptr) return mivRC::SUCCESS;
    // A node of these kinds for a token of `length` units at index i.
    auto fail = [&](mivResult code, uint32_t offset, uint32_t length) {
        SetErrorPosition(offset, length);
        errorFlag = 0;
        return code;
    };
    // The table lives for this call only. Names are shared within one text, and a definition's
    // value, tokenized by its own call, gets its own table.
    NameTable names;
    uint32_t i = 0;
    // Counts openers of all three bracket kinds, for the every-64th check below.
    uint32_t openers = 0;
    for (;;) {
        // A report is made only for the registered text and statement list, once i reaches
        // readReportAt_. The TextRead shown here then sets that threshold to UINT32_MAX.
        if (i >= readReportAt_) [[unlikely]] {
            if (text == readText_ && list == statementList_ && list != nullptr) TextRead(list, i);
        }
        // The tab is the only separator this loop skips; every case below starts a token.
        const char16_t c = text[i];
        // The unit after the one at hand, read only where a case looks at it
        // (c is not the end there).
        const auto next = [&]() noexcept { return text[i + 1]; };
        // After a token the separators that follow it go at once, without
        // another dispatch; only where the loop's top would not report the
        // read text at the first of them (so that a report is made at the
        // same offset as when each run was taken from the top).
        const auto skipSeparators = [&]() noexcept {
            // The i < readReportAt_ test keeps report offsets the same: when a report is due, the
            // tabs are left for the loop's top, which checks the threshold first.
            if (text[i] == u'\t' && i < readReportAt_) {
                do ++i;
                while (text[i] == u'\t');
            }
        };
        switch (c) {
            case 0:
                // The terminator ends the text with success. Brackets are not matched here;
                // openers and closers only become nodes.
                return mivRC::SUCCESS;
            case u'\t':
                // Separators come in runs (indentation, blank lines).
                do ++i;
                while (text[i] == u'\t');
                continue;
            case u'*':
            case u'/':
            case u'^':
            case u'=':
            case u'-':
            case u'+':
            case u'<':
            case u'>': {
                uint32_t length = 1;
                // mivSymbolAt gives the symbol's code and length. A result of 0 means the unit
                // starts something else, such as -5 or +x, which the generic token handles.
                intptr_t symbol = mivSymbolAt(text + i, length);
                if (symbol != 0) {
                    AppendNode(*this, list, mivParseNode::kToken, symbol, mivTok::SYMBOL, length, i);
                    i += length;
                    skipSeparators();
                    continue;
                }
                break;  // generic token
            }
            case u'!': {
                // != needs a delimiter right after it. A lone ! is mark 0, !0..!7 is that mark,
                // and anything else such as !x is a generic token.
                if (next() == u'=' && mivIsTokenDelimiter(text[i + 2])) {
                    AppendNode(*this, list, mivParseNode::kToken, 7, mivTok::SYMBOL, 2, i);
                    i += 2;
                    continue;
                }
                if (mivIsTokenDelimiter(next())) {
                    AppendNode(*this, list, mivParseNode::kToken, 0, mivTok::MARK, 1, i);
                    i += 1;
                    continue;
                }
                if (next() >= u'0' && next() <= u'7' && mivIsTokenDelimiter(text[i + 2])) {
                    AppendNode(*this, list, mivParseNode::kToken, next() - u'0', mivTok::MARK, 2, i);
                    i += 2;
                    continue;
                }
                break;  // generic token
            }
            case u'?':
                if (mivIsTokenDelimiter(next())) {
                    // A lone ? is a NUL token with value 1, while a typed NUL: token carries 0.
                    AppendNode(*this, list, mivParseNode::kToken, 1, mivTok::NUL, 1, i);
                    i += 1;
                    continue;
                }
                break;  // generic token
            case u':': {
                const uint32_t length = mivTokenLength(text + i);
                // := and :- as whole tokens are assignments 1 and 2.
                if (length == 2 && (next() == u'=' || next() == u'-')) {
                    AppendNode(*this, list, mivParseNode::kToken, next() == u'=' ? 1 : 2, mivTok::ASSIGN, 2,
                               i);
                    i += 2;
                    continue;
                }
                // A token ending in a colon, such as :name:, is a definition reference expanded in
                // place. A lone : also ends in its own colon, and ReadReference refuses it as too
                // short.
                if (text[i + length - 1] == u':') {
                    const mivResult result = ReadReference(list, text, i, length, defs);
                    if (result != mivRC::SUCCESS) return result;
                    i += length;
                    continue;
                }
                return fail(mivRC::BAD_PPNAME, i, length);
            }
            case u'"':
            case u'\'': {
                if (c == u'"') {
                    // The commonest string: no backslash before its closing
                    // quote, a delimiter after it. Its characters stand as
                    // they are, in one pass (the scan and the conversion
                    // below find the same).
                    const char16_t* close = text + i + 1;
                    // Stops at the closing quote, a backslash or the terminator.
                    for (char16_t u; (u = *close) != u'"' && u != u'\\' && u != 0;) ++close;
                    // Only a closing quote followed by a delimiter takes this path. A backslash, a
                    // missing close, or text glued after the quote goes on to ScanQuoted.
                    if (*close == u'"' && mivIsTokenDelimiter(close[1])) {
                        const auto quoted = static_cast<uint32_t>(close + 1 - (text + i));
                        const plat::String value(std::u16string_view(text + i + 1, quoted - 2));
                        AppendTextNode(*this, list, value, mivTok::STRING, quoted, i);
                        // The same fold call follows every string, integer and decimal literal
                        // appended while this list is literalRunList_.
                        if (list == literalRunList_ && list != nullptr) list->FoldLiteralRun();
                        i += quoted;
                        continue;
                    }
                }
                // The general scan lets the string contain delimiters; quoted is its extent, both
                // quotes included.
                const int quoted = qelUtilities::ScanQuoted(text + i, kMivTokenDelimiters);
                plat::String value;
                if (quoted < 2 ||
                    !ConvertQuoted(text + i, static_cast<uint32_t>(quoted), value, scratch_)) {
                    // For the error span, the token is measured from its quote to the next
                    // delimiter.
                    uint32_t length = 1;
                    while (!mivIsTokenDelimiter(text[i + length])) ++length;
                    return fail(mivRC::BAD_STRING, i, length);
                }
                AppendTextNode(*this, list, value, mivTok::STRING, static_cast<uint32_t>(quoted), i);
                if (list == literalRunList_ && list != nullptr) list->FoldLiteralRun();
                i += static_cast<uint32_t>(quoted);
                continue;
            }
            case u'&': {
                // & takes three forms: &0h followed by hex bytes, &number as a memory value, and
                // &name as an operator name.
                const uint32_t length = mivTokenLength(text + i);
                const std::u16string_view body(text + i + 1, length - 1);
                if (body.size() >= 2 && body[0] == u'0' && body[1] == u'h') {
                    if (!IsHexBytes(body.substr(2))) return fail(mivRC::BAD_MEM_VAL, i, length);
                    BufferHolder bytes{MakeBytes(body.substr(2))};
                    MakeNode(mivParseNode::kToken, bytes.Give(), mivTok::MEMBYTES, length, i,
                             list);
                    i += length;
                    continue;
                }
                uint32_t value = 0;
                // Decimal only, with a sign allowed. A value with the top bit set, such as &-1, is
                // refused.
                if (mivParseIntegerLiteral(body, false, value)) {
                    if (static_cast<int32_t>(value) < 0) return fail(mivRC::BAD_MEM_VAL, i, length);
                    AppendNode(*this, list, mivParseNode::kToken, static_cast<intptr_t>(value), mivTok::MEM,
                             length, i);
                    i += length;
                    continue;
                }
                // Mode 1 rules, so an operator name may not start with a colon.
                if (!IsValidName(body, 1)) return fail(mivRC::BAD_OPR, i, length);
                plat::String name(body);
                if ((flags & kLowerCaseNames) != 0) name.MakeLower();
                // Unlike the generic NAME path, operator names are not shared through the name
                // table.
                MakeTextNode(mivParseNode::kToken, name, mivTok::OPR_NAME, length, i, list);
                i += length;
                continue;
            }
            case u'`': {
                uint32_t length;
                // `) `] `} followed by a delimiter are taken as two units here; every other
                // backquote token gets mivTokenLength's length.
                if ((next() == u')' || next() == u']' || next() == u'}') &&
                    mivIsTokenDelimiter(text[i + 2]))
                    length = 2;
                else
                    length = mivTokenLength(text + i);
                if (ReadLabel(text, i, length, list) == nullptr)
                    return fail(mivRC::BAD_LABEL, i, length);
                i += length;
                continue;
            }
            case u'(':
            case u'[':
            case u'{':
                // An opener needs no delimiter after it. Its value is OPEN, and its code is the
                // bracket shape.
                if (c == u'(')
                    AppendNode(*this, list, mivParseNode::kOpenParen, mivTok::OPEN, mivTok::PAREN, 1, i);
                else
                    AppendNode(*this, list, mivParseNode::kOpenBracket, mivTok::OPEN,
                               c == u'[' ? mivTok::SQUARE : mivTok::BRACE, 1, i);
                ++i;
                // Also told of every 64th opener: a nesting too deep to
                // translate is known before its statement ends.
                if ((++openers & 63) == 0 && list == statementList_ && list != nullptr) {
                    if (const mivResult result = StatementTokenized(list); result != mivRC::SUCCESS) return result;
                }
                continue;
            case u')':
            case u']':
            case u'}': {
                // A closer must be followed by a delimiter; )x gives the error for its bracket
                // kind over one unit.
                if (!mivIsTokenDelimiter(next())) {
                    return fail(c == u')'   ? mivRC::BAD_END_OPR_BRAK
                                : c == u']' ? mivRC::BAD_END_SEQ_BRAK
                                            : mivRC::BAD_END_PROC_BRAK,
                                i, 1);
                }
                if (c == u')')
                    AppendNode(*this, list, mivParseNode::kCloseParen, mivTok::CLOSE, mivTok::PAREN, 1, i);
                else
                    AppendNode(*this, list, mivParseNode::kCloseBracket, mivTok::CLOSE,
                             c == u']' ? mivTok::SQUARE : mivTok::BRACE, 1, i);
                ++i;
                skipSeparators();
                continue;
            }
            case u';':
                // A semicolon ends a statement. After its node is appended, the statement list's
                // hook may stop tokenizing with its result.
                AppendNode(*this, list, mivParseNode::kStatement, 0, mivTok::SEMICOLON, 1, i);
                ++i;
                if (list == statementList_ && list != nullptr) {
                    if (const mivResult result = StatementTokenized(list); result != mivRC::SUCCESS) return result;
                }
                continue;
            case u',':
                AppendNode(*this, list, mivParseNode::kComma, 0, mivTok::COMMA, 1, i);
                ++i;
                skipSeparators();
                continue;
            default:
                break;
        }

        // The generic token. Numbers begin with a digit, a sign or a point:
        // other tokens skip the number tests, and are measured and hashed
        // (for the name table) in one pass; a run of digits is an integer
        // at once.
        const char16_t first = c;
        // A leading digit, sign or point selects the numeric path. Every other token is measured
        // and hashed in one pass.
        const bool numeric = IsAsciiDigit(first) || first == u'-' || first == u'+' || first == u'.';
        uint32_t integer = 0;
        uint32_t hash = 0;
        // For numeric tokens, a nonzero length from mivDigitToken means a run of digits with its
        // integer ready. A 0 sends the token to be measured again and to the full literal tests.
        uint32_t length = numeric ? mivDigitToken(text + i, integer) : mivTokenLengthAndHash(text + i, hash);
        const bool digits = numeric && length != 0;
        // Numeric tokens get no hash here, so a name lookup for them below hashes anew.
        if (numeric && !digits) length = mivTokenLength(text + i);
        const std::u16string_view token(text + i, length);
        // Plain digits are taken at once. Signed or 0x hex integers come from
        // mivParseIntegerLiteral, and a text such as 1.5 falls through to the decimal test.
        if (digits || (numeric && mivParseIntegerLiteral(token, true, integer))) {
            // With integerRuns_ set, integers in a row go into one run node.
            if (integerRuns_ && list != nullptr)
                AppendInteger(list, integer, i, length);
            else
                AppendNode(*this, list, mivParseNode::kToken, static_cast<int32_t>(integer), mivTok::INTEGER,
                         length, i);
            if (list == literalRunList_ && list != nullptr) list->FoldLiteralRun();
            i += length;
            skipSeparators();
            continue;
        }
        if (numeric && mivIsDecimalLiteral(token)) {
            const double value = mivDecimalValue(token);
            // Decimals always go through MakeNode, which reads the local double through its
            // address before returning.
            MakeNode(mivParseNode::kToken, reinterpret_cast<intptr_t>(&value), mivTok::NUMBER,
                     length, i, list);
            if (list == literalRunList_ && list != nullptr) list->FoldLiteralRun();
            i += length;
            continue;
        }
        // Typed tokens such as INT:5 or DEC:1.5 advance i by ReadTypedToken's own length, which is
        // longer for a STR string that holds delimiters.
        if (length >= 4 && token[3] == u':' && !plat::IsLower(token[0])) {
            mivParseNode* node = ReadTypedToken(text, i, list);
            // ReadTypedToken has already set the error span; BAD_INSTR is the code reported.
            if (node == nullptr) return mivRC::BAD_INSTR;
            i += node->Length();
            continue;
        }
        // Scripts use few names many times: the nodes of one name share one
        // string, and a name met before is known to be valid.
        const bool shareable = (flags & kLowerCaseNames) == 0 && token != u"true"sv && token != u"false"sv;
        if (shareable) {
            // A hit skips validation, because only names that passed IsValidName are ever added.
            if (const plat::String* shared = numeric ? names.Find(token) : names.Find(token, hash)) {
                AppendTextNode(*this, list, *shared, mivTok::NAME, length, i);
                i += length;
                skipSeparators();
                continue;
            }
        }
        if (!IsValidName(token, 2)) return fail(mivRC::BAD_CMD, i, length);
        plat::String name(token);
        // Added before any lowercasing, which happens only when sharing is off.
        if (shareable) names.Add(name);
        if ((flags & kLowerCaseNames) != 0) name.MakeLower();
        // Without lowercasing only the exact true and false match; with it, TRUE or False also
        // match.
        if (name == u"true"sv) {
            AppendNode(*this, list, mivParseNode::kToken, -1, mivTok::INTEGER, length, i);
        } else if (name == u"false"sv) {
            AppendNode(*this, list, mivParseNode::kToken, 0, mivTok::INTEGER, length, i);
        } else {
            AppendTextNode(*this, list, name, mivTok::NAME, length, i);
        }
        i += length;
        skipSeparators();
    }
}

mivResult mivCompileContext::ReadReference(mivParseList* list, const char16_t* text,
                                           uint32_t offset, uint32_t length,
                                           mivDefinitions& defs) {
    auto fail = [&](mivResult code) {
        SetErrorPosition(offset, length);
        errorFlag = 0;
        return code;
    };
    // The name sits between two colons, so : and :: cannot name a definition.
    if (length < 3) return fail(mivRC::UNDEF_PPNAME);
    // Looks up the name without its colons: for :abc: that is abc, length 3.
    const int32_t index = defs.Find(text + offset + 1, static_cast<int32_t>(length - 2));
    if (index < 0) return fail(mivRC::UNDEF_PPNAME);
    // A definition that refers to itself would expand without end; one that
    // refers to others several times could grow without bound.
    mivDefinitionReference reference(defs, index);
    if (!reference.Entered()) return fail(mivDefinitions::kRecursiveReference);
    const plat::String value = defs.ValueText(index);
    const uint32_t valueOffset = defs.ValueOffset(index);
    const uint64_t size = static_cast<uint64_t>(value.GetLength()) + 1;
    // Each expansion spends its value's length plus one from the budget. With 100 left, a 99-unit
    // value spends all 100, and the next reference fails with the recursion code.
    if (size > expansionBudget_) return fail(mivDefinitions::kRecursiveReference);
    expansionBudget_ -= size;

    // The value is tokenized into a separate list, so its nodes can be moved before they join
    // list.
    mivParseList expansion;
    expansion.context = list != nullptr ? list->context : nullptr;
    // Nested references inside the value re-enter ReadReference with the same defs and the same
    // budget.
    const mivResult result = TokenizeText(&expansion, value.c_str(), defs);
    if (result != mivRC::SUCCESS) {
        // errorFlag 0 means the error offset is still relative to this value. It is moved by
        // valueOffset once and flagged, so outer levels leave it alone.
        if (errorFlag == 0) {
            errorOffset += valueOffset;
            errorFlag = 1;
        }
        return result;
    }
    for (qelNode* node = expansion.First(); node != nullptr; node = node->Next()) {
        mivParseNode* parseNode = static_cast<mivParseNode*>(node);
        // Flagged nodes came from a deeper expansion and are already moved. The others are moved
        // into the definitions' coordinates, every integer-run entry included.
        if (parseNode->positionFlag == 0) {
            parseNode->offset += valueOffset;
            parseNode->positionFlag = 1;
            if (mivIntegerRun* run = parseNode->IntegerRun())
                for (mivIntegerRun::Entry& entry : run->entries) entry.offset += valueOffset;
        }
    }
    // With no target list, the expansion only checks the value, and its nodes stay in the local
    // list.
    if (list == nullptr) return mivRC::SUCCESS;
    // Spliced after the current last node, or taken whole into an empty list. The search position
    // then goes to the new last node.
    if (qelNode* last = list->Last())
        last->SpliceAfter(expansion);
    else
        list->TakeNodes(expansion);
    if (qelNode* last = list->Last()) list->SetSearchPosition(last);
    return mivRC::SUCCESS;
}

// Public entry to the same name rules the tokenizer applies.
bool mivIsValidTokenName(std::u16string_view name, int32_t mode) { return IsValidName(name, mode); }

// Uses a scratch string of its own. quoted must be at least 2 and count both quotes.
bool mivConvertQuotedToken(const char16_t* text, uint32_t quoted, plat::String& result) {
    std::u16string scratch;
    return ConvertQuoted(text, quoted, result, scratch);
}
