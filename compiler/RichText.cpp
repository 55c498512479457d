// RTF escaping and reading, the description pane's model, size scaling and
// the text-file writers of the compiler's reports.
#include "compiler/RichText.h"

#include <cmath>
#include <string>

#include "foundation/TextFile.h"
#include "platform/Chars.h"

// The whole template is read once. For example, "%2% and %1%" with the values {"a","b"} gives "b
// and a", while "%3%" with only two values and "%7%" stay as written.
plat::String aFillPlaceholders(std::u16string_view text, std::initializer_list<std::u16string_view> values) {
    std::u16string out;
    out.reserve(text.size() + 64);
    const std::u16string_view* v = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        // A placeholder counts only when the closing "%" lies inside the text, so a "%1" at the
        // very end is copied as it stands.
        if (text[i] == u'%' && i + 2 < text.size() && text[i + 2] == u'%' && text[i + 1] >= u'1' &&
            text[i + 1] <= u'6') {
            const size_t n = static_cast<size_t>(text[i + 1] - u'1');
            if (n < values.size()) {
                out += v[n];
                // Together with the loop's own ++i this steps past the digit and the closing "%".
                // "%1%%2%" therefore yields both values.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return plat::String(std::u16string_view(out));
}

plat::String aRtfEscape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 16);
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    for (const char16_t c : text) {
        // A backslash or a brace in a path or message would otherwise begin a control word or a
        // group.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += u"\\line ";
        } else if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            // For example "é" (U+00E9) maps to byte 0xE9 in code page 1252 and is written as \'e9.
            const int byte = c >= 0x80 ? plat::UnicodeToCp1252(c) : -1;
            if (byte >= 0x80) {
                out += u"\\'";
                out += kHex[(byte >> 4) & 15];
                out += kHex[byte & 15];
            } else {
                // \uN takes a signed 16-bit number; "?" stands in for
                // readers that do not know the escape.
                const std::string n = std::to_string(static_cast<int16_t>(c));
                out += u"\\u";
                for (char d : n) out += static_cast<char16_t>(d);
                out += u'?';
            }
        }
    }
    return plat::String(std::u16string_view(out));
}

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

// Control words are dropped except the few that carry text. For example "{\rtf1 ab}" gives "ab":
// the brace raises the depth, "\rtf1" and its blank are consumed, and "a" and "b" are emitted.
plat::String aRtfToPlainText(std::u16string_view rtf) {
    std::u16string out;
    // Depth of the group being skipped (0: none) and the group depth.
    int depth = 0;
    int skipFrom = 0;
    int skipUnits = 0;  // characters after \uN to drop
    size_t i = 0;
    auto emit = [&](char16_t c) {
        if (skipFrom != 0) return;
        if (skipUnits > 0) {
            --skipUnits;
            return;
        }
        out += c;
    };
    while (i < rtf.size()) {
        const char16_t c = rtf[i];
        if (c == u'{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == u'}') {
            // When the group that started the skip closes, output resumes. Inner groups that close
            // earlier do not end the skip.
            if (skipFrom != 0 && depth <= skipFrom) skipFrom = 0;
            if (depth > 0) --depth;
            ++i;
            continue;
        }
        // Raw line breaks are layout in RTF; only \par and \line make line feeds.
        if (c == u'\r' || c == u'\n') {
            ++i;
            continue;
        }
        if (c != u'\\') {
            emit(c);
            ++i;
            continue;
        }
        // A control symbol or word.
        if (i + 1 >= rtf.size()) break;
        const char16_t s = rtf[i + 1];
        if (s == u'\\' || s == u'{' || s == u'}') {
            emit(s);
            i += 2;
            continue;
        }
        if (s == u'*') {
            if (skipFrom == 0) skipFrom = depth;
            i += 2;
            continue;
        }
        if (s == u'\'') {
            const int hi = i + 2 < rtf.size() ? HexValue(rtf[i + 2]) : -1;
            const int lo = i + 3 < rtf.size() ? HexValue(rtf[i + 3]) : -1;
            if (hi >= 0 && lo >= 0) {
                emit(plat::Cp1252ToUnicode(static_cast<uint8_t>(hi * 16 + lo)));
                i += 4;
            } else {
                // A malformed \' escape drops only the backslash and the quote, and the following
                // characters are read as text.
                i += 2;
            }
            continue;
        }
        if (!IsAsciiLetter(s)) {
            // Control symbols other than \~ (the no-break space) are dropped, for example \- and
            // \_.
            if (s == u'~') emit(u'\u00A0');
            i += 2;
            continue;
        }
        size_t j = i + 1;
        while (j < rtf.size() && IsAsciiLetter(rtf[j])) ++j;
        const std::u16string_view word = rtf.substr(i + 1, j - i - 1);
        bool hasNumber = false;
        long number = 0;
        bool negative = false;
        if (j < rtf.size() && rtf[j] == u'-') {
            negative = true;
            ++j;
        }
        while (j < rtf.size() && IsAsciiDigit(rtf[j])) {
            hasNumber = true;
            // The value is capped near a million so that long digit runs cannot overflow the long.
            if (number < 1000000) number = number * 10 + (rtf[j] - u'0');
            ++j;
        }
        if (negative) number = -number;
        if (j < rtf.size() && rtf[j] == u' ') ++j;  // the delimiting blank
        i = j;
        if (word == u"par" || word == u"line") {
            emit(u'\n');
        } else if (word == u"tab") {
            emit(u'\t');
        } else if (word == u"u" && hasNumber) {
            emit(static_cast<char16_t>(static_cast<int16_t>(number)));
            if (skipFrom == 0) skipUnits = 1;
        } else if (word == u"fonttbl" || word == u"colortbl" || word == u"stylesheet" ||
                   word == u"info" || word == u"pict" || word == u"object") {
            // Only the outermost skipped group is recorded, so nested tables inside it do not move
            // the point where skipping ends.
            if (skipFrom == 0) skipFrom = depth;
        }
    }
    return plat::String(std::u16string_view(out));
}

// ------------------------------------------------------------ the pane

int32_t aRichTextCtrl::DecideFormat(std::u16string_view t) {
    // A text shorter than five characters compares unequal and is treated as plain.
    return t.substr(0, 5) == u"{\\rtf" ? kRtf : kPlain;
}

int32_t aRichTextCtrl::SetText(const plat::String& value, int32_t wanted) {
    format = wanted == kAutomatic ? DecideFormat(value.View()) : wanted;
    text = value;
    // The count is that of the shown text: for RTF it is the length of the extracted plain text,
    // not of the markup.
    return ShownText().GetLength();
}

plat::String aRichTextCtrl::ShownText() const {
    return format == kRtf ? aRtfToPlainText(text.View()) : text;
}

plat::String aRichTextCtrl::ScaleRtfSizes(std::u16string_view s, float factor) {
    static constexpr std::u16string_view kWords[] = {
        u"fs", u"fi", u"fi-", u"li", u"li-", u"tx", u"dn", u"up",
        u"picscalex", u"picscaley", u"picwgoal", u"pichgoal", u"objw", u"objh",
    };
    std::u16string out;
    out.reserve(s.size() * 2 + 2);
    size_t i = 0;
    while (i < s.size()) {
        const char16_t c = s[i++];
        out += c;
        if (c != u'\\') continue;
        for (std::u16string_view w : kWords) {
            // The word must be followed directly by a digit. For "\fi-360", the entry "fi" fails
            // on the "-", then "fi-" matches, and the minus sign is copied as part of the word.
            if (s.substr(i, w.size()) != w || i + w.size() >= s.size() || !IsAsciiDigit(s[i + w.size()]))
                continue;
            out += w;
            i += w.size();
            // The number, as a signed long (the sign belongs to the word).
            long long n = 0;
            while (i < s.size() && IsAsciiDigit(s[i])) {
                // The cap keeps the product with factor within the range of long long.
                if (n < 100000000000LL) n = n * 10 + (s[i] - u'0');
                ++i;
            }
            // For example "\fs20" with the detail scale of 1.36 gives 27.2, which is truncated to
            // "\fs27".
            const double scaled = std::trunc(static_cast<double>(n) * static_cast<double>(factor));
            const std::string digits = std::to_string(static_cast<long long>(scaled));
            for (char d : digits) out += static_cast<char16_t>(d);
            break;
        }
    }
    return plat::String(std::u16string_view(out));
}

// ------------------------------------------------------------ files

void aSaveTextFile(const plat::String& path, const plat::String& text) {
    qelTextFile file;
    file.AppendText(text.c_str(), text.GetLength());
    file.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    // A null single-byte form stands for a text that does not fit code page 1252, and then UTF-8
    // is written instead.
    if (file.GetSingleByteText() == nullptr) {
        file.ConvertToUtf8();
        file.AddBOM(false);
    }
    file.outputPath = path;
    file.SafeSave(false, true);
}

void aSaveSingleByteFile(const plat::String& path, const plat::String& text) {
    qelTextFile file;
    file.AppendText(text.c_str(), text.GetLength());
    file.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    // The conversion happens unconditionally, unlike aSaveTextFile.
    file.ConvertToAnsi();
    file.outputPath = path;
    file.SafeSave(false, true);
}
