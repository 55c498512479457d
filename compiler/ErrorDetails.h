// aErrorDetails: the model of the error and warning viewer of SYNTAX mode.
//
// It lists the entries of one check (kind, code, line, file), shows the
// description of the selected entry in the description pane, marks the
// entry's token in the information window, opens the long description and
// the help text in the detail window, hides the warnings already known from
// the warning-filter file on request ("New warnings"), exports the list as
// RTF or text, and rewrites the filter file after it closes. Presenters
// (terminal, batch, later the desktop) call its operations; it draws
// nothing. The message descriptions (resource 107), the report template
// (108) and the help document (109) are compiled into the program.
//
// Order of use: set the inputs, LoadResources, InitDialog, any operations,
// then CountEntries and WriteFilterFile.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/RichText.h"
#include "compiler/RtfWindow.h"
#include "compiler/SyntaxEntry.h"
#include "compiler/TraceViewer.h"
#include "engine/SourceFile.h"
#include "platform/String.h"
#include "platform/Window.h"

class aSyntaxChecker;

class aErrorDetails {
public:
    // Control ids of dialog 104.
    enum ControlId : int32_t {
        kClose = 2,
        kTitle = 1071,
        kSourceField = 1074,
        kExport = 1075,
        kFirst = 1076,
        kPrevious = 1077,
        kNext = 1078,
        kLast = 1079,
        kInfo = 1080,
        kHelp = 1081,
        kList = 1082,
        kPane = 1083,
        kNewWarnings = 1084,
    };
    static constexpr uint32_t kErrorPaneColour = 0x00FAF0FAu;    // RGB(250,240,250)
    static constexpr uint32_t kWarningPaneColour = 0x00FFF0F0u;  // RGB(240,240,255)
    static constexpr float kDetailScale = 1.36f;

    struct ControlState {
        bool enabled = true;
        bool visible = true;
    };
    // One list row.
    struct Row {
        bool checked = false;  // the user's own mark
        plat::String kind;     // "E" or "W"
        int32_t code = 0;      // low 16 bits of the entry code
        int32_t line = 0;
        plat::String file;
    };

    aErrorDetails();

    // ---- the dialog's template (resource 104), for the presenters ----
    static constexpr const char16_t* kCaption = u"XMIV Compiler [Syntax Errors/Warnings]";
    static plat::DialogTemplate Template();
    // The tool tip of a control, or null.
    static const char16_t* ToolTip(int32_t id);
    static constexpr int32_t kToolTipMilliseconds = 30000;
    // The list columns: title and width in dialog units.
    struct Column {
        const char16_t* title;
        int16_t width;
    };
    static constexpr Column kColumns[] = {{u"", 22}, {u"EW", 28}, {u"Code", 40}, {u"Line", 36}, {u"File", 248}};
    // Text colours of the owner-drawn buttons and the title label.
    static constexpr uint32_t kButtonTextColour = 0x00990066u;  // RGB(0x66,0,0x99)
    static constexpr uint32_t kCloseTextColour = 0x00008000u;   // RGB(0,0x80,0)
    static constexpr uint32_t kTitleColour = 0x00800000u;       // RGB(0,0,128)

    // ---- resources ----
    // Loads 107, 108 and 109 from the program's resources.
    void LoadResources();
    // The same from texts (tests, or other resource sources); an empty
    // text leaves the members it feeds empty.
    void LoadResourceTexts(const plat::String& descriptions, const plat::String& reportTemplate,
                           const plat::String& help);
    // Cuts resource 107; false (nothing stored) when it lacks the structure.
    bool ParseDescriptions(const plat::String& text);
    // Cuts resource 108; false (pieces empty) when it lacks the structure.
    bool ParseReportTemplate(const plat::String& text);
    // The block index of a description name, or -1.
    int32_t FindDescription(const plat::String& name) const;

    // ---- the dialog ----
    void InitDialog();
    void Refresh(bool newOnly);
    // Selects a row (as the list does on a click), which shows its details.
    void SelectRow(int32_t row);
    void ShowDetails(int32_t row);
    void ShowInSource(int32_t row);
    void ClearDetails();
    void UpdateButtons();
    void OnFirst();
    void OnPrevious();
    void OnNext();
    void OnLast();
    void OnNewWarnings(bool checked);
    void OnInfo();
    void OnHelp();
    // Answers the dialog's end code, 2.
    int32_t OnClose();
    // A click on the caption or the frame.
    void OnNonClientClick();
    void CountEntries();
    static bool IsError(int32_t code) { return aIsSyntaxError(code); }
    // The dialog's place at the bottom right of the screen.
    static void PlaceBottomRight(int32_t screenWidth, int32_t screenHeight, int32_t width,
                                 int32_t height, int32_t& left, int32_t& top);
    // The source path as the source field shows it: relative to the current
    // folder when it lies under it.
    static plat::String RelativeToCurrentFolder(const plat::String& path);

    // ---- the warning-filter file ----
    // Reads the filter file into the filter lines. A missing file is
    // reported (log record 64) and leaves the lines empty; a file that
    // cannot be read or whose encoding is not recognised is reported and
    // marked unusable, so it is never rewritten.
    void LoadFilterLines();
    static void ReadFilterBlock(aSyntaxEntryArray& result, const std::vector<plat::String>& lines,
                                const plat::String& sourcePath);
    static void UpdateFilterLines(std::vector<plat::String>& lines, const aSyntaxEntryArray& entries,
                                  const plat::String& sourcePath);
    void WriteFilterFile();

    // ---- export ----
    // The message and the description (RTF) of the entry at a row.
    void DescribeEntry(int32_t row, plat::String& message, plat::String& description) const;
    // The plain one-line description of a code for terminals and logs.
    plat::String PlainDescription(int32_t code) const;
    // The save dialog of the export: the chosen path, or empty when
    // cancelled.
    static plat::String AskExportPath();
    // Export button: the path comes from askExportPath (by default
    // AskExportPath); RTF when its extension is exactly "rtf".
    void OnExport();
    void Export(const plat::String& path, bool asRtf);
    plat::String BuildRtfReport(const std::tm& now) const;
    plat::String BuildTextReport() const;

    // ---- inputs ----
    const plat::String* sourcePath = nullptr;
    plat::String sourceText;
    mivInclusionTable* inclusions = nullptr;
    aSyntaxEntryArray* entries = nullptr;
    aSyntaxChecker* checker = nullptr;
    plat::String filterPath;
    std::function<void(const plat::String&)> reportMissingFilter;
    std::function<void(const plat::String&)> reportFilterProblem;
    std::function<plat::String()> askExportPath;

    // ---- state ----
    aRTFWindow detailWindow;
    bool showingHelp = false;
    aTraceViewer infoWindow;
    std::unordered_map<std::u16string, int32_t> descriptionNames;
    std::vector<plat::String> shortForms;
    std::vector<plat::String> longForms;
    int32_t errorCount = 0;
    int32_t warningCount = 0;
    plat::String detailDocument;
    plat::String helpDocument;
    plat::String sourceField;
    std::vector<Row> rows;
    int32_t selectedRow = -1;
    aRichTextCtrl pane;
    bool newWarningsChecked = false;
    std::unordered_map<int32_t, ControlState> controls;
    plat::String descriptionHeader;
    plat::String descriptionTail;
    plat::String reportHeader;
    plat::String reportTail;
    plat::String reportErrorLine;
    plat::String reportWarningLine;
    std::vector<plat::String> filterLines;
    // The filter file exists but could not be used: it is left untouched.
    bool filterUnusable = false;
    bool filterLoaded = false;
    aSyntaxEntryArray fullCopy;
    bool refreshDetailWindow = true;
    bool noKnownWarnings = false;

    ControlState& Control(int32_t id) { return controls[id]; }

private:
    const plat::String& SourcePathText() const;
};
