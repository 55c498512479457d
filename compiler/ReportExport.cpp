// Export of the viewer's rows: an RTF report from the report template, or a
// TAB-separated text. Outside text put into RTF (paths, file names,
// messages) is escaped, so it cannot change the document's structure.
#include <ctime>
#include <string_view>

#include "compiler/ErrorDetails.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

namespace {

using View = std::u16string_view;


// Answers the absolute form of the path; an empty path, or one whose full form comes back empty,
// is returned unchanged.
plat::String FullPath(const plat::String& path) {
    if (path.IsEmpty()) return path;
    plat::String full = qelFilePath(path).GetFullPath();
    return full.IsEmpty() ? path : full;
}

}  // namespace

// The report comes from the template pieces cut from resource 108: the header with %1% the date
// and %2% the source path, then one line per row, then the tail.
plat::String aErrorDetails::BuildRtfReport(const std::tm& now) const {
    char stamp[32];
    // The stamp has 19 characters (year/month/day hour:minute:second), well inside the 32-byte
    // buffer.
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &now);
    const plat::String date = plat::String::FromUtf8(stamp);
    const plat::String source = aRtfEscape(FullPath(sourceField).View());
    // The date needs no escaping because it holds only digits, slashes, a blank and colons.
    plat::String out = aFillPlaceholders(reportHeader.View(), {date.View(), source.View()});
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        plat::String message, description;
        DescribeEntry(static_cast<int32_t>(r), message, description);
        // The code and line are printed as unsigned, so a negative number would appear in its
        // 32-bit form, -1 as 4294967295.
        const plat::String code = plat::String::Format(u"%u", static_cast<uint32_t>(row.code));
        const plat::String line = plat::String::Format(u"%u", static_cast<uint32_t>(row.line));
        const plat::String file = aRtfEscape(row.file.View());
        const plat::String kind = aRtfEscape(row.kind.View());
        // Any kind other than "E" takes the warning line. Its placeholders are %1% the user's
        // mark, %2% the kind, %3% the code, %4% the line, %5% the file and %6% the description.
        // The description is inserted without escaping because DescribeEntry already gives it as
        // RTF.
        out += aFillPlaceholders((row.kind == u"E" ? reportErrorLine : reportWarningLine).View(),
                        {row.checked ? View(u"*") : View(u""), kind.View(), code.View(), line.View(),
                         file.View(), description.View()});
    }
    out += reportTail;
    return out;
}

// The plain export uses the short message, not the RTF description, and escapes nothing. Its
// header row starts with an empty column that lines up with the mark column.
plat::String aErrorDetails::BuildTextReport() const {
    plat::String out = plat::String::Format(u"Source File: %s\r\n\tEW\tCode\tLine\tFile\tError/Warning Message\r\n",
                                            FullPath(sourceField));
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        plat::String message, description;
        DescribeEntry(static_cast<int32_t>(r), message, description);
        out += plat::String::Format(u"%s\t%s\t%u\t%u\t%s\t%s\r\n", row.checked ? u"*" : u"", row.kind,
                                    static_cast<uint32_t>(row.code), static_cast<uint32_t>(row.line), row.file,
                                    message);
    }
    return out;
}

plat::String aErrorDetails::AskExportPath() {
    plat::FileDialog dialog;
    dialog.open = false;
    dialog.defaultExtension = u"rtf";
    dialog.fileName = u"XMIVSyntaxEW.rtf";
    dialog.flags = plat::OFN_HIDEREADONLY | plat::OFN_NOCHANGEDIR | plat::OFN_OVERWRITEPROMPT;
    dialog.filter = u"RTF Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    // Cancelling the dialog answers an empty path, which OnExport takes as no export.
    if (plat::RunFileDialog(dialog) != plat::IDOK) return plat::String();
    return dialog.GetPathName();
}

void aErrorDetails::OnExport() {
    const plat::String path = askExportPath ? askExportPath() : AskExportPath();
    if (path.IsEmpty()) return;
    // The comparison is case-sensitive, so "list.RTF" is written as text.
    Export(path, qelFilePath(path).GetExtension() == u"rtf");
}

void aErrorDetails::Export(const plat::String& path, bool asRtf) {
    // Whatever the save functions raise is left to qelGuardedEntry, so a failed write does not
    // leave this method through an exception.
    qelGuardedEntry([&] {
        if (asRtf) {
            // Without a template there is nothing to fill: an empty file.
            const plat::String text =
                reportHeader.IsEmpty() && reportErrorLine.IsEmpty() ? plat::String()
                                                                      : BuildRtfReport(plat::LocalTime(plat::Clock().Now()));
            // RTF goes out in code page 1252 without checking whether each character fits. The
            // escaped parts are plain ASCII and lose nothing this way.
            aSaveSingleByteFile(path, text);
        } else {
            // The text report may hold characters beyond code page 1252, so aSaveTextFile chooses
            // the encoding.
            aSaveTextFile(path, BuildTextReport());
        }
    });
}
