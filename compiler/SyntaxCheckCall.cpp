// The call point of the syntax checker: SYNTAX mode checks each text source
// with aSyntaxChecker. Its findings are listed on the console (one line per
// error or warning, then the counts) unless QUIET_RUN; a missing or
// unusable warning-filter file goes to the compilation log.
#include "compiler/CompilerApp.h"
#include "compiler/SyntaxChecker.h"
#include "compiler/SyntaxListing.h"

mivResult aRunSyntaxCheck(aSyntaxCheckRequest& request) {
    aCompilerApp& app = request.app;
    aSyntaxChecker checker;
    const plat::String path = request.sourcePath.Text();
    checker.sourcePath = &path;
    checker.viewer.filterPath = request.warningFilterPath.Text();
    checker.viewer.reportMissingFilter = [&app](const plat::String& filter) {
        app.WriteLogRecord(aLogRecord::kBadWarningFilter, {filter});
    };
    checker.viewer.reportFilterProblem = [&app](const plat::String& message) {
        app.log.AddEntry(message, true, true, true);
        app.Echo(message + u"\r\n");
    };
    aSyntaxListingPresenter listing(false, [&app](const plat::String& line) {
        app.Echo(line + u"\r\n");
    });
    checker.viewer.presenter = &listing;
    const mivResult result = checker.Check(request.text, request.ppDefs, request.inclusionDirs);
    request.errors = checker.errorCount;
    request.warnings = checker.warningCount;
    if (result == 0) {
        request.inclusions.Assign(checker.inclusionTable);
    } else if (request.errors == 0 && request.warnings == 0) {
        // A failure the checker found no entry for still counts as one.
        request.errors = 1;
    }
    return result;
}
