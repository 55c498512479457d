// The call point of the syntax checker: one aSyntaxChecker per source,
// with the error and warning viewer presented as a listing on the
// program's console ("FILE:LINE: error XMIV:CODE: message", then the
// counts; in colour on a terminal). The viewer's filter rules apply when
// the SYNTAX option F: names a warning-filter file, and the file is
// rewritten after the listing. Warnings alone do not count as a failure of
// the run; a check that failed without an entry counts as one error.
#include "compiler/CompilerApp.h"
#include "compiler/CompilerWindows.h"
#include "compiler/SyntaxChecker.h"
#include "compiler/SyntaxListing.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/Desktop.h"
#include "platform/WindowService.h"

mivResult aRunSyntaxCheck(aSyntaxCheckRequest& request) {
    aCompilerApp& app = request.app;
    aSyntaxChecker checker;
    checker.inclusionNotes.read = &app.setReadIdentities;
    const plat::String sourcePath = request.sourcePath.Text();
    checker.sourcePath = &sourcePath;
    checker.viewer.filterPath = request.warningFilterPath.Text();
    // A filter file is rewritten after the listing: never one the set reads
    // (a source, its argument or inclusion-directories file, a file a source
    // includes) nor the log. Asked before the check and again once the
    // source's inclusions are read.
    checker.viewer.refuseFilter = [&app](const plat::String& path) {
        if (!app.IsReadBySetOrLog(path)) return false;
        const plat::String message = plat::String::Format(
            u"The syntax warning filter file (SYNTAX F: %s) is a file the set reads or the "
            u"compilation log; it is not used and is left unchanged.",
            path);
        app.log.AddEntry(message, true, false, true);
        app.Echo(message + u"\r\n");
        return true;
    };
    plat::String& filterPath = checker.viewer.filterPath;
    if (!filterPath.IsEmpty() && checker.viewer.refuseFilter(filterPath)) filterPath.Empty();
    checker.viewer.reportMissingFilter = [&app](const plat::String& path) {
        app.WriteLogRecord(aLogRecord::kBadWarningFilter, {path});
    };
    checker.viewer.reportFilterProblem = [&app](const plat::String& message) {
        app.log.AddEntry(message, true, false, true);
        app.Echo(message + u"\r\n");
    };
    const bool colour = plat::ChooseUi() == plat::UiChoice::Terminal;
    aSyntaxListingPresenter listing(colour, [&app](const plat::String& line) {
        app.WriteConsole(line + u"\n");
    });
    // The viewer is a window when the desktop serves, else the listing; the
    // choice is made only when there is something to show.
    struct Choosing : aSyntaxViewerPresenter {
        aSyntaxViewerPresenter* listing;
        void Run(aErrorDetails& viewer) override {
            if (plat::WindowsAreDesktop()) aSyntaxViewerWindow().Run(viewer);
            else listing->Run(viewer);
        }
    } choosing;
    choosing.listing = &listing;
    checker.viewer.presenter = &choosing;
    const mivResult result = checker.Check(request.text, request.ppDefs, request.inclusionDirs);
    request.errors = checker.errorCount;
    request.warnings = checker.warningCount;
    if (result != 0 && request.errors == 0 && request.warnings == 0) request.errors = 1;
    if (result == 0) request.inclusions.Assign(checker.inclusionTable);
    else request.inclusionMessage = checker.inclusionMessage;
    return result;
}
