// Windows and dialogs as in-memory models: dialog templates as data (dialog
// units, styles, control texts), a dialog built from its template with its
// controls by id, and the owner-draw record that painted controls receive.
//
// Contract: a Dialog owns its controls; the model that owns the dialog sets
// its handlers (init, command, notify, paint, owner draw) and reads control
// states back. A presenter (the recording, batch or terminal back end of the
// window service, or the desktop module) shows it, turns what a person does
// into Command/Notify calls and follows every change through the observer.
// All logic stays in the model: the same dialog runs under every presenter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Gdi.h"
#include "platform/String.h"

namespace plat {

// Window styles.
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                   WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, WS_CAPTION = 0x00C00000,
                   WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_POPUP = 0x80000000u,
                   WS_MAXIMIZE = 0x01000000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                   WS_OVERLAPPEDWINDOW = 0x00CF0000;
// A top-level window with WS_THICKFRAME can be resized (a control that fills
// its client area follows the size); WS_MAXIMIZE shows it maximised.
constexpr uint32_t WS_EX_RIGHT = 0x1000, WS_EX_RTLREADING = 0x2000, WS_EX_CLIENTEDGE = 0x200;
// List views: rows with check boxes (in the extended style).
constexpr uint32_t LVS_EX_CHECKBOXES = 0x4;
// Button styles.
constexpr uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                   BS_RADIOBUTTON = 0x4, BS_AUTORADIOBUTTON = 0x9, BS_GROUPBOX = 0x7, BS_OWNERDRAW = 0xB,
                   BS_TYPEMASK = 0xF;
// Static styles.
constexpr uint32_t SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_SIMPLE = 0xB,
                   SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80, SS_CENTERIMAGE = 0x200, SS_SUNKEN = 0x1000;
// Edit styles.
constexpr uint32_t ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800,
                   ES_WANTRETURN = 0x1000;
// Notification codes.
constexpr int BN_CLICKED = 0, EN_CHANGE = 0x300, LBN_SELCHANGE = 1, LBN_DBLCLK = 2, CBN_SELCHANGE = 1,
              LVN_ITEMCHANGED = -101, LVN_ITEMCHECKED = -1101, NM_DBLCLK = -3;
// Owner draw.
constexpr uint32_t ODT_BUTTON = 4;
constexpr uint32_t ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
constexpr uint32_t ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8,
                   ODS_FOCUS = 0x10, ODS_DEFAULT = 0x20, ODS_HOTLIGHT = 0x40;
// Colour query kinds.
constexpr int CTLCOLOR_EDIT = 1, CTLCOLOR_STATIC = 6;
// Check states.
constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1;

enum class ControlKind : uint8_t {
    Button,      // push button (BS_OWNERDRAW: drawn by the model)
    CheckBox,
    RadioButton,
    GroupBox,
    Static,      // text label (drawn by the model when it has a paint handler)
    Icon,
    Edit,
    ListBox,
    ComboBox,
    ListView,    // rows of cells with optional check boxes and row colours
    RichEdit,    // shows an RTF document (read-only unless ES_READONLY is clear)
    Trackbar,
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    String text;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    uint32_t style = WS_CHILD | WS_VISIBLE;
    uint32_t exStyle = 0;
};

struct DialogTemplate {
    int id = 0;
    String caption;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    String fontName = u"MS Shell Dlg";
    int16_t fontSize = 8;
    std::vector<ControlTemplate> controls;

    // Appends one control; position and size are in dialog units.
    void add(int controlId, ControlKind controlKind, String controlText, int16_t left, int16_t top, int16_t width,
             int16_t height, uint32_t controlStyle = WS_CHILD | WS_VISIBLE, uint32_t controlExStyle = 0) {
        ControlTemplate c;
        c.id = controlId;
        c.kind = controlKind;
        c.text = std::move(controlText);
        c.x = left;
        c.y = top;
        c.cx = width;
        c.cy = height;
        c.style = controlStyle;
        c.exStyle = controlExStyle;
        controls.push_back(std::move(c));
    }
};

class Window;
class Dialog;

// What an owner-drawn control receives when it must be drawn.
struct DrawItem {
    uint32_t ctlType = ODT_BUTTON;
    int ctlId = 0;
    uint32_t itemAction = ODA_DRAWENTIRE;
    uint32_t itemState = 0;
    Window* window = nullptr;
    DeviceContext* dc = nullptr;
    Rect rcItem;
};

// The DrawText format of a static control's styles: SS_LEFT, SS_CENTER and
// SS_RIGHT break words, SS_SIMPLE is one line; SS_NOPREFIX, SS_CENTERIMAGE
// (one vertically centred line), WS_EX_RIGHT and WS_EX_RTLREADING add theirs.
uint32_t StaticTextFormat(uint32_t style, uint32_t exStyle);

// Dialog units to pixels from the font's base units (average character
// width and height): x * baseX / 4 and y * baseY / 8, rounded.
Rect DialogUnitsToPixels(int x, int y, int cx, int cy, Size baseUnits);
// The base units the layout uses for every presenter: those of the
// 8-point dialog font (7 by 16 pixels).
Size DialogBaseUnits();

class Window {
public:
    Window(int id, ControlKind kind);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int Id() const { return id_; }
    ControlKind Kind() const { return kind_; }
    Window* Parent() const { return parent_; }

    const String& GetText() const { return text_; }
    void SetText(const String& text);
    uint32_t Style() const { return style_; }
    void SetStyle(uint32_t style);
    uint32_t ExStyle() const { return exStyle_; }
    void SetExStyle(uint32_t exStyle) { exStyle_ = exStyle; Changed(); }
    bool IsEnabled() const { return !(style_ & WS_DISABLED); }
    void Enable(bool enable);
    bool IsVisible() const { return (style_ & WS_VISIBLE) != 0; }
    void Show(bool show);
    bool IsOwnerDraw() const { return kind_ == ControlKind::Button && (style_ & BS_TYPEMASK) == BS_OWNERDRAW; }
    // Position and size in pixels, relative to the parent's client area.
    const Rect& GetRect() const { return rect_; }
    void SetRect(const Rect& rect) { rect_ = rect; Changed(); }
    Rect ClientRect() const { return Rect{0, 0, rect_.Width(), rect_.Height()}; }

    // Check boxes and radio buttons.
    int GetCheck() const { return check_; }
    void SetCheck(int check);
    const String& Tooltip() const { return tooltip_; }
    void SetTooltip(const String& tip) { tooltip_ = tip; Changed(); }

    // Lists (ListBox, ComboBox, ListView): column titles, rows of cells, a
    // check state and a text colour for each row, the selected row (-1).
    struct Row {
        std::vector<String> cells;
        bool checked = false;
        COLORREF color = CLR_INVALID;  // CLR_INVALID: the window text colour
        uintptr_t data = 0;
    };
    const std::vector<String>& Columns() const { return columns_; }
    void SetColumns(std::vector<String> columns);
    const std::vector<Row>& Rows() const { return rows_; }
    int AddRow(Row row);
    // Inserts before index (-1 or past the end: appends); the row's index.
    // The selection follows its row.
    int InsertRow(int index, Row row);
    // Removes the row; false for an index out of range.
    bool RemoveRow(int index);
    void SetRow(int index, Row row);
    void ClearRows();
    int Selection() const { return selection_; }
    void SetSelection(int index);
    // Edits: the line of the caret (0 is the first, blank lines counted),
    // as the presenter reports it; the model only reads it.
    int CaretLine() const { return caretLine_; }
    void SetCaretLine(int line) { caretLine_ = line; }
    void SetRowChecked(int index, bool checked);
    // Edits and rich edits: a request to scroll. ScrollTo brings the
    // character offset of the text as shown (a rich edit's: its document's)
    // into view about half-way down, and three quarters across when it lies
    // further right; kScrollEnd shows the last line. A presenter carries out
    // each request once (ScrollRequests counts them), after the text set
    // before it is shown.
    static constexpr int kScrollEnd = -1;
    void ScrollTo(int offset);
    void ScrollToEnd() { ScrollTo(kScrollEnd); }
    int ScrollTarget() const { return scrollTarget_; }
    uint32_t ScrollRequests() const { return scrollRequests_; }
    // Trackbars: range and position.
    int Position() const { return position_; }
    void SetPosition(int position);
    void SetRange(int low, int high) { low_ = low; high_ = high; Changed(); }
    int RangeLow() const { return low_; }
    int RangeHigh() const { return high_; }

    // Colours a presenter shows for the control when the model paints
    // nothing itself (CLR_INVALID: the presenter's own).
    COLORREF textColor = CLR_INVALID;
    COLORREF backColor = CLR_INVALID;
    // Font of the control's text; a zero height keeps the dialog font.
    LogFont font;

    // The model's drawing: a paint handler draws the whole client area
    // (painted labels); an owner-draw handler draws buttons with BS_OWNERDRAW.
    std::function<void(Window&, DeviceContext&)> onPaint;
    std::function<void(DrawItem&)> onDrawItem;
    // The colour query of an edit or static control before it is painted
    // (kind CTLCOLOR_EDIT, or CTLCOLOR_STATIC for a read-only or disabled
    // edit): the handler sets the context's text colour, background mode and
    // colour and answers the brush for the background, or null.
    std::function<const LogBrush*(Window&, DeviceContext&, int kind)> onCtlColor;

    // Children by id.
    Window* Item(int id) const;
    Window& AddChild(std::unique_ptr<Window> child);
    const std::vector<std::unique_ptr<Window>>& Children() const { return children_; }

    // The presenter's observer: called after every change of the window's
    // state made through the setters.
    std::function<void(Window&)> observer;
    void Changed();
    // Called when the window model is destroyed (a presenter lets go of it).
    std::function<void(Window&)> onDestroy;
    // A token that expires with the window, so objects that hold the window
    // by pointer (painted controls) can tell whether it is still there.
    std::weak_ptr<const void> Life() const { return life_; }

private:
    std::shared_ptr<const void> life_ = std::make_shared<char>(0);
    int id_;
    ControlKind kind_;
    String text_;
    uint32_t style_ = WS_CHILD | WS_VISIBLE;
    uint32_t exStyle_ = 0;
    Rect rect_;
    int check_ = BST_UNCHECKED;
    String tooltip_;
    std::vector<String> columns_;
    std::vector<Row> rows_;
    int selection_ = -1;
    int caretLine_ = 0;
    int scrollTarget_ = 0;
    uint32_t scrollRequests_ = 0;
    int position_ = 0;
    int low_ = 0;
    int high_ = 100;
    Window* parent_ = nullptr;
    std::vector<std::unique_ptr<Window>> children_;
};

// A window held by pointer that reads as null once the window is gone.
class WindowRef {
public:
    WindowRef& operator=(Window* window) {
        window_ = window;
        life_ = window ? window->Life() : std::weak_ptr<const void>();
        return *this;
    }
    Window* Get() const { return life_.expired() ? nullptr : window_; }
    Window* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    Window* window_ = nullptr;
    std::weak_ptr<const void> life_;
};

// A dialog made from its template. Command and Notify are what a person's
// action becomes; the handlers are the model's.
class Dialog : public Window {
public:
    explicit Dialog(const DialogTemplate& tmpl);

    const DialogTemplate& Template() const { return template_; }

    // Runs the model's init handler (once per showing).
    bool Init();
    // A click on a button, or a menu or accelerator command. Without a
    // command handler (or when it answers false) IDOK and IDCANCEL end the
    // dialog with their id. A disabled or hidden control takes no command.
    void Command(int id, int code = BN_CLICKED);
    // A control's notification (selection, check, text change).
    void Notify(int id, int code);
    // The close box or Escape: the IDCANCEL command.
    void Close() { Command(2); }
    void EndDialog(int result);
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    // Ready to be shown again.
    void Reset() { ended_ = false; result_ = 0; }

    // Shows the dialog modally through the window service in force and
    // returns its result.
    int DoModal();

    // Control helpers by id (no effect for an unknown id).
    String ItemText(int id) const;
    void SetItemText(int id, const String& text);
    void EnableItem(int id, bool enable);

    // Handlers.
    std::function<bool(Dialog&)> onInit;
    std::function<bool(Dialog&, int id, int code)> onCommand;  // true: handled
    std::function<void(Dialog&, int id, int code)> onNotify;
    // Called when the dialog has ended (the presenter closes its window).
    std::function<void(Dialog&)> onEnded;
    // The id of the default push button (the one Enter presses), 0 none.
    int DefaultId() const;

    // Objects that live as long as the dialog: the painted controls the
    // model attaches to its controls. They go before the controls do.
    std::vector<std::shared_ptr<void>> parts;

    // Set: the presenter puts the window at its rectangle's position
    // (screen pixels, the window's outer corner); otherwise the window
    // service chooses the place.
    bool positioned = false;

    // Entries added to the window's system menu: (command id, text); an
    // empty text is a separator. Choosing one is Command(id, kSysCommand).
    std::vector<std::pair<int, String>> systemMenu;
    static constexpr int kSysCommand = 0x112;
    template <class T>
    T& AddPart(std::shared_ptr<T> part) {
        parts.push_back(part);
        return *part;
    }

private:
    DialogTemplate template_;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace plat
