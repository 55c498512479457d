// String pattern, search, case and conversion commands: 112 pattern test,
// 113 pattern captures, 117 trim, 118 lower case, 119 upper case, 120 find,
// 128 MEM to STR, 129 STR to INT, 130 object name, 131 STR to DEC,
// 132 decode escapes.
//
// Positions are UTF-16 units from 0. Case mapping and number reading do not
// depend on the process's locale: case comes from the platform's own
// tables, numbers are read in the "C" form ("." before the fraction).
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <locale.h>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/LinkTable.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "engine/Vocabulary.h"
#include "foundation/PatternMatcher.h"
#include "foundation/StringOps.h"
#include "foundation/TextBuffer.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {


// --- patterns ---

// Pops the pattern, the optional table of sub-patterns (a SEQ of STR) and
// the subject, and sets the matcher up with them.
[[nodiscard]] mivResult PopPatternArguments(mivObjectStack& stack, qelPattern& matcher, mivObject& subject) {
    mivObject pattern;
    mivResult rc = mivPopTyped(stack, pattern, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    uint8_t type = 0;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    if (type == mivType::SEQ) {
        mivObject table;
        if ((rc = stack.Pop(table)) != mivRC::SUCCESS) return rc;
        const mivSequence& texts = *table.GetSequence();
        for (int32_t i = 0; i < texts.GetCount(); ++i) {
            const mivObject& text = *texts.At(i);
            if (text.GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
            matcher.StoreText(text.GetString().c_str());
        }
    }
    if ((rc = mivPopTyped(stack, subject, mivType::STR)) != mivRC::SUCCESS) return rc;
    matcher.pattern = pattern.GetString();
    matcher.SetSubject(subject.GetString().c_str());
    return mivRC::SUCCESS;
}

// A SEQ {start, length}.
void AppendPair(mivSequence& list, int32_t start, int32_t length) {
    mivObject pair;
    pair.Set(mivCreate::SEQ, mivValue(2u));
    mivObject a;
    a.Set(mivCreate::INT, mivValue(start));
    mivObject b;
    b.Set(mivCreate::INT, mivValue(length));
    pair.GetSequence()->MoveIn(a);
    pair.GetSequence()->MoveIn(b);
    list.MoveIn(pair);
}

// The occurrences of capture group n as a SEQ of pairs; a group without
// occurrence gives a SEQ holding one empty SEQ.
void AppendGroup(mivSequence& list, const int32_t* starts, const int32_t* lengths) {
    mivObject group;
    const int32_t count = qelPattern::CountIndexes(starts);
    group.Set(mivCreate::SEQ, mivValue(static_cast<uint32_t>(count > 0 ? count : 1)));
    if (count == 0) {
        mivObject empty;
        empty.Set(mivCreate::SEQ, mivValue(0));
        group.GetSequence()->MoveIn(empty);
    }
    for (int32_t i = 0; i < count; ++i) AppendPair(*group.GetSequence(), starts[i], lengths[i]);
    list.MoveIn(group);
}

// --- case ---

// Maps every character (a surrogate pair as one) through `map`; a mapping
// that would change the number of units is not applied.
void MapCase(plat::String& text, char32_t (*map)(char32_t)) {
    const std::u16string_view view = text.View();
    const size_t length = view.size();
    // Find the first unit that changes; texts that do not change are not
    // copied.
    std::u16string out;
    bool changed = false;
    for (size_t i = 0; i < length;) {
        const char16_t unit = view[i];
        size_t units = 1;
        char32_t ch = unit;
        if (plat::IsHighSurrogate(unit) && i + 1 < length && plat::IsLowSurrogate(view[i + 1])) {
            ch = plat::CombineSurrogates(unit, view[i + 1]);
            units = 2;
        }
        char32_t mapped = plat::IsSurrogate(ch) ? ch : map(ch);
        if ((units == 1) != (mapped <= 0xFFFF) || (units == 1 && plat::IsSurrogate(mapped)))
            mapped = ch;
        if (mapped != ch && !changed) {
            out.assign(view.substr(0, i));
            changed = true;
        }
        if (changed) {
            if (units == 1) {
                out.push_back(static_cast<char16_t>(mapped));
            } else {
                const char32_t v = mapped - 0x10000;
                out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
            }
        }
        i += units;
    }
    if (changed) text = plat::String(std::u16string_view(out));
}

char32_t Lower(char32_t ch) { return plat::ToLower(ch); }
char32_t Upper(char32_t ch) { return plat::ToUpper(ch); }

[[nodiscard]] mivResult ChangeCase(mivAppInterpreter& interpreter, char32_t (*map)(char32_t)) {
    mivObject* top = nullptr;
    const mivResult rc = mivTopText(interpreter.GetObjectStack(), top);
    if (rc != mivRC::SUCCESS) return rc;
    MapCase(top->GetString(), map);
    return mivRC::SUCCESS;
}

// --- numbers ---

bool IsAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// White space at the start of a number text.
size_t SkipSpace(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && plat::IsSpace(text[i])) ++i;
    return i;
}

// Optional sign and decimal digits up to the first other character; no
// digits give 0; the value wraps at 32 bits.
int32_t ReadInt(std::u16string_view text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    uint32_t value = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - u'0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

// The "C" locale object used to read numbers, whatever the process locale.
locale_t NumberLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Optional sign, digits, optional "." and fraction, optional exponent, up
// to the first other character; no number gives 0.
double ReadDec(std::u16string_view text) {
    size_t i = SkipSpace(text);
    std::string number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number.push_back(static_cast<char>(text[i++]));
    size_t digits = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i, ++digits)
        number.push_back(static_cast<char>(text[i]));
    if (i < text.size() && text[i] == u'.') {
        number.push_back('.');
        for (++i; i < text.size() && IsAsciiDigit(text[i]); ++i, ++digits)
            number.push_back(static_cast<char>(text[i]));
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent.push_back(static_cast<char>(text[j++]));
        if (j < text.size() && IsAsciiDigit(text[j])) {
            for (; j < text.size() && IsAsciiDigit(text[j]); ++j)
                exponent.push_back(static_cast<char>(text[j]));
            number += exponent;
        }
    }
    const locale_t locale = NumberLocale();
    if (locale == static_cast<locale_t>(nullptr)) return std::strtod(number.c_str(), nullptr);
    return strtod_l(number.c_str(), nullptr, locale);
}

}  // namespace

[[nodiscard]] mivResult mivCmdPatternFind(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    bool hasMode = false;
    int32_t m = 0;
    if (type == mivType::INT) {
        mivObject mode;
        if ((rc = stack.Pop(mode)) != mivRC::SUCCESS) return rc;
        hasMode = true;
        m = mode.GetInt();
    }
    qelPattern matcher;
    mivObject subject;
    if ((rc = PopPatternArguments(stack, matcher, subject)) != mivRC::SUCCESS) return rc;
    matcher.mode = qelPattern::kModeWhole;
    if (hasMode && m == 0) {
        // A search: the lazy skip of any characters lets the match begin
        // anywhere, and text may follow it.
        matcher.pattern = plat::String(u"$?") + matcher.pattern;
        matcher.mode = qelPattern::kModePrefix;
    } else if (hasMode && (m == qelPattern::kModePrefix || m == qelPattern::kModeWhole)) {
        matcher.mode = m;
    }
    const bool matched = matcher.Match() != nullptr;
    return mivPushInt(stack, matched ? -1 : 0);
}

[[nodiscard]] mivResult mivCmdPatternCaptures(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    qelPattern matcher;
    mivObject subject;
    mivResult rc = PopPatternArguments(stack, matcher, subject);
    if (rc != mivRC::SUCCESS) return rc;
    matcher.flags |= qelPattern::kCaptureStack;
    matcher.mode = qelPattern::kModeWhole;

    mivObject result;
    result.Set(mivCreate::SEQ, mivValue(0));
    if (matcher.Match() != nullptr && matcher.captureStarts != nullptr &&
        matcher.captureLengths != nullptr) {
        const int32_t groups = qelUtilities::CountEntries(matcher.captureStarts);
        mivSequence& list = *result.GetSequence();
        if (groups == 1) {
            // Only group 0: its occurrences directly.
            const int32_t* starts = matcher.captureStarts[0];
            const int32_t* lengths = matcher.captureLengths[0];
            const int32_t count = qelPattern::CountIndexes(starts);
            for (int32_t i = 0; i < count; ++i) AppendPair(list, starts[i], lengths[i]);
        } else {
            // Groups 1 .. highest, in group order; group 0 is not reported.
            for (int32_t n = 1; n < groups; ++n)
                AppendGroup(list, matcher.captureStarts[n], matcher.captureLengths[n]);
        }
        list.Compact();
    }
    return stack.Push(result);
}

[[nodiscard]] mivResult mivCmdStrTrim(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject set;
    mivObject mode;
    mivObject text;
    mivResult rc = mivPopTyped(stack, set, mivType::STR);
    if (rc == mivRC::SUCCESS) rc = mivPopTyped(stack, mode, mivType::STR);
    if (rc == mivRC::SUCCESS) rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    const plat::String& letters = mode.GetString();
    const char16_t letter = letters.IsEmpty() ? u'\0' : letters[0];
    // Only the four upper-case mode letters trim; any other mode leaves the
    // text as it is.
    if (letter == u'L' || letter == u'R' || letter == u'B' || letter == u'A')
        qelStringTrim(text.GetString(), letter, set.GetString());
    return stack.Push(text);
}

[[nodiscard]] mivResult mivCmdStrLower(mivAppInterpreter& interpreter) { return ChangeCase(interpreter, &Lower); }

[[nodiscard]] mivResult mivCmdStrUpper(mivAppInterpreter& interpreter) { return ChangeCase(interpreter, &Upper); }

[[nodiscard]] mivResult mivCmdStrFind(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject wanted;
    mivResult rc = mivPopTyped(stack, wanted, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    uint8_t type = 0;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    int32_t start = 0;
    if (type == mivType::INT) {
        mivObject from;
        if ((rc = stack.Pop(from)) != mivRC::SUCCESS) return rc;
        start = from.GetInt();
    } else if (type != mivType::STR) {
        return mivRC::BAD_OBJ_TYPE;
    }
    mivObject* top = nullptr;
    if ((rc = mivTopText(stack, top)) != mivRC::SUCCESS) return rc;
    // A start below 0 counts as 0; a start past the end finds nothing.
    return mivPushInt(stack, qelStringFind(top->GetString(), wanted.GetString(), start));
}

[[nodiscard]] mivResult mivCmdMemToStr(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject mem;
    mivResult rc = mivPopTyped(stack, mem, mivType::MEM);
    if (rc != mivRC::SUCCESS) return rc;
    const qelTextBuffer* buffer = mem.GetTextBuffer();
    if (buffer == nullptr) return mivRC::BAD_OBJ_VAL;

    plat::String text;
    const auto take = [&text](const qelTextBuffer& source) {
        const auto* units = static_cast<const char16_t*>(source.GetData());
        const size_t count = source.GetLength() / 2;
        size_t end = 0;
        while (end < count && units[end] != 0) ++end;
        text = plat::String(std::u16string_view(units, end));
    };
    if (buffer->GetCode() == qelTextCodeUtf16Le) {
        if (!buffer->IsValidUtf16(true, false)) return mivRC::BAD_OBJ_VAL;
        if (buffer->GetData() != nullptr) take(*buffer);
    } else {
        // A copy is converted; the MEM itself stays as it is.
        qelTextBuffer copy;
        copy.Assign(*buffer);
        if (!copy.ConvertToCode(qelTextCodeUtf16Le) || copy.GetCode() != qelTextCodeUtf16Le)
            return mivRC::BAD_OBJ_VAL;
        if (copy.GetData() != nullptr) take(copy);
    }
    return mivPushString(stack, text);
}

[[nodiscard]] mivResult mivCmdStrToInt(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject text;
    const mivResult rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    return mivPushInt(stack, ReadInt(text.GetString().View()));
}

[[nodiscard]] mivResult mivCmdObjectName(mivAppInterpreter& interpreter) {
    mivObject* top = interpreter.GetObjectStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    switch (top->GetType()) {
    case mivType::CMD:
    case mivType::OPR:
        top->SetType(mivType::STR);
        top->StoreAction(0);
        return mivRC::SUCCESS;
    case mivType::CMDL:
    case mivType::OPRL: {
        const mivDictEntry* entry = interpreter.GetLinkTable().Resolve(top->GetUInt());
        if (entry == nullptr) return mivRC::NO_DICT_ITEM;
        const plat::String name = entry->GetName();
        top->SetString(mivCreate::STR, name);
        return mivRC::SUCCESS;
    }
    case mivType::CMDI:
    case mivType::OPRI: {
        const char16_t* known = mivOperatorName(top->GetUInt());
        plat::String name(known != nullptr ? known : u"");
        MapCase(name, &Lower);
        top->SetString(mivCreate::STR, name);
        return mivRC::SUCCESS;
    }
    default: return mivRC::BAD_OBJ_TYPE;
    }
}

[[nodiscard]] mivResult mivCmdStrToDec(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject text;
    const mivResult rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    const double value = ReadDec(text.GetString().View());
    mivObject result;
    result.Set(mivCreate::DEC, mivValue(&value));
    return stack.Push(result);
}

[[nodiscard]] mivResult mivCmdStrUnescape(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject text;
    const mivResult rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    const char16_t* source = text.GetString().c_str();
    const int needed = qelUtilities::Unescape(nullptr, source, false);
    // An invalid escape leaves the text as it was.
    if (needed < 0) return stack.Push(text);
    std::u16string decoded(static_cast<size_t>(needed) + 1, u'\0');
    const int written = qelUtilities::Unescape(decoded.data(), source, true);
    if (written < 0) return stack.Push(text);
    // The result ends at a decoded NUL.
    return mivPushString(stack, plat::String(decoded.c_str()));
}
