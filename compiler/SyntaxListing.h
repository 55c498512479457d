// The terminal and batch presenters of the error and warning viewer: they
// list the rows the viewer shows (its "new only" filter applied) in the
// form editors and CI parse, "FILE:LINE: error XMIV:CODE: message", then
// the counts of all entries. The terminal form marks "error" and "warning"
// in colour; the batch form is plain text.
#pragma once

#include <functional>
#include <vector>

#include "compiler/SyntaxChecker.h"
#include "platform/String.h"

class aSyntaxListingPresenter : public aSyntaxViewerPresenter {
public:
    using Writer = std::function<void(const plat::String& line)>;

    // Each line is handed to write without its line end.
    aSyntaxListingPresenter(bool terminal, Writer write) : terminal_(terminal), write_(std::move(write)) {}
    void Run(aErrorDetails& viewer) override;
    // The lines for a viewer that has run InitDialog (the counts included).
    static std::vector<plat::String> Lines(aErrorDetails& viewer, bool colour);

private:
    bool terminal_;
    Writer write_;
};
