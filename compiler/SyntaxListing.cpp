// The listing presenters of the error and warning viewer.
#include "compiler/SyntaxListing.h"

#include "compiler/ErrorDetails.h"

// Returns one line per row the viewer shows, then one line with the error and warning counts. The
// counts line is always the last element, even when there are no rows.
std::vector<plat::String> aSyntaxListingPresenter::Lines(aErrorDetails& viewer, bool colour) {
    std::vector<plat::String> lines;
    for (size_t r = 0; r < viewer.rows.size(); ++r) {
        const aErrorDetails::Row& row = viewer.rows[r];
        // The description code comes from the viewer's entry at the same index when the entry
        // array has one there. Otherwise the row's own code is used.
        const int32_t code = viewer.entries != nullptr && static_cast<int32_t>(r) < viewer.entries->GetCount()
                                 ? (*viewer.entries)[static_cast<int32_t>(r)].code
                                 : row.code;
        // Only a kind of exactly "E" is listed as an error; any other kind is listed as a warning.
        const bool error = row.kind == u"E";
        const char16_t* kind = error ? (colour ? u"\x1b[1;31merror\x1b[0m" : u"error")
                                     : (colour ? u"\x1b[1;34mwarning\x1b[0m" : u"warning");
        lines.push_back(plat::String::Format(u"%s:%ld: %s XMIV:%ld: %s", row.file, row.line, kind, row.code,
                                             viewer.PlainDescription(code)));
    }
    // The counts are refreshed only after the rows are listed. Hidden is what they hold beyond the
    // rows shown: 3 errors and 5 warnings with 6 rows listed gives 2 not shown.
    viewer.CountEntries();
    const int32_t hidden = viewer.errorCount + viewer.warningCount - static_cast<int32_t>(viewer.rows.size());
    plat::String counts = plat::String::Format(u"Errors: %ld   Warnings: %ld", viewer.errorCount, viewer.warningCount);
    if (hidden > 0) counts += plat::String::Format(u"   (%ld known warnings not shown)", hidden);
    lines.push_back(counts);
    return lines;
}

void aSyntaxListingPresenter::Run(aErrorDetails& viewer) {
    viewer.InitDialog();
    // The colour form follows terminal_. Nothing is written when no writer was given, though the
    // viewer is still initialised.
    for (const plat::String& line : Lines(viewer, terminal_))
        if (write_) write_(line);
}
