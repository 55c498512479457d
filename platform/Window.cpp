// Window and dialog models.
#include "platform/Window.h"

#include <algorithm>

namespace plat {

// Rounds half away from zero: the 2 (half of 4) or 4 (half of 8) is added before the division, or
// subtracted for a negative value, since division truncates toward zero. With base {7, 16}: x = 10
// gives (70 + 2) / 4 = 18, and y = 10 gives (160 + 4) / 8 = 20. The far edges come from x + cx and
// y + cy, so each edge is rounded on its own and adjacent controls keep a shared edge.
Rect DialogUnitsToPixels(int x, int y, int cx, int cy, Size base) {
    auto mx = [&](int v) { return (v * base.cx + (v >= 0 ? 2 : -2)) / 4; };
    auto my = [&](int v) { return (v * base.cy + (v >= 0 ? 4 : -4)) / 8; };
    return Rect{mx(x), my(y), mx(x + cx), my(y + cy)};
}

Size DialogBaseUnits() { return Size{7, 16}; }

// Types outside the four cases, such as SS_ICON, give no base format. SS_CENTERIMAGE adds its
// flags on top of the base format, so a word-breaking type then carries DT_SINGLELINE as well.
uint32_t StaticTextFormat(uint32_t style, uint32_t exStyle) {
    uint32_t format = 0;
    switch (style & SS_TYPEMASK) {
        case SS_LEFT: format = DT_WORDBREAK; break;
        case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
        case SS_SIMPLE: format = DT_SINGLELINE; break;
        default: break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
    if (exStyle & WS_EX_RIGHT) format |= DT_RIGHT;
    if (exStyle & WS_EX_RTLREADING) format |= DT_RTLREADING;
    return format;
}

Window::Window(int id, ControlKind kind) : id_(id), kind_(kind) {}

// Runs before the members are destroyed, so during onDestroy the children still exist and Life()
// has not yet expired.
Window::~Window() {
    if (onDestroy) onDestroy(*this);
}

// Each setter ends here, so the observer sees the state after the change; with no observer set
// nothing happens.
void Window::Changed() {
    if (observer) observer(*this);
}

void Window::SetText(const String& text) {
    text_ = text;
    Changed();
}

void Window::SetStyle(uint32_t style) {
    style_ = style;
    Changed();
}

void Window::Enable(bool enable) {
    style_ = enable ? style_ & ~WS_DISABLED : style_ | WS_DISABLED;
    Changed();
}

void Window::Show(bool show) {
    style_ = show ? style_ | WS_VISIBLE : style_ & ~WS_VISIBLE;
    Changed();
}

void Window::SetCheck(int check) {
    check_ = check;
    Changed();
}

void Window::SetColumns(std::vector<String> columns) {
    columns_ = std::move(columns);
    Changed();
}

int Window::AddRow(Row row) {
    rows_.push_back(std::move(row));
    Changed();
    return static_cast<int>(rows_.size()) - 1;
}

// An index below 0 or past the end appends. A selection at or after the insertion point moves up
// one so it stays on its row: selection 2 with an insert at 2 becomes 3. A selection of -1 never
// moves, because the index is at least 0 here.
int Window::InsertRow(int index, Row row) {
    if (index < 0 || index > static_cast<int>(rows_.size())) index = static_cast<int>(rows_.size());
    rows_.insert(rows_.begin() + index, std::move(row));
    if (selection_ >= index) ++selection_;
    Changed();
    return index;
}

// Removing the selected row clears the selection; a later selection moves down: selection 4 after
// removing row 1 becomes 3.
bool Window::RemoveRow(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    rows_.erase(rows_.begin() + index);
    if (selection_ == index) selection_ = -1;
    else if (selection_ > index) --selection_;
    Changed();
    return true;
}

void Window::SetRow(int index, Row row) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    rows_[index] = std::move(row);
    Changed();
}

void Window::ClearRows() {
    rows_.clear();
    selection_ = -1;
    Changed();
}

// Any index outside the rows, including the row count itself, means no selection.
void Window::SetSelection(int index) {
    selection_ = index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
    Changed();
}

void Window::SetRowChecked(int index, bool checked) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    rows_[index].checked = checked;
    Changed();
}

// The counter grows even when the offset repeats, so the presenter can tell a second request for
// the same offset from the first.
void Window::ScrollTo(int offset) {
    scrollTarget_ = offset;
    ++scrollRequests_;
    Changed();
}

// The upper bound is max(low_, high_), so std::clamp always gets lo <= hi; with an inverted range
// such as low 10, high 0 the position stays at 10.
void Window::SetPosition(int position) {
    position_ = std::clamp(position, low_, std::max(low_, high_));
    Changed();
}

// Searches direct children only, and returns the first match when ids repeat.
Window* Window::Item(int id) const {
    for (const auto& c : children_) {
        if (c->Id() == id) return c.get();
    }
    return nullptr;
}

// The child is dereferenced, so it must not be null. The returned reference stays valid while the
// parent owns the child.
Window& Window::AddChild(std::unique_ptr<Window> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

Dialog::Dialog(const DialogTemplate& tmpl) : Window(tmpl.id, ControlKind::Static), template_(tmpl) {
    SetText(tmpl.caption);
    SetStyle(tmpl.style);
    Size base = DialogBaseUnits();
    SetRect(DialogUnitsToPixels(tmpl.x, tmpl.y, tmpl.cx, tmpl.cy, base));
    for (const ControlTemplate& c : tmpl.controls) {
        auto w = std::make_unique<Window>(c.id, c.kind);
        w->SetText(c.text);
        w->SetStyle(c.style);
        w->SetExStyle(c.exStyle);
        w->SetRect(DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, base));
        AddChild(std::move(w));
    }
}

// Clears the end state so a dialog can be shown again; without an init handler it reports true.
bool Dialog::Init() {
    ended_ = false;
    result_ = 0;
    return onInit ? onInit(*this) : true;
}

// Id 2 passes even when its control is disabled or hidden, so Close() can always reach the cancel
// path. An id with no control, such as a menu command, is never filtered out.
void Dialog::Command(int id, int code) {
    if (ended_) return;
    if (Window* w = Item(id); w && (!w->IsEnabled() || !w->IsVisible()) && id != 2) return;
    if (onCommand && onCommand(*this, id, code)) return;
    if (code == BN_CLICKED && (id == 1 || id == 2)) EndDialog(id);
}

void Dialog::Notify(int id, int code) {
    if (ended_) return;
    if (onNotify) onNotify(*this, id, code);
}

// Only the first call sets the result and calls onEnded.
void Dialog::EndDialog(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    if (onEnded) onEnded(*this);
}

// Only ControlKind::Button children count. Without a BS_DEFPUSHBUTTON, a control with id 1 is the
// default.
int Dialog::DefaultId() const {
    for (const auto& c : Children()) {
        if (c->Kind() == ControlKind::Button && (c->Style() & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c->Id();
    }
    return Item(1) ? 1 : 0;
}

String Dialog::ItemText(int id) const {
    Window* w = Item(id);
    return w ? w->GetText() : String();
}

void Dialog::SetItemText(int id, const String& text) {
    if (Window* w = Item(id)) w->SetText(text);
}

void Dialog::EnableItem(int id, bool enable) {
    if (Window* w = Item(id)) w->Enable(enable);
}

}  // namespace plat
