/*
 * Builds and drives the debugger's two windows: the debug dialog and the source viewer, each made
 * from a template and shown as a modeless dialog of the window service. Open stores the dialog and
 * viewer and installs callbacks that turn button ids into calls on the dialog. The change
 * notifications write into the debug window's items and do nothing while it does not exist.
 * TextShown and MarkChanged rebuild the viewer's whole RTF document and scroll it to the mark.
 * Close ends both windows and clears the stored pointers; the destructor calls it, so a presenter
 * left open is closed.
 */
#include "applib/DebugWindows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/MessageBox.h"
#include "platform/Program.h"
#include "platform/WindowService.h"

namespace {

using K = plat::ControlKind;
using P = aWindowDebugPresenter;

// RTF of a run of text: control characters escaped, line ends as \par,
// characters beyond ASCII as \uN?.
void AppendRtfText(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\n') {
            out += "\\par\n";
        } else if (c == u'\r') {
            // CR is dropped because LF alone makes the paragraph break, so a CRLF pair gives one
            // \par; MarkPosition subtracts the same CRs.
            continue;
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
}

// COLORREF (0x00bbggrr, with the palette-relative flag) as an RTF colour.
std::string RtfColour(uint32_t colour) {
    // The masks ignore the top byte, so the palette-relative flag never shows: 0x000000FF gives
    // \red255\green0\blue0;.
    char text[64];
    std::snprintf(text, sizeof text, "\\red%u\\green%u\\blue%u;", colour & 0xFFu,
                  (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu);
    return text;
}

}  // namespace

aWindowDebugPresenter::aWindowDebugPresenter() = default;

aWindowDebugPresenter::~aWindowDebugPresenter() { Close(); }

plat::DialogTemplate aWindowDebugPresenter::DebugTemplate() {
    plat::DialogTemplate t;
    t.id = 101;
    t.caption = u"MIV Debug";
    t.cx = 393;
    t.cy = 161;
    const uint32_t v = plat::WS_CHILD | plat::WS_VISIBLE;
    const uint32_t button = v | plat::WS_TABSTOP;
    const uint32_t pane = v | plat::ES_MULTILINE | plat::ES_READONLY | plat::WS_VSCROLL | plat::WS_BORDER;
    t.add(1002, K::Static, u"Actions", 3, 4, 24, 8, v);
    // Without WS_VISIBLE the PAUSED label starts hidden; PausedChanged shows and hides it.
    t.add(P::kPausedLabel, K::Static, u"PAUSED", 92, 3, 35, 10,
          plat::WS_CHILD | plat::SS_CENTER | plat::SS_SUNKEN);
    t.add(1003, K::Static, u"Stack", 135, 5, 20, 8, v);
    t.add(P::kActions, K::Edit, u"", 3, 14, 124, 96, pane);
    t.add(P::kStack, K::Edit, u"", 135, 14, 255, 96, pane);
    t.add(1008, K::Static, u"Return Code:", 4, 115, 43, 8, v);
    t.add(P::kReturnCode, K::Edit, u"", 49, 113, 223, 12, v | plat::ES_READONLY | plat::WS_BORDER);
    // The Line label and field also start hidden until LineChanged shows them.
    t.add(P::kLineLabel, K::Static, u"Line:", 275, 115, 16, 8, plat::WS_CHILD);
    t.add(P::kLine, K::Edit, u"", 293, 115, 28, 12, plat::WS_CHILD | plat::WS_BORDER);
    t.add(P::kDo, K::Button, u"&Do", 2, 129, 20, 12, button);
    // ES_WANTRETURN makes Enter add a line to the command instead of pressing a button; Do passes
    // the caret's line along with the text.
    t.add(P::kCommand, K::Edit, u"", 23, 129, 367, 12,
          v | plat::WS_TABSTOP | plat::ES_MULTILINE | plat::ES_WANTRETURN | plat::WS_BORDER);
    t.add(P::kContinue, K::Button, u"&Continue", 2, 146, 35, 14, button);
    t.add(P::kStep, K::Button, u"&Step", 38, 146, 35, 14, button);
    t.add(P::kSkip, K::Button, u"S&kip", 74, 146, 35, 14, button);
    t.add(P::kSilentContinue, K::Button, u"S&ilent Continue ", 110, 146, 60, 14, button);
    t.add(P::kShowOnlyExec, K::CheckBox, u"Show only EXEC actions.", 177, 148, 96, 10,
          button | plat::BS_AUTOCHECKBOX);
    t.add(P::kAbort, K::Button, u"&Abort", 355, 146, 35, 14, button);
    return t;
}

plat::DialogTemplate aWindowDebugPresenter::ViewerTemplate() {
    plat::DialogTemplate t;
    t.id = 102;
    t.caption = u"SOURCE";
    // A maximised frame that can be resized (restored: about 990 by 630
    // pixels), the view filling it.
    t.cx = 566;
    t.cy = 315;
    t.style = plat::WS_OVERLAPPEDWINDOW | plat::WS_VISIBLE | plat::WS_MAXIMIZE;
    t.add(P::kSourceText, K::RichEdit, u"", 0, 0, 566, 315,
          plat::WS_CHILD | plat::WS_VISIBLE | plat::ES_READONLY | plat::WS_VSCROLL);
    return t;
}

std::string aWindowDebugPresenter::ViewerRtf(const mivTraceViewer& viewer) {
    std::string face = viewer.GetFace().ToUtf8();
    // The colour table starts with an empty entry (index 0, the default colour), so the four
    // colours are indices 1 to 4 as used by \cf1, \highlight2, \cf3 and \highlight4 below. \fs24
    // is in half points, so the font is 12 points.
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern " + face + ";}}";
    out += "{\\colortbl;" + RtfColour(mivTraceViewer::kCommentColour) +
           RtfColour(mivTraceViewer::kCommentBackground) + RtfColour(viewer.GetMarkColour()) +
           RtfColour(mivTraceViewer::kMarkBackground) + "}\n\\f0\\fs24 ";
    const std::u16string_view text = viewer.GetShownText().View();
    const int32_t size = static_cast<int32_t>(text.size());
    // Without a mark both ends are -1, so at >= -1 && at < -1 never holds and no piece is marked.
    const int32_t markStart = viewer.HasMark() ? viewer.GetHighlightStart() : -1;
    const int32_t markEnd = viewer.HasMark() ? markStart + viewer.GetHighlightLength() : -1;
    // Walk the text in pieces that change at comment and mark borders. The
    // comment ranges are in text order and the walk only goes forward, so
    // one index into them serves.
    const auto& comments = viewer.GetComments();
    size_t next = 0;
    auto inComment = [&](int32_t at) {
        while (next < comments.size() && comments[next].first + comments[next].second <= at) ++next;
        return next < comments.size() && at >= comments[next].first;
    };
    int32_t at = 0;
    while (at < size) {
        const bool mark = at >= markStart && at < markEnd;
        const bool comment = !mark && inComment(at);
        // A piece grows while neither flag changes. Inside the mark the comment test is false, so
        // the mark wins over a comment. Text "ab#cd", comment (2,3), mark (3,1): pieces [0,2)
        // plain, [2,3) comment, [3,4) mark, [4,5) comment.
        int32_t end = at + 1;
        while (end < size && (end >= markStart && end < markEnd) == mark &&
               (!mark && inComment(end)) == comment)
            ++end;
        // Each piece is its own group, so bold and colours end with its closing brace.
        if (mark) out += "{\\b\\cf3\\highlight4 ";
        else if (comment) out += "{\\cf1\\highlight2 ";
        else out += "{";
        AppendRtfText(out, text.substr(static_cast<size_t>(at), static_cast<size_t>(end - at)));
        out += "}";
        at = end;
    }
    out += "}";
    return out;
}

void aWindowDebugPresenter::Open(mivDebugDialog& dialog, mivTraceViewer& viewer) {
    dialog_ = &dialog;
    viewer_ = &viewer;
    debugWindow_ = std::make_unique<plat::Dialog>(DebugTemplate());
    // The check box starts from the dialog's show-only-EXEC setting; the return code starts as
    // SUCCESS until ReturnCodeChanged.
    debugWindow_->onInit = [this](plat::Dialog& d) {
        if (plat::Window* check = d.Item(kShowOnlyExec))
            check->SetCheck(dialog_ != nullptr && dialog_->GetShowOnlyExec() ? 1 : 0);
        d.SetItemText(kReturnCode, u"SUCCESS");
        return true;
    };
    debugWindow_->onCommand = [this](plat::Dialog& d, int id, int) {
        // Close sets dialog_ to null, so a command arriving after it is left unhandled.
        if (dialog_ == nullptr) return false;
        switch (id) {
        case kStep: dialog_->OnStep(); return true;
        case kContinue: dialog_->OnContinue(); return true;
        case kSkip: dialog_->OnSkip(); return true;
        case kSilentContinue: dialog_->OnSilentContinue(); return true;
        case kAbort: dialog_->OnAbort(); return true;
        case kShowOnlyExec:
            if (plat::Window* check = d.Item(kShowOnlyExec))
                dialog_->SetShowOnlyExec(check->GetCheck() != 0);
            return true;
        case kDo:
            // OnDo reads commandText and caretLine, so both are set before it runs.
            dialog_->commandText = d.ItemText(kCommand);
            if (plat::Window* command = d.Item(kCommand)) dialog_->caretLine = command->CaretLine();
            dialog_->OnDo();
            return true;
        case 2:  // Esc or the close box
            dialog_->RequestClose();
            return false;
        default: return false;
        }
    };
    // The dialog stands at the lower right of the screen.
    const plat::Size screen = plat::Windows().ScreenSize();
    // Example: a 1920 by 1080 screen and a 600 by 300 window give left 1300 and top 730. With an
    // unknown screen size the window keeps its own place.
    if (screen.cx > 0 && screen.cy > 0) {
        const plat::Rect r = debugWindow_->GetRect();
        const int32_t left = screen.cx - r.Width() - 20;
        const int32_t top = screen.cy - r.Height() - 50;
        debugWindow_->SetRect(plat::Rect{left, top, left + r.Width(), top + r.Height()});
        debugWindow_->positioned = true;
    }
    // The trace shown so far (the newest lines).
    TakeNewestLines(dialog);
    debugWindow_->SetItemText(kActions, actions_);
    viewerWindow_ = std::make_unique<plat::Dialog>(ViewerTemplate());
    viewerWindow_->onCommand = [this](plat::Dialog&, int id, int) {
        // The close box only tells the viewer; returning true keeps the window open.
        if (id == 2 && viewer_ != nullptr) {
            viewer_->OnClose();
            return true;  // the viewer stays
        }
        return false;
    };
    // The dialog first: it is the window a person (or the desktop's
    // autopilot) works in.
    plat::Windows().ShowModeless(*debugWindow_);
    plat::Windows().ShowModeless(*viewerWindow_);
}

void aWindowDebugPresenter::TakeNewestLines(mivDebugDialog& dialog) {
    actions_ = plat::String();
    actionLines_ = 0;
    const auto& lines = dialog.GetTraceLines();
    // With 2500 trace lines the copy starts at 1500 and takes the newest 1000; with 300 it takes
    // all of them.
    for (size_t i = lines.size() > kShownLines ? lines.size() - kShownLines : 0; i < lines.size(); ++i) {
        actions_ += lines[i];
        actions_ += u"\r\n";
        ++actionLines_;
    }
}

void aWindowDebugPresenter::Close() {
    // Only windows not yet ended are ended; one Pump lets the window service handle the ends while
    // the dialog objects still exist, before the resets free them.
    if (debugWindow_ && !debugWindow_->Ended()) debugWindow_->EndDialog(2);
    if (viewerWindow_ && !viewerWindow_->Ended()) viewerWindow_->EndDialog(2);
    if (debugWindow_ || viewerWindow_) plat::Windows().Pump();
    debugWindow_.reset();
    viewerWindow_.reset();
    dialog_ = nullptr;
    viewer_ = nullptr;
}

void aWindowDebugPresenter::Pump(mivDebugDialog& dialog, int milliseconds) {
    plat::Windows().Pump();
    // It sleeps only while a pause waits for an answer. While stepping, aborting or running it
    // returns right after the pump. milliseconds times 1000 gives microseconds for usleep.
    if (dialog.IsPaused() && !dialog.IsStepRequested() && !dialog.IsAborting())
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

void aWindowDebugPresenter::TraceLine(mivDebugDialog& dialog, const plat::String& line) {
    if (!debugWindow_) return;
    // The field grows line by line up to 2000 lines; the next call rebuilds it from the dialog's
    // newest 1000, which brings the count back down.
    if (actionLines_ >= 2 * kShownLines) {
        // Trimmed back to the newest lines (the field is replaced once
        // every kShownLines lines; otherwise it only grows at its end).
        TakeNewestLines(dialog);
    } else {
        actions_ += line;
        actions_ += u"\r\n";
        ++actionLines_;
    }
    debugWindow_->SetItemText(kActions, actions_);
    // The newest line stays in view.
    if (plat::Window* pane = debugWindow_->Item(kActions)) pane->ScrollToEnd();
}

void aWindowDebugPresenter::UpdateTexts(mivDebugDialog& dialog) {
    if (!debugWindow_) return;
    // The stack pane is written only when its text differs from the dialog's.
    if (debugWindow_->ItemText(kStack) != dialog.GetStackText())
        debugWindow_->SetItemText(kStack, dialog.GetStackText());
}

void aWindowDebugPresenter::StackChanged(mivDebugDialog& dialog) { UpdateTexts(dialog); }

void aWindowDebugPresenter::ReturnCodeChanged(mivDebugDialog& dialog) {
    if (!debugWindow_) return;
    debugWindow_->SetItemText(kReturnCode, dialog.GetReturnCodeText());
    if (plat::Window* edit = debugWindow_->Item(kReturnCode)) {
        // 0x000000FF is red in the 0x00bbggrr order: error codes show red, others black.
        edit->textColor = dialog.IsReturnCodeError() ? 0x000000FFu : 0x00000000u;
        edit->SetText(dialog.GetReturnCodeText());
    }
}

void aWindowDebugPresenter::LineChanged(mivDebugDialog& dialog) {
    if (!debugWindow_) return;
    // Hidden, the field keeps its last number; it is rewritten only while the line is shown.
    if (dialog.IsLineShown())
        debugWindow_->SetItemText(kLine, plat::String::FromUtf8(std::to_string(dialog.GetLine())));
    if (plat::Window* label = debugWindow_->Item(kLineLabel)) label->Show(dialog.IsLineShown());
    if (plat::Window* line = debugWindow_->Item(kLine)) line->Show(dialog.IsLineShown());
}

void aWindowDebugPresenter::PausedChanged(mivDebugDialog& dialog, bool shown) {
    if (!debugWindow_) return;
    if (shown) UpdateTexts(dialog);
    if (plat::Window* label = debugWindow_->Item(kPausedLabel)) {
        label->textColor = 0x00000000u;
        // The PAUSED label is black on red.
        label->backColor = 0x000000FFu;
        label->Show(shown);
    }
}

void aWindowDebugPresenter::ShowMessage(mivDebugDialog&, const plat::String& text, bool error) {
    plat::ShowMessageBox(text, plat::GetApplicationName(), error ? 0x42010u : 0x42040u);
}

int32_t aWindowDebugPresenter::MarkPosition(const mivTraceViewer& viewer) {
    // Example: text "a\r\nb\r\nc" with the highlight at 6 (the c) has two CRs before it, giving 4
    // in the CR-free document. The start is clamped to 0 through the text's length first.
    if (!viewer.HasMark()) return 0;
    // The document leaves out the text's CR characters.
    const std::u16string_view text = viewer.GetShownText().View();
    const size_t start = std::min<size_t>(static_cast<size_t>(std::max(0, viewer.GetHighlightStart())), text.size());
    int32_t position = static_cast<int32_t>(start);
    for (size_t i = 0; i < start; ++i)
        if (text[i] == u'\r') --position;
    return position;
}

void aWindowDebugPresenter::TextShown(mivTraceViewer& viewer) {
    if (!viewerWindow_) return;
    if (viewerWindow_->GetText() != viewer.GetTitle()) viewerWindow_->SetText(viewer.GetTitle());
    plat::Window* pane = viewerWindow_->Item(kSourceText);
    if (pane == nullptr) return;
    // The mask drops the top byte, the palette-relative flag.
    pane->backColor = mivTraceViewer::kBackground & 0xFFFFFFu;
    // Every mark change rebuilds the whole document, because MarkChanged calls this method.
    pane->SetText(plat::String::FromUtf8(ViewerRtf(viewer)));
    // The marked token about half-way down.
    pane->ScrollTo(MarkPosition(viewer));
}

void aWindowDebugPresenter::MarkChanged(mivTraceViewer& viewer) { TextShown(viewer); }

void aWindowDebugPresenter::Beep(mivTraceViewer&) { plat::MessageBoxes().Beep(0xFFFFFFFFu); }
