// The warning-filter file of the viewer: blocks of a "Source File: " line
// with the source's full path and one "code<TAB>line<TAB>file" line per
// known warning, each block ended by an empty line. Only the examined
// source's block is replaced; every other line stays as it was.
#include <string_view>

#include "compiler/ErrorDetails.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "foundation/TextFile.h"
#include "foundation/Utilities.h"

namespace {

using View = std::u16string_view;
constexpr View kHeader = u"Source File:";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The path a source is filed under: its full path.
plat::String FiledPath(const plat::String& sourcePath) {
    if (sourcePath.IsEmpty()) return sourcePath;
    plat::String full = qelFilePath(sourcePath).GetFullPath();
    if (full.IsEmpty()) full = sourcePath;
    full.TrimRight();
    return full;
}

// Index of the header line of the source's block, or -1. Paths compare
// exactly: file names on this system are case-sensitive.
int32_t FindHeader(const std::vector<plat::String>& lines, const plat::String& path) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const View line = lines[i].View();
        if (line.substr(0, kHeader.size()) != kHeader) continue;
        size_t k = kHeader.size();
        while (k < line.size() && IsBlank(line[k])) ++k;
        if (line.substr(k) == path.View()) return static_cast<int32_t>(i);
    }
    return -1;
}

// One past the last line of the block whose header is at h: the ending
// empty line, or the end.
size_t BlockEnd(const std::vector<plat::String>& lines, size_t h) {
    size_t i = h + 1;
    while (i < lines.size() && !lines[i].IsEmpty()) ++i;
    return i;
}

// The leading decimal number of a text, as wtol reads it; 0 when none.
int32_t LeadingNumber(View t) {
    size_t i = 0;
    while (i < t.size() && IsBlank(t[i])) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    uint32_t n = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') n = n * 10u + static_cast<uint32_t>(t[i++] - u'0');
    return static_cast<int32_t>(negative ? 0u - n : n);
}

}  // namespace

void aErrorDetails::LoadFilterLines() {
    filterLoaded = true;
    filterUnusable = false;
    const qelFilePath path(filterPath);
    if (!path.Exists(1)) {
        if (path.Exists(2)) {
            // A folder can be neither read nor replaced.
            filterUnusable = true;
            if (reportFilterProblem)
                reportFilterProblem(plat::String::Format(
                    u"The syntax warning filter (SYNTAX F: %s) is a folder; it is not used.", filterPath));
            return;
        }
        // The lines stay as they are; the file is made when they are saved.
        if (reportMissingFilter) reportMissingFilter(filterPath);
        return;
    }
    qelTextFile file;
    file.inputPath = path;
    const bool read = qelGuardedEntry([&] { file.ReadInput(); }, [](qelFatalError&) {});
    const char16_t* text = nullptr;
    if (read && file.GetLength() > 0) {
        file.DetectEncoding(true, true);
        if (file.GetKind() != 0) text = file.GetWideText();
    }
    if (!read || (file.GetLength() > 0 && text == nullptr)) {
        filterUnusable = true;
        if (reportFilterProblem)
            reportFilterProblem(plat::String::Format(
                read ? u"The syntax warning filter file (SYNTAX F: %s) is not a text file; it is left unchanged."
                     : u"The syntax warning filter file (SYNTAX F: %s) cannot be read; it is left unchanged.",
                filterPath));
        return;
    }
    filterLines.clear();
    if (text == nullptr) return;  // an empty file
    const uint32_t units = file.GetLength() / sizeof(char16_t);
    const View all(text, units);
    // A filter file is plain text: control characters other than TAB and
    // line ends mean some other kind of file.
    bool control = false;
    for (const char16_t c : all)
        if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') control = true;
    if (control) {
        filterUnusable = true;
        if (reportFilterProblem)
            reportFilterProblem(plat::String::Format(
                u"The syntax warning filter file (SYNTAX F: %s) is not a text file; it is left unchanged.",
                filterPath));
        return;
    }
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(u'\n', start);
        if (end == View::npos) end = all.size();
        View line = all.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        // The text after the last line end is a line only when it holds
        // something.
        if (end < all.size() || !line.empty()) filterLines.emplace_back(line);
        start = end + 1;
    }
}

void aErrorDetails::ReadFilterBlock(aSyntaxEntryArray& result, const std::vector<plat::String>& lines,
                                    const plat::String& sourcePath) {
    const int32_t h = FindHeader(lines, FiledPath(sourcePath));
    if (h < 0) return;
    const size_t end = BlockEnd(lines, static_cast<size_t>(h));
    for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
        const View line = lines[i].View();
        const size_t tab1 = line.find(u'\t');
        const size_t tab2 = tab1 == View::npos ? View::npos : line.find(u'\t', tab1 + 1);
        // A line without two TABs is no warning line: passed over.
        if (tab2 == View::npos) continue;
        aSyntaxEntry entry;
        entry.code = LeadingNumber(line.substr(0, tab1));
        entry.line = LeadingNumber(line.substr(tab1 + 1, tab2 - tab1 - 1));
        entry.file = plat::String(line.substr(tab2 + 1));
        result.Add(entry);
    }
}

void aErrorDetails::UpdateFilterLines(std::vector<plat::String>& lines, const aSyntaxEntryArray& entries,
                                      const plat::String& sourcePath) {
    const plat::String filed = FiledPath(sourcePath);
    int32_t h = FindHeader(lines, filed);
    std::vector<plat::String> warnings;
    for (const aSyntaxEntry& e : entries)
        if (aIsSyntaxWarning(e.code))
            warnings.push_back(plat::String::Format(u"%i\t%i\t%s", e.code, e.line, e.file));
    if (h >= 0) {
        const size_t end = BlockEnd(lines, static_cast<size_t>(h));
        lines.erase(lines.begin() + h + 1, lines.begin() + static_cast<std::ptrdiff_t>(end));
        lines.insert(lines.begin() + h + 1, warnings.begin(), warnings.end());
    } else {
        h = static_cast<int32_t>(lines.size());
        lines.push_back(plat::String(u"Source File: ") + filed);
        lines.insert(lines.end(), warnings.begin(), warnings.end());
        lines.emplace_back();
    }
    if (warnings.empty()) {
        // No block for a source without warnings: the header goes, and the
        // separator after it.
        const size_t at = static_cast<size_t>(h);
        const bool separator = at + 1 < lines.size() && lines[at + 1].IsEmpty();
        lines.erase(lines.begin() + h, lines.begin() + h + (separator ? 2 : 1));
    }
}

void aErrorDetails::WriteFilterFile() {
    if (filterPath.IsEmpty() || entries == nullptr) return;
    // Lines never read would drop the other sources' blocks.
    if (!filterLoaded) LoadFilterLines();
    if (filterUnusable) return;
    UpdateFilterLines(filterLines, !fullCopy.IsEmpty() ? fullCopy : *entries, SourcePathText());
    plat::String text;
    for (const plat::String& line : filterLines) {
        text += line;
        text += u"\r\n";
    }
    qelGuardedEntry([&] { aSaveTextFile(filterPath, text); });
}
