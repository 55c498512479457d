/*
 * Looks up numbered message texts in a UTF-8 library file and fills one argument into them. A
 * look-up tries the caller's file, then the default file beside the program, and uses the built-in
 * table only when neither file could be opened. The first file that opens decides the result, even
 * when it lacks the number. Each read goes line by line through ParseLine, Unescape and Limited,
 * and stops at the first line with the number.
 */
#include "platform/MessageTexts.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/OrdinaryFile.h"
#include "platform/Path.h"
#include "platform/Program.h"

namespace plat {

const char16_t kMessageTextsFileName[] = u"MsgTexts.txt";

namespace {

// Limited keeps the first 999 UTF-16 units, so a text of 1200 units comes back as 999.
constexpr int kMaxTextUnits = 999;

// One entry of the built-in table; BuiltInMessageText scans the table in order and takes the first
// entry with the number.
struct BuiltIn {
    uint32_t number;
    const char16_t* text;
};

// The system's own texts for the codes it raises.
constexpr BuiltIn kBuiltInTexts[] = {
    {1, u"Not enough memory: the request for more memory was cancelled."},
    {10, u"The file \"%s\" cannot be opened."},
    {12, u"The file \"%s\" cannot be written."},
    {13, u"The file \"%s\" cannot be read."},
    {18, u"Not found: %s."},
    {21, u"The backup copy \"%s\" cannot be made."},
    {22, u"The folder \"%s\" cannot be created."},
    {24, u"The temporary folder cannot be found."},
    {33, u"The file path \"%s\" is not valid."},
    {50, u"A drawing object cannot be created."},
    {51, u"A system call failed."},
    {102, u"A system exception occurred."},
    {103, u"An unexpected exception occurred."},
};

String Limited(String text) {
    if (text.GetLength() > kMaxTextUnits) text = text.Left(kMaxTextUnits);
    return text;
}

// The text part of a line with its escapes resolved.
std::u16string Unescape(std::u16string_view raw) {
    std::u16string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        char16_t ch = raw[i];
        // A backslash before any other character, or at the very end, stays as it is: "a\qb" is
        // unchanged. Each escape takes its two characters together, so "\\n" (backslash,
        // backslash, n) gives a backslash and a plain "n", not a line break.
        if (ch == u'\\' && i + 1 < raw.size()) {
            char16_t next = raw[i + 1];
            if (next == u'n') { out.push_back(u'\n'); ++i; continue; }
            if (next == u't') { out.push_back(u'\t'); ++i; continue; }
            if (next == u'\\') { out.push_back(u'\\'); ++i; continue; }
        }
        out.push_back(ch);
    }
    return out;
}

// Parses "number<TAB>text"; false for comment, blank and malformed lines.
bool ParseLine(std::string_view line, uint32_t& number, std::string_view& text) {
    // Removes the carriage return of CRLF files before the line is checked.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return false;
    size_t i = 0;
    uint64_t value = 0;
    // Digits are added up in 64 bits and the line is rejected as soon as the value passes
    // UINT32_MAX, so "4294967296<TAB>x" fails instead of wrapping to 0.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        if (value > UINT32_MAX) return false;
        ++i;
    }
    // At least one digit is needed, with the tab right after the last one: "12 text", "
    // 12<TAB>text" and "<TAB>text" fail. "12<TAB>" passes with an empty text.
    if (i == 0 || i >= line.size() || line[i] != '\t') return false;
    number = static_cast<uint32_t>(value);
    text = line.substr(i + 1);
    return true;
}

}  // namespace

bool ReadMessageTextFile(const String& filePath, uint32_t number, String& text, bool& found) {
    // The outputs are reset first, so every false return leaves an empty text with found false.
    text.Empty();
    found = false;
    // An empty path counts as a file that cannot be read, so LookupMessageText goes on to the next
    // source.
    if (filePath.IsEmpty()) return false;
    // Only an ordinary file is read: a named pipe under the name would hold
    // the open until someone writes it.
    std::FILE* file = OpenOrdinaryFileToRead(PathToNative(filePath));
    if (file == nullptr) return false;
    std::string line;
    bool first = true;
    bool done = false;
    char chunk[4096];
    auto consume = [&](std::string_view raw) {
        if (first) {
            first = false;
            // A UTF-8 byte order mark is removed only from the first line, where an editor may put
            // it.
            if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
        }
        uint32_t lineNumber = 0;
        std::string_view body;
        if (ParseLine(raw, lineNumber, body) && lineNumber == number) {
            // The text is converted to UTF-16 and unescaped before it is cut, so the 999-unit
            // limit counts the resolved characters.
            text = Limited(String(std::u16string_view(Unescape(Utf8ToUtf16(body)))));
            found = true;
            done = true;
        }
    };
    while (!done && std::fgets(chunk, sizeof chunk, file) != nullptr) {
        line.append(chunk);
        // fgets gives at most 4095 bytes per call, so a chunk with no newline at its end is part
        // of a longer line that is still being read, unless the file has ended.
        if (line.empty() || line.back() != '\n') {
            if (!std::feof(file)) continue;  // the rest of a long line follows
        } else {
            line.pop_back();
        }
        consume(line);
        line.clear();
    }
    // Handles the last line when fgets stops without a newline before end of file was seen, for
    // example a final line that exactly filled the chunk.
    if (!done && !line.empty()) consume(line);
    std::fclose(file);
    // True even when the number was absent: the file was read, and found tells the caller the
    // rest.
    return true;
}

String DefaultMessageTextsPath() {
    String folder = ProgramFolder();
    // With no program folder the path is empty, which ReadMessageTextFile treats as unreadable.
    if (folder.IsEmpty()) return String();
    if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != u'/') folder += u'/';
    // The ".." is left in place. For example, "/opt/app/bin" gives
    // "/opt/app/bin/../System/MsgTexts.txt".
    return folder + u"../System/" + String(kMessageTextsFileName);
}

String LookupMessageText(const String& libraryPath, uint32_t number) {
    String text;
    bool found = false;
    // A readable library file is final: a number it lacks gives an empty text, not the default
    // file's text.
    if (!libraryPath.IsEmpty() && ReadMessageTextFile(libraryPath, number, text, found))
        return text;
    if (ReadMessageTextFile(DefaultMessageTextsPath(), number, text, found)) return text;
    return BuiltInMessageText(number);
}

String BuiltInMessageText(uint32_t number) {
    for (const BuiltIn& entry : kBuiltInTexts) {
        if (entry.number == number) return String(entry.text);
    }
    return String();
}

String SubstituteMessageArgument(const String& text, const String& argument) {
    std::u16string_view in = text.View();
    // With no "%" at all, the input string itself is handed back.
    if (in.find(u'%') == std::u16string_view::npos) return text;
    std::u16string out;
    out.reserve(in.size() + argument.View().size());
    bool substituted = false;
    for (size_t i = 0; i < in.size(); ++i) {
        // A "%" as the last character, and "%" before any letter other than "s", is copied as it
        // is.
        if (in[i] == u'%' && i + 1 < in.size()) {
            if (in[i + 1] == u'%') {
                out.push_back(u'%');
                ++i;
                continue;
            }
            // Only the first "%s" takes the argument, and the argument is not scanned again. For
            // example, "%s and %s, 100%%" with "x" gives "x and %s, 100%".
            if (in[i + 1] == u's' && !substituted) {
                out.append(argument.View());
                substituted = true;
                ++i;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return String(std::u16string_view(out));
}

}  // namespace plat
