// The keyword-argument parser. One parse runs in these steps: compile the
// syntax into groups of alternatives of items; remove comments (flag bit 1);
// normalise the argument text (a leading blank, white space as blanks,
// value separators as U+0012, escaped and literal characters in an encoded
// form that no later step treats specially); find the keywords (a blank
// before each recognised one becomes U+007F and then a cut); split each
// piece into values; resolve every group to at most one entry; and copy the
// entries into one result block.
#include "foundation/ArgParser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {

using Text = std::u16string;
using View = std::u16string_view;

// Markers of the normalised text.
constexpr char16_t kEscapeMark = 0x11;     // a backslash escape (dropped in values)
// Normalise writes this in place of each value separator of the raw text and drops the blanks
// after it; SplitValues cuts values at it, and LocateKeywords lets a keyword without items stand
// right before it.
constexpr char16_t kSeparatorMark = 0x12;  // the value separator
// LocateKeywords writes this over the blank before each counted keyword hit, then turns every one
// into a zero unit, so each piece of the text ends at the next keyword.
constexpr char16_t kCutMark = 0x7F;        // the blank before a recognised keyword
// With kLiterals, «...» encloses literal text; a guillemet followed by a macron is an ordinary
// character, and the macron is dropped.
constexpr char16_t kGuillemetOpen = 0xAB;
constexpr char16_t kGuillemetClose = 0xBB;
constexpr char16_t kMacron = 0xAF;

// AddError appends one of these prefixes, then its detail and a newline, to the error report that
// Parse splits into errorList.
const char16_t* const kErrSyntax = u"*** Syntax error at: ";
const char16_t* const kErrMandatory = u"*** Keyword must be entered: ";
const char16_t* const kErrRequired = u"*** Required argument: ";
const char16_t* const kErrInsufficient = u"*** Insufficient arguments for keyword: ";
const char16_t* const kErrTooMany = u"*** Too many arguments for keyword: ";
const char16_t* const kErrBadSyntax = u"*** Invalid syntax string at: ";
const char16_t* const kErrTooDeep = u"*** Sub-syntaxes nested too deeply at: ";

bool IsSpace(char16_t c) noexcept { return plat::IsSpace(c); }

// The encoded form of a character taken literally.
char16_t Encode(char16_t c) noexcept {
    // Each special character maps to a unit that Decode maps back. None of the encoded units is a
    // quote, bracket, brace or backslash, so StartsRun and the later steps pass over them.
    switch (c) {
        case u'"': return 0x15;
        case u'\'': return 0x14;
        case u'(': return 0x9D;
        case u')': return 0x16;
        case u'[': return 0x8F;
        case u'\\': return 0x13;
        case u']': return 0x90;
        case u'{': return 0x81;
        case u'}': return 0x8D;
        default: return c;
    }
}

// The character of an encoded form; 0 for the escape marker (dropped).
char16_t Decode(char16_t c) noexcept {
    // The escape marker decodes to 0, which SplitValues skips. With ',' as the value separator,
    // "a\,b" normalises to a marker, a plain ',' and "b", because the escaped comma never reaches
    // the separator test, so SplitValues yields the single value "a,b".
    switch (c) {
        case kEscapeMark: return 0;
        case 0x15: return u'"';
        case 0x14: return u'\'';
        case 0x9D: return u'(';
        case 0x16: return u')';
        case 0x8F: return u'[';
        case 0x13: return u'\\';
        case 0x90: return u']';
        case 0x81: return u'{';
        case 0x8D: return u'}';
        default: return c;
    }
}

// These characters may open a quoted or bracketed run. qelBracketScanner::Length then gives the
// run's length, and a length of 0 or less means the run is treated character by character.
bool StartsRun(char16_t c) noexcept {
    return c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'{';
}

// ---------------------------------------------------------------------------
// Compiled syntax

struct Item {
    // Only '#', '$' and '?' items take a value slot. A kind-0 item is copied into the entry by
    // BuildEntry and is left out of the usage text.
    char16_t kind = 0;  // '#', '$', '?', or 0 for an item copied as it is
    Text text;          // '#': the name; '$': the default; 0: the whole item
    Text description;
    // This is set only when "``" splits the '$' token and text follows it.
    bool hasDescription = false;
};

// An empty keyword after the first alternative is a positional alternative. The keyword "/" marks
// the head of a mandatory group.
struct Alternative {
    Text keyword;
    std::vector<Item> items;
};

enum class GroupKind { Mandatory, Optional, Default };

// The first alternative decides the kind. "{//-a/-b}" gives "/", "-a", "-b" and is Mandatory.
// "{/-a}" starts with an empty keyword and is Optional. "{-x(#n)/-y}" is Default, with "-x" taken
// when nothing else is given.
struct Group {
    std::vector<Alternative> alternatives;
    GroupKind Kind() const {
        const Text& first = alternatives.front().keyword;
        if (first == u"/") return GroupKind::Mandatory;
        if (first.empty()) return GroupKind::Optional;
        return GroupKind::Default;
    }
};

// Runs of separators are skipped, so no token is ever empty and token[0] always exists. With ","
// as the separator, "#name,$5``count" gives a '#' item named "name" and a '$' item with default
// "5" and description "count".
void SplitItems(View text, View separators, std::vector<Item>& items) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && separators.find(text[i]) != View::npos) ++i;
        if (i >= n) break;
        size_t j = i;
        while (j < n && separators.find(text[j]) == View::npos) ++j;
        const View token = text.substr(i, j - i);
        Item item;
        if (token[0] == u'#') {
            item.kind = u'#';
            item.text = Text(token.substr(1));
        } else if (token[0] == u'$') {
            item.kind = u'$';
            const View rest = token.substr(1);
            const size_t quotes = rest.find(u"``");
            // A default needs text after "``" to get a description. "$5``" keeps "5``" whole as
            // its default.
            if (quotes != View::npos && quotes + 2 < rest.size()) {
                item.text = Text(rest.substr(0, quotes));
                item.description = Text(rest.substr(quotes + 2));
                item.hasDescription = true;
            } else {
                item.text = Text(rest);
            }
        } else if (token == u"?") {
            item.kind = u'?';
        } else {
            item.text = Text(token);
        }
        items.push_back(std::move(item));
        i = j;
    }
}

// Compiles the syntax into groups. Returns the offset of the first fault,
// or npos when the syntax is well formed; the groups before a fault are
// kept.
size_t CompileSyntax(View s, View itemSeparators, std::vector<Group>& groups) {
    // Each turn of the loop reads one "{...}" group. Only white space may stand between groups.
    size_t i = 0;
    const size_t n = s.size();
    for (;;) {
        while (i < n && IsSpace(s[i])) ++i;
        if (i >= n) return View::npos;
        // Any character other than white space or '{' at group level is a fault at its own offset.
        if (s[i] != u'{') return i;
        const size_t groupStart = i;
        ++i;
        Group group;
        // "{//" opens a mandatory group. Its "/" head alternative is followed by the alternatives
        // after the second '/'.
        if (n - i >= 2 && s[i] == u'/' && s[i + 1] == u'/') {
            group.alternatives.push_back(Alternative{u"/", {}});
            i += 2;
        }
        for (bool ended = false; !ended;) {
            // A keyword runs up to '(' (its items), '/' (the next alternative) or '}' (the group's
            // end).
            const size_t k = s.find_first_of(u"(/}", i);
            if (k == View::npos) return groupStart;  // the group is never closed
            Alternative alternative;
            // A keyword longer than kMaxKeywordLength is a fault at its first character.
            if (k - i > static_cast<size_t>(qelArgParser::kMaxKeywordLength)) return i;
            alternative.keyword = Text(s.substr(i, k - i));
            if (s[k] == u'(') {
                size_t close = k + 1;
                // Parentheses are counted, so an item list may contain nested "(...)". The loop
                // stops on the ')' that brings the depth back to zero.
                for (int depth = 1; close < n; ++close) {
                    if (s[close] == u'(') {
                        ++depth;
                    } else if (s[close] == u')' && --depth == 0) {
                        break;
                    }
                }
                if (close >= n) return k;  // parentheses do not balance
                SplitItems(s.substr(k + 1, close - k - 1), itemSeparators, alternative.items);
                i = close + 1;
                // After an item list's ')' only '/' or '}' may follow.
                if (i >= n) return groupStart;
                if (s[i] == u'}') {
                    ended = true;
                } else if (s[i] != u'/') {
                    return i;  // neither another alternative nor the group's end
                }
                // This steps past the '/' or '}' after the item list.
                ++i;
            } else {
                ended = s[k] == u'}';
                i = k + 1;
            }
            group.alternatives.push_back(std::move(alternative));
        }
        // A group is stored only once it is closed, so a fault leaves the groups before it in
        // place.
        groups.push_back(std::move(group));
    }
}

// ---------------------------------------------------------------------------
// Usage texts

Text AlternativeUsage(const Alternative& alternative, View separator) {
    // Given the separator "\", alternative "-n" with items "#count,$5``size" gives "-n count,
    // [{5}\size]". A '#' item with no name shows as "arg", and '?' shows as "...".
    Text usage = alternative.keyword;
    bool first = true;
    for (const Item& item : alternative.items) {
        if (item.kind == 0) continue;
        if (first) {
            if (!alternative.keyword.empty()) usage += u' ';
            first = false;
        } else {
            usage += u", ";
        }
        switch (item.kind) {
            case u'#':
                usage += item.text.empty() ? Text(u"arg") : item.text;
                break;
            case u'$':
                if (item.hasDescription) usage += u'[';
                if (!item.text.empty()) {
                    usage += u'{';
                    usage += item.text;
                    usage += u'}';
                    if (item.hasDescription) usage += separator;
                }
                if (item.hasDescription) {
                    usage += item.description;
                    usage += u']';
                }
                break;
            default:
                usage += u"...";
                break;
        }
    }
    return usage;
}

// Given the separator "\", "{//-a/-b}" gives "<-a\-b>" and the default group "{-x/-y}" gives
// "[{-x}\-y]". The separator goes before each alternative after the first one shown.
Text GroupUsage(const Group& group, View separator) {
    const GroupKind kind = group.Kind();
    Text usage;
    if (kind == GroupKind::Mandatory) {
        usage = u"<";
    } else if (kind == GroupKind::Optional) {
        usage = u"[";
    } else {
        usage = u"[{" + AlternativeUsage(group.alternatives.front(), separator) + u"}";
    }
    for (size_t i = 1; i < group.alternatives.size(); ++i) {
        if (i > 1 || kind == GroupKind::Default) usage += separator;
        usage += AlternativeUsage(group.alternatives[i], separator);
    }
    usage += kind == GroupKind::Mandatory ? u'>' : u']';
    // A group with nothing to show adds no text at all.
    if (usage == u"[]" || usage == u"<>") usage.clear();
    return usage;
}

Text SyntaxUsage(View syntax, View separator, View itemSeparators) {
    std::vector<Group> groups;
    // The fault offset is ignored here, so the usage covers the groups compiled before any fault.
    CompileSyntax(syntax, itemSeparators, groups);
    Text usage;
    for (const Group& group : groups) {
        usage += GroupUsage(group, separator);
        usage += u' ';
    }
    return usage;
}

// ---------------------------------------------------------------------------
// Comments and normalisation

// The '»' that closes a literal opened at text[open] with '«' (nesting
// counted, guillemets followed by '¯' ordinary), or npos.
size_t LiteralEnd(View text, size_t open) {
    // Nesting is counted, and each guillemet followed by a macron is skipped together with its
    // macron, so that pair neither opens nor closes a literal. It returns npos if the depth never
    // comes back to zero.
    int depth = 1;
    for (size_t j = open + 1; j < text.size(); ++j) {
        const char16_t c = text[j];
        if (c != kGuillemetOpen && c != kGuillemetClose) continue;
        if (j + 1 < text.size() && text[j + 1] == kMacron) {
            ++j;
        } else if (c == kGuillemetOpen) {
            ++depth;
        } else if (--depth == 0) {
            return j;
        }
    }
    return View::npos;
}

// Comment removal with «...» literals kept whole (flag bits 1 and 2).
Text StripCommentsKeepingLiterals(const Text& text) {
    // Double-quoted strings and «...» literals are copied unchanged, so blocks inside them
    // survive. A block that MatchStarBlock matches at '[' becomes one blank. A quote, guillemet or
    // '[' that does not start a match is copied as an ordinary character.
    Text out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char16_t c = text[i];
        if (c == u'"') {
            const int length = qelUtilities::ScanDoubleQuoted(text.c_str() + i, nullptr);
            if (length > 0) {
                out.append(text, i, static_cast<size_t>(length));
                i += static_cast<size_t>(length);
                continue;
            }
        } else if (c == kGuillemetOpen) {
            // Up to the first '»' not followed by '¯'; no nesting here.
            size_t j = i + 1;
            while (j < n && !(text[j] == kGuillemetClose && (j + 1 >= n || text[j + 1] != kMacron)))
                ++j;
            if (j < n) {
                out.append(text, i, j + 1 - i);
                i = j + 1;
                continue;
            }
        } else if (c == u'[') {
            const int length = qelUtilities::MatchStarBlock(text.c_str() + i);
            if (length > 0) {
                out += u' ';
                i += static_cast<size_t>(length);
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

Text Normalise(const Text& text, uint32_t flags, char16_t valueSeparator) {
    // The leading blank lets a keyword at the very start match the " " + keyword search, and
    // LocateKeywords tests t[0] to find text before the first keyword.
    Text t(1, u' ');
    t.reserve(text.size() + 1);
    const size_t n = text.size();
    // The scanner reads the raw text, so its lengths are indices into text, not into t.
    qelBracketScanner runs(text.c_str(), text.size());
    size_t i = 0;
    while (i < n && IsSpace(text[i])) ++i;
    while (i < n) {
        const char16_t c = text[i];
        // A closed quoted or bracketed run is copied raw. Its blanks, separators and backslashes
        // are neither encoded nor marked, so SplitValues never cuts inside it.
        if (StartsRun(c)) {
            const int length = runs.Length(i);
            if (length > 0) {
                t.append(text, i, static_cast<size_t>(length));
                i += static_cast<size_t>(length);
                continue;
            }
        }
        // A backslash becomes the escape marker plus the encoded next character, which is then
        // never tested as a separator or as white space. A trailing backslash leaves only the
        // marker, and Decode drops it.
        if (c == u'\\') {
            t += kEscapeMark;
            if (i + 1 < n) t += Encode(text[i + 1]);
            i += 2;
            continue;
        }
        // The guillemets themselves are dropped. The interior is encoded except for a run-opening
        // first character and a closing last character, which stay raw, so «(a)» still gives a
        // bracketed run "(a)" in the normalised text.
        if (c == kGuillemetOpen && (flags & qelArgParser::kLiterals)) {
            const size_t end = LiteralEnd(text, i);
            if (end != View::npos) {
                const size_t first = i + 1;
                for (size_t k = first; k < end; ++k) {
                    const char16_t ch = text[k];
                    if ((ch == kGuillemetOpen || ch == kGuillemetClose) && k + 1 < end &&
                        text[k + 1] == kMacron) {
                        t += ch;  // an ordinary guillemet; the '¯' is dropped
                        ++k;
                    } else if (k == first && StartsRun(ch)) {
                        t += ch;
                    } else if (k + 1 == end &&
                               (ch == u'}' || ch == u']' || ch == u')' || ch == u'"' ||
                                ch == u'\'')) {
                        t += ch;
                    } else {
                        t += Encode(ch);
                    }
                }
                i = end + 1;
                continue;
            }
        }
        // Each white-space character becomes one blank; runs of blanks are not collapsed.
        if (IsSpace(c)) {
            t += u' ';
            ++i;
            continue;
        }
        if (c == valueSeparator) {
            t += kSeparatorMark;
            ++i;
            while (i < n && IsSpace(text[i])) ++i;
            continue;
        }
        t += c;
        ++i;
    }
    return t;
}

// ---------------------------------------------------------------------------
// Keywords, pieces and entries

struct Entry {
    // The index in the normalised text where the keyword starts. CheckGroups takes the entry with
    // the greatest position, so the entry found latest in the text wins.
    size_t position = 0;
    Text keyword;
    std::vector<Text> values;
};

struct Failure {
    const char16_t* message;
    Text detail;
};

// Position of the blank before the next occurrence of ' ' + keyword at or
// after from; with outsideQuotes quoted strings and bracketed runs are
// stepped over whole.
size_t FindKeyword(const Text& t, const Text& needle, size_t from, bool outsideQuotes,
                   qelBracketScanner& runs) {
    // Without outsideQuotes a plain search is used, which also finds keywords inside quotes and
    // runs. Either way the result is the index of the blank before the keyword.
    if (!outsideQuotes) return t.find(needle, from);
    const size_t n = t.size();
    for (size_t i = from; i < n;) {
        const char16_t c = t[i];
        // compare limits itself to the end of t, so a needle that runs past the end does not
        // match.
        if (c == u' ' && t.compare(i, needle.size(), needle) == 0) return i;
        if (StartsRun(c)) {
            const int length = runs.Length(i);
            if (length > 0) {
                i += static_cast<size_t>(length);
                continue;
            }
        }
        ++i;
    }
    return Text::npos;
}

// Splits the piece t[from, end) at value separators into decoded values.
void SplitValues(const Text& t, size_t from, size_t end, std::vector<Text>& values) {
    while (from < end && IsSpace(t[from])) ++from;
    // A piece of blanks only yields no value at all, rather than one empty value.
    if (from >= end) return;
    for (size_t a = from;;) {
        size_t b = t.find(kSeparatorMark, a);
        // The piece ends at the next zero unit, so a separator past end belongs to a later piece.
        if (b == Text::npos || b > end) b = end;
        size_t z = b;
        while (z > a && IsSpace(t[z - 1])) --z;
        Text value;
        value.reserve(z - a);
        for (size_t k = a; k < z; ++k)
            if (const char16_t c = Decode(t[k])) value += c;
        values.push_back(std::move(value));
        if (b >= end) break;
        a = b + 1;
        // "1,2," gives "1" and "2". ",2" gives "" and "2", and that empty first value is reported
        // by CheckCounts for a '#' item and replaced by the default for a '$' item.
        if (a >= end) break;  // a separator at the end adds no value
    }
}

// The searches run group by group and alternative by alternative, so hits are in syntax order, not
// text order. Each hit's piece runs from the end of its keyword to the next cut.
void LocateKeywords(Text& t, const std::vector<Group>& groups, bool outsideQuotes,
                    std::vector<Entry>& entries, std::vector<Failure>& failures) {
    struct Hit {
        size_t position;
        const Text* keyword;
    };
    std::vector<Hit> hits;
    // One scanner for every search: cutting at a keyword changes a blank only.
    qelBracketScanner runs(t.c_str(), t.size());
    bool positionalExpected = false;
    for (const Group& group : groups) {
        for (size_t a = 0; a < group.alternatives.size(); ++a) {
            const Alternative& alternative = group.alternatives[a];
            const Text& keyword = alternative.keyword;
            // A first alternative that is empty or "/" is only a marker of the group's kind. A
            // non-empty first keyword (a default) is searched like any other.
            if (a == 0 && (keyword.empty() || keyword == u"/")) continue;
            // A positional alternative is not searched. It only allows text before the first
            // keyword to become an entry with no keyword.
            if (keyword.empty()) {
                positionalExpected = true;
                continue;
            }
            const Text needle = u" " + keyword;
            for (size_t from = 0;;) {
                const size_t h = FindKeyword(t, needle, from, outsideQuotes, runs);
                if (h == Text::npos) break;
                const size_t after = h + needle.size();
                // A keyword without items counts only when it stands alone, so "-v" does not match
                // in "-verbose". A keyword with items also counts as a prefix: "-n5" gives "-n"
                // with the value "5".
                const bool counted = !alternative.items.empty() || after >= t.size() ||
                                     t[after] == u' ' || t[after] == kCutMark ||
                                     t[after] == kSeparatorMark;
                if (counted) {
                    hits.push_back(Hit{h + 1, &alternative.keyword});
                    // Once its blank is cut, no later search matches there. Each occurrence
                    // therefore goes to the first alternative, in syntax order, whose keyword
                    // counts at it.
                    t[h] = kCutMark;
                }
                from = after;
            }
        }
    }

    // Every cut mark ends a piece.
    for (char16_t& c : t)
        if (c == kCutMark) c = 0;
    // The end of the piece that starts at from: the next zero unit, or the text's end.
    auto pieceEnd = [&t](size_t from) {
        const size_t z = t.find(u'\0', from);
        return z == Text::npos ? t.size() : z;
    };

    // This is true only when something other than a keyword follows the leading blank; a keyword
    // at the very start has turned t[0] into a zero.
    const bool leading = t[0] == u' ' && t.size() > 1 && t[1] != 0;
    static const Text kNoKeyword;
    // Leading text becomes a positional entry if the syntax has a positional alternative.
    // Otherwise it is reported as a syntax error, with its separators shown as ", ".
    if (leading && positionalExpected) {
        hits.push_back(Hit{1, &kNoKeyword});
    } else if (leading) {
        Text piece;
        for (size_t k = 1, end = pieceEnd(1); k < end; ++k) {
            if (t[k] == kSeparatorMark) {
                piece += u", ";
            } else {
                piece += t[k];
            }
        }
        failures.push_back(Failure{kErrSyntax, std::move(piece)});
    }

    // All hits of one keyword are consecutive, so "-i a -i b" gives one "-i" entry with the values
    // "a" and "b", at the position of the last hit.
    const Text* previous = nullptr;
    for (const Hit& hit : hits) {
        if (previous == nullptr || *previous != *hit.keyword) {
            entries.push_back(Entry{hit.position, *hit.keyword, {}});
        } else {
            entries.back().position = hit.position;
        }
        previous = hit.keyword;
        const size_t end = pieceEnd(hit.position);
        // The min keeps from inside the piece for a keyword that reaches the piece's end.
        const size_t from = std::min(hit.position + hit.keyword->size(), end);
        SplitValues(t, from, end, entries.back().values);
    }
}

// Checks the value counts of the chosen alternative; false with failures
// added when they are not sound.
bool CheckCounts(const Alternative& alternative, const std::vector<Text>& values,
                 View separator, std::vector<Failure>& failures) {
    // Each '#' and '$' item takes the next value slot in order. For "#a,$b": 0 values is too few,
    // 3 is too many, and 1 empty value is a required argument that is missing. Any '?' item turns
    // off the too-many test.
    const size_t given = values.size();
    size_t number = 0;
    size_t lastRequired = 0;
    size_t lastOptional = 0;
    bool rest = false;
    bool sound = true;
    for (const Item& item : alternative.items) {
        if (item.kind == u'#') {
            lastRequired = ++number;
            // A '#' value that is given but empty counts as missing here, while a '#' value that
            // is not given at all is caught by the insufficient test below.
            if (number <= given && values[number - 1].empty()) {
                const Text name = item.text.empty() ? Text(u"arg") : item.text;
                const plat::String detail = plat::String::Format(
                    u"%s in option %s", name.c_str(), AlternativeUsage(alternative, separator).c_str());
                failures.push_back(Failure{kErrRequired, detail.ToStd()});
                sound = false;
            }
        } else if (item.kind == u'$') {
            lastOptional = ++number;
        } else if (item.kind == u'?') {
            rest = true;
        }
    }
    if (given < lastRequired) {
        failures.push_back(Failure{kErrInsufficient, AlternativeUsage(alternative, separator)});
        sound = false;
    }
    if (!rest && given > std::max(lastRequired, lastOptional)) {
        failures.push_back(Failure{kErrTooMany, AlternativeUsage(alternative, separator)});
        sound = false;
    }
    return sound;
}

// The entry of an alternative: its keyword, then a value per item.
Entry BuildEntry(const Alternative& alternative, const std::vector<Text>& values) {
    // For items "#n,$5,?" and the values "3", "", "x", "y", the entry holds "3", "5", "x", "y". A
    // kind-0 item adds its text without using up a value.
    Entry entry;
    // The "/" marker is never shown as a keyword; it becomes an empty one.
    entry.keyword = alternative.keyword == u"/" ? Text() : alternative.keyword;
    size_t next = 0;
    for (const Item& item : alternative.items) {
        if (item.kind == u'#') {
            // A missing '#' value ends the entry there, so the items after it add nothing; this
            // matters where CheckGroups builds an entry without counts.
            if (next >= values.size()) break;  // the entry ends before a missing value
            entry.values.push_back(values[next++]);
        } else if (item.kind == u'$') {
            if (next < values.size() && !values[next].empty()) {
                entry.values.push_back(values[next]);
            } else {
                entry.values.push_back(item.text);
            }
            // A '$' item uses up its value slot even when that value is empty and replaced by the
            // default.
            if (next < values.size()) ++next;
        } else if (item.kind == u'?') {
            while (next < values.size()) entry.values.push_back(values[next++]);
        } else {
            entry.values.push_back(item.text);
        }
    }
    return entry;
}

void CheckGroups(const std::vector<Group>& groups, const std::vector<Entry>& found,
                 View separator, std::vector<Entry>& result, std::vector<Failure>& failures) {
    // For each group this picks at most one alternative and builds its entry, or records why none
    // could be taken.
    static const std::vector<Text> kNoValues;
    for (const Group& group : groups) {
        const GroupKind kind = group.Kind();
        const Alternative& first = group.alternatives.front();
        // If the default alternative was given at all, its latest entry wins, even over other
        // alternatives given later in the text.
        if (kind == GroupKind::Default) {
            // A given default alternative is taken wherever the others stand.
            const Entry* given = nullptr;
            for (const Entry& entry : found)
                if (entry.keyword == first.keyword && (!given || entry.position >= given->position))
                    given = &entry;
            if (given) {
                if (CheckCounts(first, given->values, separator, failures))
                    result.push_back(BuildEntry(first, given->values));
                continue;
            }
        }
        const Alternative* chosen = nullptr;
        const Entry* chosenEntry = nullptr;
        for (size_t a = 1; a < group.alternatives.size(); ++a) {
            const Alternative& alternative = group.alternatives[a];
            for (const Entry& entry : found) {
                if (entry.keyword != alternative.keyword) continue;
                // An empty positional entry does not count as a choice.
                if (entry.keyword.empty() && entry.values.empty()) continue;
                // The latest position wins; at an equal position the entry met later in found
                // wins.
                if (!chosenEntry || entry.position >= chosenEntry->position) {
                    chosen = &alternative;
                    chosenEntry = &entry;
                }
            }
        }
        if (chosen) {
            if (CheckCounts(*chosen, chosenEntry->values, separator, failures))
                result.push_back(BuildEntry(*chosen, chosenEntry->values));
        } else if (kind == GroupKind::Mandatory) {
            failures.push_back(Failure{kErrMandatory, GroupUsage(group, separator)});
        } else {
            // An optional group, or a default group given nothing, still adds the first
            // alternative's entry with its defaults. "{-x($1)/-y}" given nothing yields "-x" with
            // the value "1". The counts are not checked here.
            result.push_back(BuildEntry(first, kNoValues));
        }
    }
}

// Copies the entries into one block: the entry table, each entry's array,
// then the strings.
qelArgEntry* Flatten(const std::vector<Entry>& entries, uint32_t& size) {
    // There is one table slot per entry plus a null, and per entry a keyword pointer, its values
    // and a null. For one entry "-n" with "5" that is 2 + 3 = 5 pointers and 3 + 2 = 5 units,
    // which is 50 bytes with 8-byte pointers.
    uint64_t slots = entries.size() + 1;
    uint64_t units = 0;
    for (const Entry& entry : entries) {
        slots += entry.values.size() + 2;
        units += entry.keyword.size() + 1;
        for (const Text& value : entry.values) units += value.size() + 1;
    }
    const uint64_t bytes = slots * sizeof(char16_t*) + units * sizeof(char16_t);
    // A block larger than a byte buffer may hold raises a fatal error rather than returning.
    if (bytes > qelByteBuffer::kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
    auto* block = static_cast<char*>(qelUtilities::Alloc(static_cast<size_t>(bytes)));
    auto** table = reinterpret_cast<qelArgEntry*>(block);
    auto** arrays = reinterpret_cast<char16_t**>(table + entries.size() + 1);
    // The strings follow all pointer slots, so the pointers come first and keep their alignment.
    auto* strings = reinterpret_cast<char16_t*>(block + slots * sizeof(char16_t*));
    auto put = [&strings](const Text& text) {
        char16_t* copy = strings;
        std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
        copy[text.size()] = 0;
        strings += text.size() + 1;
        return copy;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        table[i] = arrays;
        *arrays++ = put(entry.keyword);
        for (const Text& value : entry.values) *arrays++ = put(value);
        *arrays++ = nullptr;
    }
    // Callers walk the table until this null entry.
    table[entries.size()] = nullptr;
    size = static_cast<uint32_t>(bytes);
    return table;
}

// The text up to its first zero unit, as the parser reads texts.
Text TextOf(const plat::String& s) {
    // An embedded zero unit ends the text, as in every step of the parser.
    const View v = s.View();
    return Text(v.substr(0, v.find(u'\0')));
}

}  // namespace

// ---------------------------------------------------------------------------
// qelArgParser

qelArgParser::qelArgParser() : itemSeparators(u","), usageSeparator(u"\\") {
    // The report is split at newlines, one error per item.
    errorList.SetDelimiters(u"\n");
}

qelArgParser::~qelArgParser() = default;

void qelArgParser::SetUsageText(const plat::String& text) { usageText = text; }

plat::String qelArgParser::UsageOf(const plat::String& syntaxText, const plat::String& separator,
                                   const plat::String& separators) {
    return plat::String(SyntaxUsage(TextOf(syntaxText), separator.View(), separators.View()));
}

plat::String qelArgParser::GetUsage() const { return UsageOf(syntax, usageSeparator, itemSeparators); }

void qelArgParser::AddError(const char16_t* message, const plat::String& detail) {
    errorText_ += message;
    errorText_ += detail;
    errorText_ += u'\n';
}

// One call runs the steps of the parse in order. On failure errorList holds the report and nullptr
// is returned; otherwise the flattened block is returned and its size is kept in resultSize_.
qelArgEntry* qelArgParser::Parse(qelByteBuffer* output) {
    resultSize_ = 0;
    // An argument equal to the help keyword stores the usage text and returns nullptr without
    // adding any error.
    if (!helpKeyword.IsEmpty() && argumentText == helpKeyword) {
        SetUsageText(GetUsage());
        return nullptr;
    }
    // An empty report starts with a header line, so the report's first item is always that header.
    if (errorText_.IsEmpty()) {
        errorList.Clear();
        errorList.SetDelimiters(u"\n");
        errorText_ = line != 0 ? plat::String::Format(u"Error at line: %ld\n", line)
                               : plat::String(u"Errors:\n");
    }

    std::vector<Failure> failures;
    std::vector<Entry> result;
    std::vector<Group> groups;
    const Text syntaxText = TextOf(syntax);
    const size_t fault = CompileSyntax(syntaxText, itemSeparators.View(), groups);
    if (fault != View::npos) {
        failures.push_back(Failure{kErrBadSyntax, syntaxText.substr(fault)});
    } else {
        Text text;
        if (flags & kRemoveComments) {
            if (flags & kLiterals) {
                text = StripCommentsKeepingLiterals(TextOf(argumentText));
            } else {
                plat::String copy(argumentText);
                qelUtilities::StripStarBlocks(copy, true);
                text = TextOf(copy);
            }
        } else {
            text = TextOf(argumentText);
        }
        Text normal = Normalise(text, flags, valueSeparator);
        std::vector<Entry> found;
        LocateKeywords(normal, groups, (flags & kKeywordsOutsideQuotes) != 0, found, failures);
        CheckGroups(groups, found, usageSeparator.View(), result, failures);
    }
    for (const Failure& failure : failures) AddError(failure.message, plat::String(failure.detail));

    // Close the error report.
    errorList.SetText(errorText_);
    // The report is emptied so that the next Parse starts a new header.
    errorText_.Empty();
    // More than the header item means at least one failure was added.
    if (errorList.GetCount() > 1) return nullptr;
    errorList.Clear();

    uint32_t size = 0;
    qelArgEntry* block = Flatten(result, size);
    resultSize_ = size;
    // ParseLevel passes a buffer held in its owner list here, and IsOwnText compares those
    // buffers' data with an address.
    if (output) output->Assign(block, size, false);
    return block;
}

// ---------------------------------------------------------------------------
// qelNamedArgParser

qelNamedArgParser::qelNamedArgParser() {
    // The results list holds the qelByteBuffer of each parse, level by level.
    results.ownershipMode = qelOwnerPtrList::kOwnByDestroyItem;
    allErrors.SetDelimiters(u"\n");
}

qelNamedArgParser::~qelNamedArgParser() { ReleaseResults(results); }

// Each buffer is deleted here and its slot marked empty. The list is then released with ownership
// switched off, so no slot is destroyed twice, and its ownership mode is restored afterwards.
void qelNamedArgParser::ReleaseResults(qelOwnerPtrList& list) {
    const int32_t n = list.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        qelPtrList::Item& slot = *list.GetAt(i);
        if (slot != 0 && slot != qelPtrList::kEmptySlot) delete reinterpret_cast<qelByteBuffer*>(slot);
        slot = qelPtrList::kEmptySlot;
    }
    const int16_t mode = list.ownershipMode;
    list.ownershipMode = qelOwnerPtrList::kNotOwned;
    list.ReleaseAll();
    list.ownershipMode = mode;
}

// This clears the results, the registered syntaxes, both error lists and the sticky failed flag.
void qelNamedArgParser::Reset() {
    ReleaseResults(results);
    syntaxNames.RemoveAll();
    syntaxStrings.RemoveAll();
    allErrors.Clear();
    errorList.Clear();
    failed = false;
}

// Names and syntaxes are added at the same index; LookupSyntax relies on that order to pair them.
void qelNamedArgParser::AddSyntax(const plat::String& name, const plat::String& subSyntax) {
    syntaxNames.Add(name, 0);
    syntaxStrings.Add(subSyntax, 0);
}

// "name:[sub-syntax]" registers sub-syntax under name. Text without a name, or that cannot be
// split, is refused.
bool qelNamedArgParser::AddSyntaxRef(const plat::String& text) {
    plat::String name;
    plat::String part;
    if (!SplitSyntaxRef(name, part, text) || name.IsEmpty()) return false;
    AddSyntax(name, part);
    return true;
}

bool qelNamedArgParser::IsRegistered(const plat::String& name) const {
    return !name.IsEmpty() && syntaxNames.Find(name) >= 0;
}

plat::String qelNamedArgParser::LookupSyntax(const plat::String& name) const {
    if (name.IsEmpty()) return plat::String();
    const int32_t position = syntaxNames.Find(name);
    if (position < 0) return plat::String();
    const qelNameEntry* entry = syntaxStrings.EntryAt(position);
    return entry ? entry->name : plat::String();
}

// Three forms are accepted. "[...]" gives a part only, "name:" followed by blanks only gives a
// name only, and "opts: [-a]" gives the name "opts" and the part "-a". Any other text returns
// false.
bool qelNamedArgParser::SplitSyntaxRef(plat::String& name, plat::String& syntaxPart,
                                       const plat::String& text) {
    const Text t = TextOf(text);
    bool hasName = false;
    Text foundName;
    size_t bracket = Text::npos;
    if (!t.empty() && t[0] == u'[') {
        bracket = 0;
    } else {
        const size_t colon = t.find(u':');
        if (colon != Text::npos) {
            size_t k = colon + 1;
            while (k < t.size() && IsSpace(t[k])) ++k;
            if (k >= t.size()) {
                hasName = true;
            } else if (t[k] == u'[') {
                hasName = true;
                bracket = k;
            }
            if (hasName) foundName = t.substr(0, colon);
        }
    }
    if (!hasName && bracket == Text::npos) return false;
    Text part;
    bool hasPart = false;
    if (bracket != Text::npos) {
        const int length = qelUtilities::BracketedLength(t.c_str() + bracket);
        // A bracket that BracketedLength does not close gives no part, and the result then rests
        // on the name alone.
        if (length >= 2) {
            part = t.substr(bracket + 1, static_cast<size_t>(length) - 2);
            // "[]" becomes a single blank, so an empty bracket still counts as a part.
            if (part.empty()) part = u" ";
            hasPart = true;
        }
    }
    name = plat::String(foundName);
    syntaxPart = plat::String(part);
    return hasName || hasPart;
}

// This is true when address is the data of a buffer in list, or in results when list is null.
bool qelNamedArgParser::IsOwnText(const void* address, qelOwnerPtrList* list) {
    qelOwnerPtrList& owner = list ? *list : results;
    if (address == nullptr) return false;
    const int32_t n = owner.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const qelPtrList::Item item = owner.Get(i);
        if (item == 0 || item == qelPtrList::kEmptySlot) continue;
        if (reinterpret_cast<qelByteBuffer*>(item)->GetData() == address) return true;
    }
    return false;
}

// The main usage comes first, then one "name: usage" line per registered syntax.
plat::String qelNamedArgParser::GetAllUsage() const {
    plat::String usage = GetUsage();
    usage += u"\r\n";
    const int32_t n = syntaxNames.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const qelNameEntry* name = syntaxNames.EntryAt(i);
        const qelNameEntry* text = syntaxStrings.EntryAt(i);
        if (!name) continue;
        usage += name->name;
        usage += u": ";
        if (text) usage += UsageOf(text->name, usageSeparator, itemSeparators);
        usage += u"\r\n";
    }
    return usage;
}

qelArgEntry* qelNamedArgParser::Parse(qelOwnerPtrList* owner) {
    return ParseLevel(owner ? *owner : results, 0);
}

// Each level adds its own buffer to owner and parses the current text. Each value naming a
// registered sub-syntax is then parsed one level deeper, and the nested table's pointer replaces
// that value's pointer. argumentText, syntax and flags are saved and restored because the nested
// parses overwrite them.
qelArgEntry* qelNamedArgParser::ParseLevel(qelOwnerPtrList& owner, int depth) {
    auto* buffer = new qelByteBuffer();
    owner.ownershipMode = qelOwnerPtrList::kOwnByDestroyItem;
    owner.Add(buffer);

    const plat::String savedText = argumentText;
    const plat::String savedSyntax = syntax;
    const uint32_t savedFlags = flags;
    auto restore = [&] {
        argumentText = savedText;
        syntax = savedSyntax;
        flags = savedFlags;
    };
    // At every level keywords are searched outside quotes and bracketed runs, so a sub-syntax text
    // in brackets is not cut by the outer keywords.
    flags |= kKeywordsOutsideQuotes;

    // kMaxNesting bounds the recursion; going past it fails the whole parse with the text that was
    // too deep.
    if (depth > kMaxNesting) {
        allErrors.Append(line != 0 ? plat::String::Format(u"Error at line: %ld", line).c_str()
                                   : u"Errors:");
        allErrors.Append((plat::String(kErrTooDeep) + argumentText).c_str());
        failed = true;
        restore();
        return nullptr;
    }

    qelArgEntry* block = qelArgParser::Parse(buffer);
    if (!block) {
        const int32_t n = errorList.GetCount();
        // The level's error lines are added to allErrors, and failed stays set until Reset.
        for (int32_t i = 0; i < n; ++i) allErrors.Append(errorList.GetText(i));
        failed = true;
        restore();
        return nullptr;
    }

    // An entry whose keyword is "name:" with a registered name parses each bare "[...]" value with
    // that name's syntax. Without it, a value "name:[text]" with a registered name is parsed with
    // its own syntax.
    for (qelArgEntry* entry = block; *entry; ++entry) {
        char16_t** items = *entry;
        plat::String name;
        plat::String part;
        plat::String entryName;
        if (SplitSyntaxRef(name, part, plat::String(items[0])) && part.IsEmpty() &&
            IsRegistered(name))
            entryName = name;
        for (char16_t** value = items + 1; *value; ++value) {
            plat::String subName;
            plat::String subText;
            name.Empty();
            part.Empty();
            if (!SplitSyntaxRef(name, part, plat::String(*value))) continue;
            if (!entryName.IsEmpty()) {
                // Under a named entry only bare bracketed values are parsed; a value with a name
                // of its own, or with no bracket part, is left as text.
                if (!name.IsEmpty() || part.IsEmpty()) continue;
                subName = entryName;
            } else {
                if (part.IsEmpty() || !IsRegistered(name)) continue;
                subName = name;
            }
            subText = part;
            syntax = LookupSyntax(subName);
            argumentText = subText;
            if (qelArgEntry* nested = ParseLevel(owner, depth + 1))
                *value = reinterpret_cast<char16_t*>(nested);
        }
    }
    restore();
    // failed covers the nested levels too, so one failing sub-syntax fails the whole parse.
    return failed ? nullptr : block;
}
