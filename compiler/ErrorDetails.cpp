// The error and warning viewer's model: resources, rows, selection,
// description pane, detail and information windows, buttons.
#include "compiler/ErrorDetails.h"

#include <string_view>

#include "compiler/CompilerResources.h"
#include "compiler/SyntaxChecker.h"
#include "foundation/FilePath.h"
#include "foundation/PackedText.h"
#include "foundation/TextFile.h"

namespace {

using View = std::u16string_view;

// Skips an optional line end (CR LF or LF) at i.
size_t SkipLineEnd(View t, size_t i) {
    // A lone CR is also skipped, since each check is independent; for "\r\nX" at 0 the result is
    // 2, and for "X" at 0 it stays 0.
    if (i < t.size() && t[i] == u'\r') ++i;
    if (i < t.size() && t[i] == u'\n') ++i;
    return i;
}

bool StartsAt(View t, size_t i, View what) { return t.substr(i, what.size()) == what; }


// Returns an empty string when the resource is missing or zero-length, when unpacking reports a
// negative result, or when no wide text comes out, so callers can test IsEmpty for every failure.
plat::String TextOfResource(int32_t id) {
    const aResourceData data = aFindCustomResource(id);
    if (data.bytes == nullptr || data.size == 0) return plat::String();
    qelTextFile file;
    file.AppendBytes(data.bytes, data.size);
    if (qelPackedText::Unpack(file) < 0) return plat::String();
    file.DetectEncoding(true, false);
    const char16_t* wide = file.GetWideText();
    return wide != nullptr ? plat::String(wide) : plat::String();
}

}  // namespace

aErrorDetails::aErrorDetails() {
    // The two hidden buttons of the template have no function.
    controls[1070] = ControlState{false, false};
    controls[1] = ControlState{false, false};
}

const plat::String& aErrorDetails::SourcePathText() const {
    // A function-local static lets a reference be returned even when sourcePath is null.
    static const plat::String empty;
    return sourcePath != nullptr ? *sourcePath : empty;
}

// -------------------------------------------------------------- template

plat::DialogTemplate aErrorDetails::Template() {
    using plat::ControlKind;
    constexpr uint32_t kChild = plat::WS_CHILD | plat::WS_VISIBLE;
    constexpr uint32_t kEtchedFrame = 0x12;  // static frame styles
    constexpr uint32_t kGrayFrame = 0x8;
    constexpr uint32_t kListStyles = 0x1 | 0x4 | 0x8 | 0x8000;  // report, single, show selection, no sort header
    plat::DialogTemplate t;
    t.id = 104;
    t.caption = kCaption;
    t.cx = 284;
    t.cy = 202;
    t.style = plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | 0x00020000 /* minimise box */;
    // Frames with id -1 are never addressed by code; they only draw the etched and sunken borders.
    t.add(-1, ControlKind::Static, u"", 4, 4, 276, 177, kChild | kEtchedFrame);
    t.add(kTitle, ControlKind::Static, u"XMIV Source File Syntax Errors and Warnings", 12, 11, 261, 15,
          kChild | plat::SS_CENTER);
    t.add(1072, ControlKind::Static, u"Source:", 9, 27, 26, 8, kChild | plat::SS_RIGHT);
    t.add(kSourceField, ControlKind::Edit, u"", 37, 26, 236, 12,
          kChild | plat::ES_READONLY | plat::ES_AUTOHSCROLL | plat::WS_BORDER);
    t.add(kList, ControlKind::ListView, u"", 10, 41, 264, 74, kChild | plat::WS_BORDER | plat::WS_TABSTOP | kListStyles,
          plat::LVS_EX_CHECKBOXES);
    t.add(1073, ControlKind::Static, u"Error or warning message:", 11, 118, 94, 8, kChild);
    // Created without WS_VISIBLE; UpdateButtons makes it visible only when a filtered copy exists
    // and the filter knew some warnings.
    t.add(kNewWarnings, ControlKind::CheckBox, u"New warnings", 216, 117, 56, 10,
          (kChild & ~plat::WS_VISIBLE) | plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP);
    t.add(kPane, ControlKind::RichEdit, u"", 10, 128, 263, 46,
          kChild | plat::ES_READONLY | plat::ES_MULTILINE | plat::WS_VSCROLL | plat::WS_BORDER);
    t.add(-1, ControlKind::Static, u"", 4, 184, 276, 16, kChild | kGrayFrame | plat::SS_SUNKEN);
    t.add(kExport, ControlKind::Button, u"&Export", 6, 186, 29, 12, kChild | plat::BS_OWNERDRAW | plat::WS_TABSTOP);
    t.add(kFirst, ControlKind::Button, u"First", 36, 186, 23, 12, kChild | plat::WS_TABSTOP);
    t.add(kPrevious, ControlKind::Button, u"Previous", 60, 186, 36, 12, kChild | plat::WS_TABSTOP);
    t.add(kNext, ControlKind::Button, u"Next", 96, 186, 23, 12, kChild | plat::WS_TABSTOP);
    t.add(kLast, ControlKind::Button, u"Last", 120, 186, 22, 12, kChild | plat::WS_TABSTOP);
    t.add(kInfo, ControlKind::Button, u"&Info", 142, 186, 21, 12, kChild | plat::BS_OWNERDRAW | plat::WS_TABSTOP);
    t.add(1070, ControlKind::Button, u"[Process]", 170, 186, 32, 12, plat::WS_CHILD | plat::WS_DISABLED);
    t.add(1, ControlKind::Button, u"[OK]", 204, 186, 17, 12, plat::WS_CHILD | plat::WS_DISABLED | plat::BS_DEFPUSHBUTTON);
    t.add(kHelp, ControlKind::Button, u"&Help", 228, 186, 23, 12, kChild | plat::BS_OWNERDRAW | plat::WS_TABSTOP);
    t.add(kClose, ControlKind::Button, u"&Close", 252, 186, 26, 12, kChild | plat::BS_OWNERDRAW | plat::WS_TABSTOP);
    return t;
}

// Returns nullptr for any id without a tip, including the two hidden buttons and the frames.
const char16_t* aErrorDetails::ToolTip(int32_t id) {
    switch (id) {
    case kNewWarnings: return u"Shows new (if checked) or all (if unchecked) warning messages.";
    case kExport: return u"Exports error and warning lines to an RTF or text file.";
    case kFirst: return u"Selects first error or warning.";
    case kPrevious: return u"Moves selection one position up.";
    case kNext: return u"Moves selection one position down.";
    case kLast: return u"Selects last error or warning.";
    case kInfo: return u"Presents detailed information on the currently selected error or warning.";
    case kHelp: return u"Displays information about this dialog box.";
    case kClose: return u"Closes this dialog box.";
    default: return nullptr;
    }
}

// -------------------------------------------------------------- resources

void aErrorDetails::LoadResources() {
    // The resources are decoded and cut once per process (a syntax check
    // makes a viewer for every source); each viewer takes copies of the
    // pieces, which share their texts. Kept to the end of the process.
    struct Parsed {
        aErrorDetails pieces;
        bool descriptions = false;
        bool report = false;
    };
    // The lambda runs on first call only, and C++ makes that static initialisation happen once
    // even with concurrent callers; a failed parse leaves its flag false so the members below keep
    // their defaults instead of half-parsed pieces.
    static const Parsed* const parsed = [] {
        auto* p = new Parsed;
        const plat::String descriptions = TextOfResource(107);
        const plat::String report = TextOfResource(108);
        p->descriptions = !descriptions.IsEmpty() && p->pieces.ParseDescriptions(descriptions);
        p->report = !report.IsEmpty() && p->pieces.ParseReportTemplate(report);
        p->pieces.helpDocument = TextOfResource(109);
        return p;
    }();
    const aErrorDetails& from = parsed->pieces;
    if (parsed->descriptions) {
        descriptionHeader = from.descriptionHeader;
        descriptionTail = from.descriptionTail;
        descriptionNames = from.descriptionNames;
        shortForms = from.shortForms;
        longForms = from.longForms;
    }
    if (parsed->report) {
        reportHeader = from.reportHeader;
        reportErrorLine = from.reportErrorLine;
        reportWarningLine = from.reportWarningLine;
        reportTail = from.reportTail;
    }
    helpDocument = from.helpDocument;
}

// Unlike LoadResources, this parses straight into this object; an empty text skips parsing, and a
// text that fails to parse leaves the earlier members untouched because both parsers assign only
// on success.
void aErrorDetails::LoadResourceTexts(const plat::String& descriptions,
                                      const plat::String& reportTemplate, const plat::String& help) {
    if (!descriptions.IsEmpty()) ParseDescriptions(descriptions);
    if (!reportTemplate.IsEmpty()) ParseReportTemplate(reportTemplate);
    helpDocument = help;
}

// Expected shape: header, "[::COMMENT::]", text up to the first "\par", then entries such as
// "[::ABC::][::DEF::]\par body [::-::]\par"; each body may hold "[::1::]\par" splitting it into
// short and long forms. For that entry, "ABC" and "DEF" both map to index 0.
bool aErrorDetails::ParseDescriptions(const plat::String& text) {
    const View t = text.View();
    const size_t comment = t.find(u"[::COMMENT::]");
    if (comment == View::npos) return false;
    size_t i = t.find(u"\\par", comment);
    if (i == View::npos) return false;
    // The 4 skips the "\par" itself, then one line end.
    i = SkipLineEnd(t, i + 4);
    std::unordered_map<std::u16string, int32_t> names;
    std::vector<plat::String> shorts, longs;
    for (;;) {
        size_t k = i;
        while (k < t.size() && (t[k] == u'\r' || t[k] == u'\n')) ++k;
        // An entry must begin with "[::" and an uppercase letter, so "[::-::]" or "[::1::]" never
        // start one; the first position failing this ends the loop, and the text from there on
        // becomes the tail.
        if (!(StartsAt(t, k, u"[::") && k + 3 < t.size() && t[k + 3] >= u'A' && t[k + 3] <= u'Z')) break;
        // Key markers.
        std::vector<std::u16string> keys;
        while (StartsAt(t, k, u"[::") && k + 3 < t.size() && t[k + 3] >= u'A' && t[k + 3] <= u'Z') {
            const size_t close = t.find(u"::]", k + 3);
            // Any malformed entry aborts the whole parse with no member changed, since members are
            // written only after the loop.
            if (close == View::npos) return false;
            keys.emplace_back(t.substr(k + 3, close - k - 3));
            k = close + 3;
        }
        if (!StartsAt(t, k, u"\\par")) return false;
        k = SkipLineEnd(t, k + 4);
        const size_t end = t.find(u"[::-::]", k);
        if (end == View::npos) return false;
        const View body = t.substr(k, end - k);
        // 7 is the length of "[::-::]".
        k = end + 7;
        if (!StartsAt(t, k, u"\\par")) return false;
        i = SkipLineEnd(t, k + 4);
        const int32_t index = static_cast<int32_t>(shorts.size());
        // emplace keeps the first mapping, so a key repeated in a later entry still names the
        // earlier block.
        for (const std::u16string& key : keys) names.emplace(key, index);
        const size_t mark = body.find(u"[::1::]\\par");
        if (mark == View::npos) {
            shorts.emplace_back(body);
            longs.emplace_back();
        } else {
            shorts.emplace_back(body.substr(0, mark));
            // 11 is the length of "[::1::]\par"; entries without the marker get an empty long
            // form, which later disables the Info button.
            longs.emplace_back(body.substr(SkipLineEnd(body, mark + 11)));
        }
    }
    if (shorts.empty()) return false;
    // Text between the comment marker and the first entry is dropped; only what precedes the
    // marker becomes the header.
    descriptionHeader = plat::String(t.substr(0, comment));
    descriptionTail = plat::String(t.substr(i));
    descriptionNames = std::move(names);
    shortForms = std::move(shorts);
    longForms = std::move(longs);
    return true;
}

// The three markers must appear in the order E, W, "-", each followed by "\par" (11 characters);
// the header is everything before E, the error and warning line templates lie between the markers,
// and the tail follows the last one. A missing or out-of-order marker returns false with nothing
// assigned.
bool aErrorDetails::ParseReportTemplate(const plat::String& text) {
    const View t = text.View();
    const size_t e = t.find(u"[::E::]\\par");
    const size_t w = e == View::npos ? View::npos : t.find(u"[::W::]\\par", e);
    const size_t d = w == View::npos ? View::npos : t.find(u"[::-::]\\par", w);
    if (d == View::npos) return false;
    const size_t errorStart = SkipLineEnd(t, e + 11);
    const size_t warningStart = SkipLineEnd(t, w + 11);
    reportHeader = plat::String(t.substr(0, e));
    reportErrorLine = plat::String(t.substr(errorStart, w - errorStart));
    reportWarningLine = plat::String(t.substr(warningStart, d - warningStart));
    reportTail = plat::String(t.substr(SkipLineEnd(t, d + 11)));
    return true;
}

// Returns the block index into shortForms and longForms, or -1 when the name is unknown or no
// descriptions were loaded.
int32_t aErrorDetails::FindDescription(const plat::String& name) const {
    const auto it = descriptionNames.find(name.ToStd());
    return it == descriptionNames.end() ? -1 : it->second;
}

// -------------------------------------------------------------- the dialog

plat::String aErrorDetails::RelativeToCurrentFolder(const plat::String& path) {
    qelFilePath current;
    current.SetToCurrentFolder();
    plat::String prefix = current.GetFullPath();
    // Guarantees one trailing slash, so "/work" and "/work/" both give the prefix "/work/".
    if (prefix.IsEmpty() || prefix[prefix.GetLength() - 1] != u'/') prefix += u'/';
    // The path must be strictly longer than the prefix: "/work/src/a.x" becomes "src/a.x", while
    // "/work/" itself and paths outside the folder come back unchanged.
    if (path.GetLength() > prefix.GetLength() && path.View().substr(0, prefix.GetLength()) == prefix.View())
        return path.Mid(prefix.GetLength());
    return path;
}

void aErrorDetails::PlaceBottomRight(int32_t screenWidth, int32_t screenHeight, int32_t width,
                                     int32_t height, int32_t& left, int32_t& top) {
    // Keeps fixed margins of 20 on the right and 50 at the bottom; for a 1920 by 1080 screen and a
    // 400 by 300 window, left is 1500 and top is 730.
    left = screenWidth - width - 20;
    top = screenHeight - height - 50;
}

void aErrorDetails::InitDialog() {
    // The info window must be prepared before Refresh, which uses its LocateOffset and TextOf to
    // find files and lines.
    infoWindow.compiler = checker;
    infoWindow.sourceText = sourceText.c_str();
    infoWindow.inclusions = inclusions;
    infoWindow.Prepare();
    // sourceField is set before Refresh because entries whose offset maps to no named file take it
    // as their file.
    sourceField = RelativeToCurrentFolder(SourcePathText());
    Refresh(true);
    // The check mark is set only when Refresh made a filtered copy, that is when a filter path was
    // given.
    if (!fullCopy.IsEmpty()) newWarningsChecked = true;
}

void aErrorDetails::Refresh(bool newOnly) {
    if (entries == nullptr) return;
    // 1. Lines and files, once.
    if (entries->prepared == 0) {
        for (aSyntaxEntry& e : *entries) {
            int32_t local = 0;
            const plat::String name = infoWindow.LocateOffset(e.start, local);
            e.file = name.IsEmpty() ? sourceField : name;
            if (e.start < 0) {
                e.line = 0;
                continue;
            }
            const char16_t* text = infoWindow.TextOf(name);
            if (checker != nullptr) {
                e.line = checker->LineAt(text, static_cast<uint32_t>(local));
            } else {
                int32_t line = 1;
                for (int32_t k = 0; text != nullptr && k < local && text[k] != 0; ++k)
                    if (text[k] == u'\n') ++line;
                e.line = line;
            }
        }
        entries->prepared = 1;
    }
    // 2. Only the warnings that the filter file does not know.
    if (newOnly && !filterPath.IsEmpty()) {
        LoadFilterLines();
        // The unfiltered entries are copied only the first time, before any removal, so later
        // refreshes can restore them.
        if (fullCopy.IsEmpty()) {
            fullCopy = *entries;
        }
        aSyntaxEntryArray known;
        ReadFilterBlock(known, filterLines, SourcePathText());
        for (const aSyntaxEntry& k : known) {
            const int32_t at = entries->Find(k);
            // Find is expected to return the index of a matching entry or a negative value; each
            // known entry removes at most one match.
            if (at >= 0) entries->RemoveAt(at);
        }
        // Drives the visibility of the New warnings checkbox in UpdateButtons.
        noKnownWarnings = known.IsEmpty();
    }
    // 3. All entries again.
    if (!newOnly && !fullCopy.IsEmpty()) {
        // The entry array's own prepared mark is kept rather than the copy's.
        const uint8_t prepared = entries->prepared;
        *entries = fullCopy;
        entries->prepared = prepared;
    }
    // 4. The rows.
    rows.clear();
    selectedRow = -1;
    for (const aSyntaxEntry& e : *entries) {
        Row row;
        row.kind = IsError(e.code) ? u"E" : u"W";
        // Only the low 16 bits of the code are shown, so a code of 0x00020005 displays as 5.
        row.code = e.code & 0xFFFF;
        row.line = e.line;
        row.file = e.file;
        rows.push_back(row);
    }
    // 5. The first row, or nothing.
    if (!rows.empty()) {
        // OnFirst selects row 0, which fills the pane, highlights the source and sets the buttons.
        OnFirst();
    } else {
        ClearDetails();
        UpdateButtons();
    }
}

void aErrorDetails::SelectRow(int32_t row) {
    // Out-of-range rows are ignored, leaving the current selection and displays as they are.
    if (row < 0 || row >= static_cast<int32_t>(rows.size())) return;
    selectedRow = row;
    ShowDetails(row);
    ShowInSource(row);
    UpdateButtons();
}

void aErrorDetails::ShowDetails(int32_t row) {
    if (entries == nullptr || row < 0 || row >= entries->GetCount()) return;
    const aSyntaxEntry& e = (*entries)[row];
    plat::String message;
    // When the message cannot be formatted or has no description block, the function returns early
    // and the pane keeps its previous text.
    if (!aFormatSyntaxMessage(message, e.code)) return;
    const int32_t block = FindDescription(aSyntaxCodeName(e.code));
    if (block < 0) return;
    const plat::String escaped = aRtfEscape(message.View());
    // The pane gets header plus filled short form plus a closing brace, while the detail document
    // instead appends the tail after the long form.
    pane.SetText(descriptionHeader + aFillPlaceholders(shortForms[static_cast<size_t>(block)].View(), {escaped.View()}) + u"}",
                 aRichTextCtrl::kRtf);
    pane.background = IsError(e.code) ? kErrorPaneColour : kWarningPaneColour;
    const plat::String& longForm = longForms[static_cast<size_t>(block)];
    const plat::String document =
        aFillPlaceholders((descriptionHeader + longForm + descriptionTail).View(), {escaped.View()});
    detailDocument = aRichTextCtrl::ScaleRtfSizes(document.View(), kDetailScale);
    // The Info button is enabled only when the block has a long form, which stays empty for
    // entries without the "[::1::]" marker.
    Control(kInfo).enabled = !longForm.IsEmpty();
    if (detailWindow.created && !detailWindow.minimised) {
        // OnInfo passes refreshDetailWindow as Show's second argument, so a detail window already
        // open is redrawn here with false, then the flag returns to true for user clicks.
        refreshDetailWindow = false;
        OnInfo();
        refreshDetailWindow = true;
    }
}

void aErrorDetails::ShowInSource(int32_t row) {
    if (entries == nullptr || row < 0 || row >= entries->GetCount()) return;
    const aSyntaxEntry& e = (*entries)[row];
    infoWindow.Show();
    infoWindow.Highlight(e.start, e.end,
                         IsError(e.code) ? aTraceViewer::kErrorColour : aTraceViewer::kWarningColour);
}

void aErrorDetails::ClearDetails() {
    detailDocument.Empty();
    // A detail window showing help is left alone; otherwise a modified document is offered for
    // saving before it is detached and the window hidden.
    if (detailWindow.created && !showingHelp) {
        if (detailWindow.modified) detailWindow.SaveAs();
        detailWindow.SetDocument(nullptr);
        detailWindow.Show(false, false, false);
    }
    pane.SetText(plat::String(), aRichTextCtrl::kPlain);
    pane.background = kSystemBackground;
}

void aErrorDetails::UpdateButtons() {
    const int32_t count = static_cast<int32_t>(rows.size());
    // First and Previous are disabled on the first row, Next and Last on the last; with one row
    // all four are disabled while Export stays on.
    if (selectedRow >= 0 && selectedRow < count) {
        Control(kFirst).enabled = selectedRow != 0;
        Control(kPrevious).enabled = selectedRow != 0;
        Control(kNext).enabled = selectedRow + 1 != count;
        Control(kLast).enabled = selectedRow + 1 != count;
        Control(kExport).enabled = true;
    } else {
        // Info is only switched off here; it is switched on by ShowDetails.
        for (int32_t id : {kFirst, kPrevious, kNext, kLast, kInfo, kExport}) Control(id).enabled = false;
        if (infoWindow.created) infoWindow.Hide();
    }
    Control(kNewWarnings).visible = !fullCopy.IsEmpty() && !noKnownWarnings;
}

void aErrorDetails::OnFirst() {
    if (!rows.empty()) SelectRow(0);
}
void aErrorDetails::OnPrevious() {
    if (selectedRow > 0) SelectRow(selectedRow - 1);
}
void aErrorDetails::OnNext() {
    // Requires a current selection, so Next does nothing before any row is selected.
    if (selectedRow >= 0 && selectedRow + 1 < static_cast<int32_t>(rows.size())) SelectRow(selectedRow + 1);
}
void aErrorDetails::OnLast() {
    if (!rows.empty()) SelectRow(static_cast<int32_t>(rows.size()) - 1);
}

void aErrorDetails::OnNewWarnings(bool checked) {
    newWarningsChecked = checked;
    // Checked filters out known warnings again; unchecked restores the full copy.
    Refresh(checked);
}

void aErrorDetails::OnInfo() {
    // A modified detail document is offered for saving before being replaced, as in OnHelp and
    // OnClose.
    if (detailWindow.created && detailWindow.modified) detailWindow.SaveAs();
    if (!detailWindow.created) detailWindow.Create();
    const plat::String caption(u"XMIV Compiler [Error/Warning Information]");
    detailWindow.SetCaption(&caption);
    showingHelp = false;
    detailWindow.SetDocument(&detailDocument);
    // The detail window shows the member detailDocument by address, so it follows later
    // ShowDetails calls that rewrite it.
    detailWindow.Show(true, refreshDetailWindow, false);
}

void aErrorDetails::OnHelp() {
    // A modified document is offered for saving before it is replaced.
    if (detailWindow.created && detailWindow.modified) detailWindow.SaveAs();
    if (!detailWindow.created) detailWindow.Create();
    const plat::String caption(u"XMIV Compiler [Syntax Errors/Warnings Help]");
    detailWindow.SetCaption(&caption);
    showingHelp = true;
    detailWindow.SetDocument(&helpDocument);
    detailWindow.Show(true, true, false);
}

// The returned id is the Close button's, after any modified detail document has been offered for
// saving.
int32_t aErrorDetails::OnClose() {
    if (detailWindow.created && detailWindow.modified) detailWindow.SaveAs();
    return kClose;
}

void aErrorDetails::OnNonClientClick() {
    if (entries != nullptr && !entries->IsEmpty()) infoWindow.Show();
}

void aErrorDetails::CountEntries() {
    // The full copy is preferred so the counts include warnings hidden by the filter.
    const aSyntaxEntryArray* all = !fullCopy.IsEmpty() ? &fullCopy : entries;
    errorCount = all != nullptr ? all->CountKind(true) : 0;
    warningCount = all != nullptr ? all->CountKind(false) : 0;
}

// ------------------------------------------------------------ descriptions

void aErrorDetails::DescribeEntry(int32_t row, plat::String& message, plat::String& description) const {
    message.Empty();
    description.Empty();
    // Both outputs are emptied first, so an invalid row or unformattable code yields two empty
    // strings.
    if (entries == nullptr || row < 0 || row >= entries->GetCount()) return;
    const int32_t code = (*entries)[row].code;
    if (!aFormatSyntaxMessage(message, code)) return;
    const plat::String escaped = aRtfEscape(message.View());
    const int32_t block = FindDescription(aSyntaxCodeName(code));
    // Without a description block, the description falls back to the escaped message itself.
    description = block >= 0 ? aFillPlaceholders(shortForms[static_cast<size_t>(block)].View(), {escaped.View()}) : escaped;
}

plat::String aErrorDetails::PlainDescription(int32_t code) const {
    const int32_t block = FindDescription(aSyntaxCodeName(code));
    if (block >= 0) {
        // The placeholder is filled with an empty string, leaving only the fixed text of the short
        // form.
        plat::String plain = aRtfToPlainText(aFillPlaceholders(shortForms[static_cast<size_t>(block)].View(), {u""}).View());
        plain.Replace(u'\n', u' ');
        plain.Replace(u'\t', u' ');
        // Replacing repeats until no double space remains, so a run of four spaces collapses to
        // one.
        while (plain.Replace(u"  ", u" ") > 0) {
        }
        plain.Trim();
        if (!plain.IsEmpty()) return plain;
    }
    plat::String message;
    // Falls back to the formatted message, then to the code's name, when no usable description
    // exists.
    if (aFormatSyntaxMessage(message, code)) return message;
    return aSyntaxCodeName(code);
}
