// The compiler's dialogs as windows.
#include "compiler/CompilerWindows.h"

#include "applib/ThemedButton.h"
#include "compiler/ErrorDetails.h"
#include "foundation/PaintedControls.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"
#include "platform/WindowService.h"

using namespace plat;

namespace {

constexpr uint32_t kVisible = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kOwnerDrawn = kVisible | WS_TABSTOP | BS_OWNERDRAW;
constexpr COLORREF kNavy = PALETTERGB(0, 0, 128);

}  // namespace

// Does nothing when the template has no control with this id. The dialog owns the part it adds,
// and the part takes over the existing control.
void aAttachThemedButton(Dialog& d, int id, COLORREF color) {
    Window* w = d.Item(id);
    if (!w) return;
    aThemedButton& b = d.AddPart(std::make_shared<aThemedButton>());
    b.textColor = color;
    b.Attach(*w);
}

void aAttachTitleLabel(Dialog& d, int id, bool bold) {
    Window* w = d.Item(id);
    if (!w) return;
    qelColorLabel& label = d.AddPart(std::make_shared<qelColorLabel>());
    label.textColor = kNavy;
    label.logFont = LogFont{};
    // A negative height asks for a character height of 11 logical units, not a cell height.
    label.logFont.height = -11;
    label.logFont.weight = bold ? FW_BOLD : FW_NORMAL;
    label.logFont.underline = 1;
    label.logFont.SetFaceName(u"MS Shell Dlg");
    label.Attach(*w);
}

// ---------------------------------------------------------------- error and warning viewer

DialogTemplate aErrorDetailsTemplate() {
    using E = aErrorDetails;
    DialogTemplate t;
    t.id = 104;
    t.caption = u"XMIV Compiler [Syntax Errors/Warnings]";
    t.cx = 284;
    t.cy = 202;
    t.add(E::kTitle, ControlKind::Static, u"XMIV Source File Syntax Errors and Warnings", 12, 11, 261, 15,
          kVisible | SS_CENTER);
    t.add(1072, ControlKind::Static, u"Source:", 9, 27, 26, 8, kVisible | SS_RIGHT);
    t.add(E::kSourceField, ControlKind::Edit, u"", 37, 26, 236, 12, kVisible | WS_BORDER | ES_READONLY);
    // The check-box style lets rows be ticked; the notify handler copies the ticks back into the
    // model.
    t.add(E::kList, ControlKind::ListView, u"", 10, 41, 264, 74, kVisible | WS_BORDER, LVS_EX_CHECKBOXES);
    t.add(1073, ControlKind::Static, u"Error or warning message:", 11, 118, 94, 8);
    t.add(E::kNewWarnings, ControlKind::CheckBox, u"New warnings", 216, 117, 56, 10, kVisible | BS_AUTOCHECKBOX);
    t.add(E::kPane, ControlKind::RichEdit, u"", 10, 128, 263, 46,
          kVisible | WS_BORDER | WS_VSCROLL | ES_READONLY | ES_MULTILINE);
    t.add(1085, ControlKind::Static, u"", 4, 184, 276, 16, WS_CHILD | WS_VISIBLE | SS_SUNKEN);
    t.add(E::kExport, ControlKind::Button, u"&Export", 6, 186, 29, 12, kOwnerDrawn);
    t.add(E::kFirst, ControlKind::Button, u"First", 36, 186, 23, 12, kVisible | WS_TABSTOP);
    t.add(E::kPrevious, ControlKind::Button, u"Previous", 60, 186, 36, 12, kVisible | WS_TABSTOP);
    t.add(E::kNext, ControlKind::Button, u"Next", 96, 186, 23, 12, kVisible | WS_TABSTOP);
    t.add(E::kLast, ControlKind::Button, u"Last", 120, 186, 22, 12, kVisible | WS_TABSTOP);
    t.add(E::kInfo, ControlKind::Button, u"&Info", 142, 186, 21, 12, kOwnerDrawn);
    // Without WS_VISIBLE these two buttons start hidden and disabled.
    t.add(1070, ControlKind::Button, u"[Process]", 170, 186, 32, 12, WS_CHILD | WS_DISABLED);
    t.add(1, ControlKind::Button, u"[OK]", 204, 186, 17, 12, WS_CHILD | WS_DISABLED | BS_DEFPUSHBUTTON);
    t.add(E::kHelp, ControlKind::Button, u"&Help", 228, 186, 23, 12, kOwnerDrawn);
    t.add(E::kClose, ControlKind::Button, u"&Close", 252, 186, 26, 12, kOwnerDrawn);
    return t;
}

namespace {

// Each companion window holds one rich edit over its whole area, so kDetailText and kInfoText can
// share id 100.
DialogTemplate TextWindowTemplate(int id, const char16_t* caption) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    t.cx = 300;
    t.cy = 220;
    t.add(aSyntaxViewerDialogs::kDetailText, ControlKind::RichEdit, u"", 0, 0, 300, 220,
          kVisible | WS_VSCROLL | ES_MULTILINE | ES_READONLY);
    return t;
}

}  // namespace

aSyntaxViewerDialogs::aSyntaxViewerDialogs(aErrorDetails& viewer) : viewer_(viewer) {
    using E = aErrorDetails;
    main_ = std::make_unique<Dialog>(aErrorDetailsTemplate());
    Dialog& d = *main_;
    aAttachThemedButton(d, E::kExport, PALETTERGB(0x66, 0, 0x99));
    aAttachThemedButton(d, E::kInfo, PALETTERGB(0x66, 0, 0x99));
    aAttachThemedButton(d, E::kHelp, PALETTERGB(0x66, 0, 0x99));
    aAttachThemedButton(d, E::kClose, PALETTERGB(0, 0x80, 0));
    aAttachTitleLabel(d, E::kTitle, true);
    if (Window* list = d.Item(E::kList)) list->SetColumns({u"Type", u"Code", u"Line", u"File"});
    // Syncs once on creation, so the first paint shows the model's state.
    d.onInit = [this](Dialog&) {
        Sync();
        return true;
    };
    // Each button calls its model handler and then syncs again. Close passes OnClose's result to
    // EndDialog as the modal result, and no sync follows once the dialog has ended.
    d.onCommand = [this](Dialog& dlg, int id, int) {
        switch (id) {
            case E::kExport: viewer_.OnExport(); break;
            case E::kFirst: viewer_.OnFirst(); break;
            case E::kPrevious: viewer_.OnPrevious(); break;
            case E::kNext: viewer_.OnNext(); break;
            case E::kLast: viewer_.OnLast(); break;
            case E::kInfo: viewer_.OnInfo(); break;
            case E::kHelp: viewer_.OnHelp(); break;
            case E::kNewWarnings:
                // Reads the box's state after the click has toggled it.
                viewer_.OnNewWarnings(dlg.Item(E::kNewWarnings)->GetCheck() == BST_CHECKED);
                break;
            case E::kClose: dlg.EndDialog(viewer_.OnClose()); break;
            default: break;
        }
        if (!dlg.Ended()) Sync();
        return true;
    };
    d.onNotify = [this](Dialog& dlg, int id, int code) {
        // Sync's own ClearRows, AddRow and SetSelection raise list notifications. Ignoring them
        // while syncing_ is set keeps the rebuild from feeding back into the model's selection.
        if (syncing_ || id != E::kList) return;
        Window* list = dlg.Item(E::kList);
        // A selection of -1 (no row) is not passed to the model.
        if (code == LVN_ITEMCHANGED && list->Selection() >= 0) {
            viewer_.SelectRow(list->Selection());
        } else if (code == LVN_ITEMCHECKED) {
            // Copies ticks only for rows present in both the model and the list.
            for (size_t i = 0; i < viewer_.rows.size() && i < list->Rows().size(); ++i)
                viewer_.rows[i].checked = list->Rows()[i].checked;
        }
        Sync();
    };
    // The detail and information windows are modeless, so they are ended here when the main window
    // ends.
    d.onEnded = [this](Dialog&) {
        // The companion windows go with the viewer.
        if (detailShown_) detail_->EndDialog(IDCANCEL);
        if (infoShown_) info_->EndDialog(IDCANCEL);
    };

    detail_ = std::make_unique<Dialog>(TextWindowTemplate(105, u"XMIV Compiler [Error/Warning Information]"));
    // The system menu's Save As... and Find... entries.
    // The model lists them as separator, Save As..., Find...
    const std::vector<String> extra = aRTFWindow::ExtraSystemMenu();
    // Pairs the model's entries with 0 (separator), Save As and Find by position. At most three
    // are taken, and fewer if the model lists fewer.
    const int commands[] = {0, aRTFWindow::kSaveAsCommand, aRTFWindow::kFindCommand};
    for (size_t i = 0; i < extra.size() && i < 3; ++i) detail_->systemMenu.push_back({commands[i], extra[i]});
    detail_->onCommand = [this](Dialog& dlg, int id, int code) {
        // System-menu commands go to the model's detail window; the sync then shows any change to
        // its document or visibility.
        if (code == Dialog::kSysCommand) {
            viewer_.detailWindow.OnSysCommand(id);
            Sync();
            return true;
        }
        if (id == IDCANCEL) {
            viewer_.detailWindow.OnClose();
            dlg.EndDialog(IDCANCEL);
        }
        return true;
    };
    info_ = std::make_unique<Dialog>(TextWindowTemplate(106, u"XMIV Compiler [Information]"));
    // Close only tells the model; the window is never ended here, only by Sync or by the main
    // window ending.
    info_->onCommand = [this](Dialog&, int id, int) {
        // The information window does not close: a beep, as its model says.
        if (id == IDCANCEL) viewer_.infoWindow.OnClose();
        return true;
    };
}

aSyntaxViewerDialogs::~aSyntaxViewerDialogs() {
    // info_ and detail_ are declared after main_, so they are destroyed before it. Clearing
    // onEnded stops a late end of the main window from reaching them.
    if (main_) main_->onEnded = nullptr;
}

String aSyntaxViewerDialogs::SourceRtf(std::u16string_view text, int32_t start, int32_t end, uint32_t colour) {
    // Colour table entry 1 is the mark colour, and the font is Courier New at 9 points (fs18
    // counts half-points).
    String out = String::Format(u"{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}{\\colortbl ;\\red%u\\green%u\\blue%u;}\\f0\\fs18 ",
                                GetRValue(colour), GetGValue(colour), GetBValue(colour));
    const int32_t n = static_cast<int32_t>(text.size());
    // A start outside 0..n drops the mark by setting both ends to -1. An end past the text is cut
    // to n.
    if (start < 0 || start > n) start = end = -1;
    if (end > n) end = n;
    for (int32_t i = 0; i < n; ++i) {
        // The bold, coloured group opens only when the range is not empty.
        if (i == start && end > start) out += u"{\\cf1\\b ";
        char16_t c = text[i];
        // Backslash and braces are RTF control characters and must be escaped.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += u"\\par\n";
        } else if (c == u'\r') {
        } else if (c == u'\t') {
            out += u"\\tab ";
        } else if (c < 0x80) {
            out += c;
        } else {
            out += String::Format(u"\\u%ld?", static_cast<int32_t>(static_cast<int16_t>(c)));
        }
        // Closes the group after the last marked unit. For "abcdef" with start 2 and end 4, it
        // opens before 'c' and closes after 'd'.
        if (i + 1 == end && end > start && start >= 0) out += u"}";
    }
    out += u"}";
    return out;
}

void aSyntaxViewerDialogs::Sync() {
    using E = aErrorDetails;
    // Stops re-entry when showing state raises handlers that would sync again.
    if (syncing_) return;
    syncing_ = true;
    Dialog& d = *main_;
    d.SetItemText(E::kSourceField, viewer_.sourceField);
    if (Window* list = d.Item(E::kList)) {
        // The list is rebuilt from the model on every sync, not patched.
        list->ClearRows();
        for (const auto& r : viewer_.rows) {
            Window::Row row;
            row.cells = {r.kind, String::Format(u"%ld", r.code), String::Format(u"%ld", r.line), r.file};
            row.checked = r.checked;
            // Error rows (kind "E") are red; CLR_INVALID keeps the list's default colour for the
            // others.
            row.color = r.kind == u"E" ? RGB(255, 0, 0) : CLR_INVALID;
            list->AddRow(std::move(row));
        }
        list->SetSelection(viewer_.selectedRow);
    }
    if (Window* box = d.Item(E::kNewWarnings)) box->SetCheck(viewer_.newWarningsChecked ? BST_CHECKED : BST_UNCHECKED);
    if (Window* pane = d.Item(E::kPane)) {
        pane->backColor = viewer_.pane.background;
        pane->SetText(viewer_.pane.text);
    }
    for (const auto& [id, state] : viewer_.controls) {
        if (Window* w = d.Item(id)) {
            // Enable and Show are called only when the state differs.
            if (w->IsEnabled() != state.enabled) w->Enable(state.enabled);
            if (w->IsVisible() != state.visible) w->Show(state.visible);
        }
    }
    // The detail window.
    const aRTFWindow& rtf = viewer_.detailWindow;
    if (rtf.created && rtf.visible) {
        detail_->SetText(rtf.caption.IsEmpty() ? String(u"XMIV Compiler [Error/Warning Information]") : rtf.caption);
        if (Window* w = detail_->Item(kDetailText)) {
            w->backColor = rtf.background;
            w->SetText(rtf.document);
        }
        // A window that was ended is Reset before it is shown again. detailShown_ records whether
        // ShowModeless succeeded, so a failed show is tried again on the next sync.
        if (!detailShown_) {
            detail_->Reset();
            detailShown_ = Windows().ShowModeless(*detail_);
        }
    } else if (detailShown_) {
        detail_->EndDialog(IDCANCEL);
        detailShown_ = false;
    }
    // The information window.
    const aTraceViewer& info = viewer_.infoWindow;
    // The window is shown only while the model has source text to mark.
    if (info.created && info.visible && info.sourceText) {
        if (Window* w = info_->Item(kInfoText))
            w->SetText(SourceRtf(info.sourceText, info.highlightStart, info.highlightEnd, info.highlightColour));
        if (!infoShown_) {
            info_->Reset();
            infoShown_ = Windows().ShowModeless(*info_);
        }
    } else if (infoShown_) {
        info_->EndDialog(IDCANCEL);
        infoShown_ = false;
    }
    syncing_ = false;
}

void aSyntaxViewerWindow::Run(aErrorDetails& viewer) {
    // The model is set up before the dialogs are built, so the sync in onInit shows its first
    // state. DoModal blocks, and the dialogs are destroyed when it returns.
    viewer.InitDialog();
    aSyntaxViewerDialogs dialogs(viewer);
    dialogs.Main().DoModal();
}
