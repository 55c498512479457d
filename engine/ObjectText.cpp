// Objects as text and the diagnostic dump (see ObjectText.h).
#include "engine/ObjectText.h"

#include <climits>
#include <ctime>

#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/LinkTable.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/Clock.h"

namespace {

// Significant digits of a DEC in every text form.
constexpr int kDecDigits = 15;

// Turns a missing name into the empty text, so that strings can be built straight from name
// lookups that may return null.
const char16_t* NameOrEmpty(const char16_t* name) { return name ? name : u""; }

// The operator or intrinsic name of a code in lower case.
plat::String LowerName(uint32_t code) {
    // A code without a name gives the empty string, so its token ends right after the colon, as in
    // "CMD:".
    plat::String name(NameOrEmpty(mivOperatorName(code)));
    name.MakeLower();
    return name;
}

// Builds the "type:value" shape shared by every token text; for example, Joined(u"INT", "5") gives
// "INT:5".
plat::String Joined(const char16_t* type, const plat::String& value) {
    plat::String out(type);
    out += u':';
    out += value;
    return out;
}

// The bytes of a buffer handed over with creation code 31: "0h" and two
// upper-case hexadecimal digits per byte.
plat::String HexText(const qelByteBuffer* buffer) {
    plat::String out(u"0h");
    // An absent buffer, an empty one or one without bytes gives just the prefix "0h".
    if (buffer == nullptr || buffer->GetLength() == 0 || buffer->GetBytes() == nullptr) return out;
    const uint32_t length = buffer->GetLength();
    // A text longer than a string can hold (0x7FFFFFF0 units) is an
    // allocation that cannot be made.
    if (length > (0x7FFFFFF0u - 2) / 2) qelFatalError::Raise(qelErrMemoryRefused);
    const uint8_t* bytes = buffer->GetBytes();
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Two units per byte, written in one pass into the string's own buffer.
    const int units = static_cast<int>(2 + 2 * length);
    // For the two bytes 0x1F 0xA0 the length is 2, so units is 6 and the text reads "0h1FA0"; the
    // first two units keep the prefix already in out.
    char16_t* text = out.GetBufferSetLength(units);
    for (uint32_t i = 0; i < length; ++i) {
        // The high nibble is written first, so each byte reads in its usual order.
        text[2 + 2 * i] = kDigits[bytes[i] >> 4];
        text[3 + 2 * i] = kDigits[bytes[i] & 0x0F];
    }
    // Fixes the final length after the direct writes into the buffer.
    out.ReleaseBuffer(units);
    return out;
}

// These are the five creation codes whose value is text rather than a number or word, and both
// mivTokenText overloads send them through TextToken.
bool IsTextCode(uint32_t code) {
    return code == mivCreate::STR || code == mivCreate::CMD || code == mivCreate::OPR ||
           code == mivCreate::CMD_LABEL || code == mivCreate::OPR_LABEL;
}

// The token text of the text codes from the whole string.
plat::String TextToken(uint32_t code, const plat::String& text) {
    // Only STR is quoted and escaped; command, operator and label texts go out unchanged. The
    // default case is taken as OPR_LABEL, which holds because callers reach here only after
    // IsTextCode.
    switch (code) {
    case mivCreate::STR: return Joined(u"STR", mivQuotedString(text.View()));
    case mivCreate::CMD: return Joined(u"CMD", text);
    case mivCreate::OPR: return Joined(u"OPR", text);
    case mivCreate::CMD_LABEL: return Joined(u"LBC", text);
    default: return Joined(u"LBO", text);
    }
}

// The local time as the C library's ctime gives it: "Www Mmm dd hh:mm:ss
// yyyy\n" (English names, whatever the locale).
plat::String CTimeText() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm t = plat::LocalTime(plat::Clock().Now());
    const char* day = (t.tm_wday >= 0 && t.tm_wday < 7) ? kDays[t.tm_wday] : "???";
    const char* month = (t.tm_mon >= 0 && t.tm_mon < 12) ? kMonths[t.tm_mon] : "???";
    // Built from fixed English tables instead of ctime itself, so the locale has no effect. The
    // day of the month is padded with a space to width 2, and the year is tm_year plus 1900, added
    // in 64 bits so the sum cannot overflow.
    return plat::String::Format(u"%s %s %2d %02d:%02d:%02d %d\n", day, month,
                                static_cast<int32_t>(t.tm_mday), static_cast<int32_t>(t.tm_hour),
                                static_cast<int32_t>(t.tm_min), static_cast<int32_t>(t.tm_sec),
                                static_cast<int64_t>(t.tm_year) + 1900);
}

void AppendText(qelByteBuffer& out, const plat::String& text) {
    // An empty text appends nothing, so the buffer is never asked to append zero units.
    if (!text.IsEmpty()) out.AppendText(text.c_str(), text.GetLength());
}

}  // namespace

// ---------------------------------------------------------------------------
// Token text
// ---------------------------------------------------------------------------

plat::String mivQuotedString(std::u16string_view text) {
    // One pass that gives what the replace-all steps give in their order
    // (backslash first, so no inserted backslash is escaped again).
    plat::String out;
    // Reserves the text's length, an eighth more for escapes and two units for the quotes; a text
    // with more escapes simply grows the string.
    out.Reserve(static_cast<int>(text.size() + text.size() / 8 + 2));
    out += u'"';
    for (char16_t c : text) {
        char16_t escape = 0;
        switch (c) {
        case u'\\': escape = u' '; break;
        case u'"': escape = u'"'; break;
        case u'\r': escape = u'r'; break;
        case u'\n': escape = u'n'; break;
        case 7: escape = u'a'; break;
        case 8: escape = u'b'; break;
        case u'\t': escape = u't'; break;
        case 11: escape = u'v'; break;
        case 12: escape = u'f'; break;
        case 0: escape = u'0'; break;  // the reader takes \0 back as U+0000
        default: break;
        }
        // Each escaped character becomes two units, a backslash and its letter; for example, a
        // newline in a\nb gives the five units a, \, n, b between the quotes.
        if (escape != 0) {
            out += u'\\';
            out += escape;
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

void mivTokenText(mivInterpreter& interpreter, plat::String& out, uint32_t code, mivValue value) {
    (void)interpreter;
    // Text codes read the value as a pointer to zero-terminated text; a null pointer gives the
    // empty text, so a STR then shows as STR:"".
    if (IsTextCode(code)) {
        const char16_t* text = value.As<const char16_t>();
        out = TextToken(code, plat::String(text ? text : u""));
        return;
    }
    switch (code) {
    case mivCreate::NIL: out = u"NIL:"; return;
    case mivCreate::INT: out = plat::String::Format(u"INT:%ld", value.AsInt()); return;
    case mivCreate::DEC: {
        const double* number = value.As<const double>();
        // A null pointer to the double shows as 0.
        out = Joined(u"DEC", qelUtilities::FormatNumber(number ? *number : 0.0, kDecDigits));
        return;
    }
    // Intrinsic codes hold an operator number and show its name in lower case, such as "CMD:pop".
    case mivCreate::CMDI: out = Joined(u"CMD", LowerName(value.AsUInt())); return;
    case mivCreate::OPRI: out = Joined(u"OPR", LowerName(value.AsUInt())); return;
    case mivCreate::MARK: out = plat::String::Format(u"MRK:%lu", value.AsUInt()); return;
    case mivCreate::MEM: out = plat::String::Format(u"MEM:%lu", value.AsUInt()); return;
    case mivCreate::NUL: out = u"NUL:"; return;
    case mivCreate::EXE: out = plat::String::Format(u"EXE:%lu", value.AsUInt()); return;
    // Creation code 31 hands over a byte buffer, shown in hexadecimal, such as "MEM:0h0A".
    case mivCreate::MEM_TAKEOVER: out = Joined(u"MEM", HexText(value.As<const qelByteBuffer>())); return;
    case mivCreate::CMDI_LABEL: out = Joined(u"LBC", LowerName(value.AsUInt())); return;
    case mivCreate::OPRI_LABEL: out = Joined(u"LBO", LowerName(value.AsUInt())); return;
    default:
        // No token form (containers, links, unknown codes): the type name
        // where the code is a type, and "???" as the value.
        out = Joined(mivTypeName(code), plat::String(u"???"));
        return;
    }
}

void mivTokenText(mivInterpreter& interpreter, plat::String& out, uint32_t code,
                  const plat::String& text) {
    // Only the text codes use the whole string, keeping any U+0000 inside it. Every other code
    // gets a pointer to its characters, which a reader ends at the first zero.
    if (IsTextCode(code))
        out = TextToken(code, text);
    else
        mivTokenText(interpreter, out, code, mivValue(text.c_str()));
}

// ---------------------------------------------------------------------------
// Display form
// ---------------------------------------------------------------------------

void mivDisplayText(mivInterpreter& interpreter, plat::String& out, const mivObject& object) {
    const mivValue value = object.GetValue();
    switch (object.GetType()) {
    case mivType::NIL: out = u"<NIL>"; return;
    case mivType::INT: out = plat::String::Format(u"%ld", object.GetInt()); return;
    case mivType::DEC: out = qelUtilities::FormatNumber(object.GetDec(), kDecDigits); return;
    case mivType::STR: {
        // A string shows between guillemets, so the text a displays as «a».
        plat::String text(u"\u00AB");
        text += object.GetString();
        text += u'\u00BB';
        out = std::move(text);
        return;
    }
    case mivType::SEQ:
    case mivType::PROC: {
        // SEQ shows in square brackets and PROC in braces; a null sequence leaves the brackets
        // empty.
        const bool proc = object.GetType() == mivType::PROC;
        plat::String inner;
        if (const mivSequence* sequence = object.GetSequence())
            mivSequenceDisplayText(interpreter, inner, *sequence);
        plat::String text(proc ? u"{" : u"[");
        text += inner;
        text += proc ? u'}' : u']';
        out = std::move(text);
        return;
    }
    case mivType::CMD: out = object.GetString(); return;
    case mivType::OPR: out = u"&" + object.GetString(); return;
    case mivType::CMDL:
    case mivType::OPRL: {
        // Linked commands and operators show the name of the dictionary entry the link table
        // resolves. A link that does not resolve shows empty, or as "&" alone for OPRL.
        const mivDictEntry* entry = interpreter.GetLinkTable().Resolve(value.AsUInt());
        plat::String name = entry ? entry->GetName() : plat::String();
        out = object.GetType() == mivType::OPRL ? u"&" + name : name;
        return;
    }
    case mivType::CMDI: out = NameOrEmpty(mivOperatorName(value.AsUInt())); return;
    case mivType::OPRI: out = u"&" + plat::String(NameOrEmpty(mivOperatorName(value.AsUInt()))); return;
    case mivType::DICT: {
        const mivDictionary* dictionary = object.GetDictionary();
        out = u"DICT:\"" + (dictionary ? dictionary->name : plat::String()) + u"\"";
        return;
    }
    case mivType::MARK: out = plat::String::Format(u"!%lu", value.AsUInt()); return;
    case mivType::MEM:
        out = plat::String::Format(u"&0x%08lX", static_cast<uint64_t>(value.raw));
        return;
    case mivType::NUL: out = u"?"; return;
    case mivType::EXE: out = plat::String::Format(u"EXE:%lu", value.AsUInt()); return;
    // A type without a display form gives the empty text.
    default: out.Empty(); return;
    }
}

void mivDisplayText(mivInterpreter& interpreter, plat::String& out, uint8_t type, mivValue value) {
    // A detached object holding the two words; it is disowned again before
    // it goes, so nothing it points to is released.
    mivObject view;
    // The value is set before the type, and the type goes back to NIL before view is destroyed, so
    // its destruction treats the two words as owning nothing.
    view.SetValue(value);
    view.SetType(type);
    mivDisplayText(interpreter, out, view);
    view.SetType(mivType::NIL);
}

void mivElementDisplayText(mivInterpreter& interpreter, plat::String& out, const mivObject& object) {
    // The counter stops at INT_MAX instead of wrapping, so a very large display can never bring it
    // back under the budget.
    int32_t& counter = interpreter.DisplayCounter();
    if (counter < INT_MAX) ++counter;
    // With kDisplayBudget at 500, the 501st element since the last reset and every one after it
    // show as "...".
    if (counter > kDisplayBudget) {
        out = u"...";
        return;
    }
    mivDisplayText(interpreter, out, object);
}

void mivSequenceDisplayText(mivInterpreter& interpreter, plat::String& out,
                            const mivSequence& sequence) {
    plat::String text;
    plat::String element;
    const int32_t count = sequence.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const mivObject* object = sequence.At(i);
        // A null element ends the walk, so the text covers only the elements before it.
        if (object == nullptr) break;
        mivElementDisplayText(interpreter, element, *object);
        // The separator goes before every element except the first, so three elements give "1, 2,
        // 3".
        if (i > 0) text += u", ";
        text += element;
    }
    out = std::move(text);
}

// ---------------------------------------------------------------------------
// Dump
// ---------------------------------------------------------------------------

void mivDumpStack(mivInterpreter& interpreter, qelByteBuffer& out, const mivObjectStack& stack) {
    plat::String display;
    const int32_t count = stack.GetCount();
    for (int32_t depth = 0; depth < count; ++depth) {
        const mivObject* object = stack.At(depth);
        if (object == nullptr) break;
        // The budget is reset for each stacked object, so every line gets a full budget of its
        // own.
        interpreter.DisplayCounter() = 0;
        // The display form is built before the separator check, so separator entries also use the
        // budget and the string.
        mivDisplayText(interpreter, display, *object);
        // A NUL holding -1 marks a boundary and is written as a separator line instead of an
        // "action:type:display" line.
        if (object->GetType() == mivType::NUL && object->GetInt() == -1) {
            AppendText(out, plat::String(u"===========\r\n"));
            continue;
        }
        // Each line joins the action name, the type name and the display form with colons and ends
        // in CR LF; an unnamed action leaves the first field empty.
        plat::String line(NameOrEmpty(mivActionName(object->QueryAction())));
        line += u':';
        line += mivTypeName(object->GetType());
        line += u':';
        line += display;
        line += u"\r\n";
        AppendText(out, line);
    }
}

void mivDiagnosticDump(mivInterpreter& interpreter, qelByteBuffer& out, mivResult code, bool clear) {
    plat::String header(u"MIV DIAGNOSTIC DUMP AT ");
    header += CTimeText();
    header += u"\r\n-------------------------------------------------\r\n";
    AppendText(out, header);
    // The failed objects go between the header and the error-code lines, top of the stack first.
    mivDumpStack(interpreter, out, interpreter.GetFailedObjects());
    AppendText(out, plat::String::Format(u"MIV ERROR CODE: %0.8X\r\n=================\r\n", code));
    AppendText(out, plat::String(u"=================\r\nOBJECT STACK BASE"));
    // The failed-objects stack is touched only when clear is set, and only after every line of the
    // dump has been appended.
    if (clear) interpreter.GetFailedObjects().Truncate(interpreter.GetFailedObjects().GetCount());
}
