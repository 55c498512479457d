// The dialog presenter.
#include "desktop/DialogWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include "desktop/QtDC.h"
#include "desktop/RtfReader.h"
#include "platform/MessageBox.h"

namespace desk {

using namespace plat;

namespace {

// Marks that the model is being told of a change from inside a widget's own
// signal, where the widget's items must not be replaced.
struct InSignal {
    // The depth is counted rather than flagged, so inSignal_ stays above zero until the outermost
    // of nested notifications returns.
    explicit InSignal(int& depth) : depth_(depth) { ++depth_; }
    ~InSignal() { --depth_; }
    int& depth_;
};

// A static control: the model's paint handler draws it, else its text in
// the control's colours.
class LabelWidget : public QWidget {
public:
    LabelWidget(Window& w, QWidget* parent) : QWidget(parent), w_(w) {}

protected:
    // When the model has a paint handler, that handler draws everything, background included.
    // Otherwise the background colour is filled if set. An icon control draws the standard
    // information icon, sized to the smaller side, at the top left. Any other control draws its
    // text without a background.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QtDC dc(p);
        dc.SetStyleWidget(this);
        if (w_.onPaint) {
            w_.onPaint(w_, dc);
            return;
        }
        Rect client = w_.ClientRect();
        if (w_.backColor != CLR_INVALID) dc.FillSolidRect(client, w_.backColor);
        if (w_.Kind() == ControlKind::Icon) {
            QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
            p.drawPixmap(0, 0, icon.pixmap(std::min(width(), height())));
            return;
        }
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(w_.textColor != CLR_INVALID ? w_.textColor
                                                    : SysColor(w_.IsEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        // The model's font is selected only when it has a height. Otherwise the text is drawn in
        // the font the painter already holds.
        if (w_.font.height != 0) dc.SelectFont(w_.font);
        dc.DrawText(w_.GetText().View(), client, StaticTextFormat(w_.Style(), w_.ExStyle()));
    }

private:
    Window& w_;
};

// An owner-drawn push button: the model's owner-draw handler paints it.
class OwnerButton : public QAbstractButton {
public:
    OwnerButton(Window& w, QWidget* parent) : QAbstractButton(parent), w_(w) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Describes the button's state to the model's owner-draw handler. For example, a pressed,
    // focused button gives ODA_SELECT with ODS_SELECTED|ODS_FOCUS, and a disabled one adds
    // ODS_DISABLED.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QtDC dc(p);
        dc.SetStyleWidget(this);
        DrawItem item;
        item.ctlType = ODT_BUTTON;
        item.ctlId = w_.Id();
        item.window = &w_;
        item.dc = &dc;
        item.rcItem = w_.ClientRect();
        item.itemAction = isDown() ? ODA_SELECT : ODA_DRAWENTIRE;
        item.itemState = (isDown() ? ODS_SELECTED : 0) | (isEnabled() ? 0 : ODS_DISABLED) |
                         (hasFocus() ? ODS_FOCUS : 0) | (underMouse() ? ODS_HOTLIGHT : 0);
        if (w_.onDrawItem) {
            w_.onDrawItem(item);
            return;
        }
        // No drawing of the model's own: the style's push button.
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.text = text();
        if (isDown()) opt.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
    }
    // The hint is the current size, so the button asks for exactly the rectangle taken from the
    // model.
    QSize sizeHint() const override { return size(); }

private:
    Window& w_;
};

QString Text(const Window& w) { return ToQString(w.GetText().View()); }

// Text that looks like RTF is parsed into the view's document; anything else is shown as plain
// text.
void ShowRich(QTextBrowser* view, const Window& w) {
    std::u16string_view text = w.GetText().View();
    if (LooksLikeRtf(text)) ReadRtf(text, *view->document());
    else view->setPlainText(ToQString(text));
}

}  // namespace

// The model's previous onEnded handler is kept and runs before OnEnded, so both hear of the end.
// When the model is destroyed, onDestroy clears model_, and every later call through this window
// then does nothing.
DialogWindow::DialogWindow(Dialog& model, QWidget* parent) : QDialog(parent), model_(&model) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Build();
    previousEnded_ = model.onEnded;
    model.onEnded = [this](Dialog& d) {
        if (previousEnded_) previousEnded_(d);
        OnEnded();
    };
    model.onDestroy = [this](Window&) { model_ = nullptr; };
    // A model that ended before the window was made is marked at once.
    if (model.Ended()) ended_ = true;
}

DialogWindow::~DialogWindow() { Detach(); }

// Unhooks every callback this window installed and restores the previous onEnded handler, so the
// model no longer calls into a destroyed window. Once the model itself was destroyed (model_
// cleared), there is nothing to undo.
void DialogWindow::Detach() {
    if (!model_) return;
    for (const auto& c : model_->Children()) c->observer = nullptr;
    model_->observer = nullptr;
    model_->onDestroy = nullptr;
    model_->onEnded = previousEnded_;
    model_ = nullptr;
}

QWidget* DialogWindow::Control(int id) const {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

// For each child of the model a widget is made and placed at the child's rectangle, then filed by
// id. The child gets an observer that pushes its later changes into the widget, and its current
// state is synced once at the start.
void DialogWindow::Build() {
    Dialog& d = *model_;
    setWindowTitle(Text(d));
    // A frame (WS_THICKFRAME) can be resized; a dialog keeps its size.
    const bool sizable = (d.Style() & WS_THICKFRAME) != 0;
    // The widget size is the model rectangle's size, with its origin at 0.
    const Rect client{0, 0, d.GetRect().Width(), d.GetRect().Height()};
    if (sizable) {
        resize(client.Width(), client.Height());
        setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    } else {
        setFixedSize(client.Width(), client.Height());
    }
    QFont dialogFont = ToQFont(DialogFont());
    setFont(dialogFont);
    // A person changed a control: its model takes the change without it
    // being shown back, then hears of it (counted as inside a widget's
    // signal when `inSignal` is set).
    auto fromWidget = [this](int id, int code, bool inSignal, const auto& apply) {
        // Signals raised by setters during Sync are ignored here, because syncing_ is set then.
        if (syncing_ || !model_) return;
        if (Window* m = model_->Item(id)) {
            syncing_ = true;
            apply(*m);
            syncing_ = false;
            if (inSignal) {
                InSignal guard(inSignal_);
                model_->Notify(id, code);
            } else {
                model_->Notify(id, code);
            }
        }
    };
    // Group boxes are collected and lowered after all widgets exist, so the controls placed on
    // them stay visible above them.
    std::vector<QWidget*> groups;
    for (const auto& child : d.Children()) {
        Window& w = *child;
        QWidget* widget = nullptr;
        const int id = w.Id();
        switch (w.Kind()) {
            case ControlKind::Button:
                if (w.IsOwnerDraw()) {
                    auto* b = new OwnerButton(w, this);
                    b->setText(Text(w));
                    QObject::connect(b, &QAbstractButton::clicked, this, [this, id] {
                        if (!syncing_ && model_) model_->Command(id);
                    });
                    widget = b;
                } else {
                    auto* b = new QPushButton(Text(w), this);
                    b->setAutoDefault(false);
                    // Auto-default is off, so only a BS_DEFPUSHBUTTON becomes the default. Enter
                    // is handled in keyPressEvent.
                    b->setDefault((w.Style() & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
                    QObject::connect(b, &QPushButton::clicked, this, [this, id] {
                        if (!syncing_ && model_) model_->Command(id);
                    });
                    widget = b;
                }
                break;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton: {
                QAbstractButton* b = w.Kind() == ControlKind::CheckBox ? static_cast<QAbstractButton*>(new QCheckBox(Text(w), this))
                                                                      : new QRadioButton(Text(w), this);
                // Qt's own exclusivity would group all sibling radio buttons of the dialog. The
                // model's WS_GROUP ranges decide instead.
                b->setAutoExclusive(false);
                QObject::connect(b, &QAbstractButton::clicked, this, [this, id](bool checked) {
                    if (syncing_ || !model_) return;
                    Window* m = model_->Item(id);
                    if (!m) return;
                    // For example, with children A (WS_GROUP, radio), B (radio), C (radio) and D
                    // (WS_GROUP), a click on C starts from index 2. It walks back to A and clears
                    // A and B, then stops at D. A click on an automatic radio button checks it
                    // even when Qt unchecked it.
                    if (m->Kind() == ControlKind::RadioButton && (m->Style() & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                        // The automatic radio button clears the other radio
                        // buttons of its group: from the control with
                        // WS_GROUP at or before it to the next one.
                        const auto& all = model_->Children();
                        size_t at = 0;
                        while (at < all.size() && all[at].get() != m) ++at;
                        size_t first = at;
                        while (first > 0 && !(all[first]->Style() & WS_GROUP)) --first;
                        for (size_t i = first; i < all.size(); ++i) {
                            if (i > first && (all[i]->Style() & WS_GROUP)) break;
                            if (all[i].get() != m && all[i]->Kind() == ControlKind::RadioButton)
                                all[i]->SetCheck(BST_UNCHECKED);
                        }
                        checked = true;
                    }
                    // The model's check state is set before Command, so the command handler reads
                    // the new state.
                    m->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
                    model_->Command(id);
                });
                widget = b;
                break;
            }
            case ControlKind::GroupBox: {
                auto* g = new QGroupBox(Text(w), this);
                groups.push_back(g);
                widget = g;
                break;
            }
            case ControlKind::Static:
            case ControlKind::Icon:
                widget = new LabelWidget(w, this);
                break;
            case ControlKind::Edit:
                if (w.Style() & ES_MULTILINE) {
                    auto* e = new QPlainTextEdit(this);
                    e->setReadOnly((w.Style() & ES_READONLY) != 0);
                    // Each change copies the whole text into the model; the editable case of
                    // ShowEditText then finds nothing to update.
                    QObject::connect(e, &QPlainTextEdit::textChanged, this, [fromWidget, id, e] {
                        fromWidget(id, EN_CHANGE, false,
                                [e](Window& m) { m.SetText(FromQString(e->toPlainText())); });
                    });
                    // The caret line reaches the model even while syncing_ is set, and without a
                    // notification.
                    QObject::connect(e, &QPlainTextEdit::cursorPositionChanged, this, [this, id, e] {
                        if (Window* m = model_ ? model_->Item(id) : nullptr)
                            m->SetCaretLine(e->textCursor().blockNumber());
                    });
                    widget = e;
                } else {
                    auto* e = new QLineEdit(this);
                    e->setReadOnly((w.Style() & ES_READONLY) != 0);
                    QObject::connect(e, &QLineEdit::textChanged, this, [fromWidget, id](const QString& t) {
                        fromWidget(id, EN_CHANGE, false, [&t](Window& m) { m.SetText(FromQString(t)); });
                    });
                    widget = e;
                }
                break;
            case ControlKind::ListBox: {
                auto* l = new QListWidget(this);
                // Row -1 (the list was cleared or lost its current row) becomes a selection of -1
                // in the model.
                QObject::connect(l, &QListWidget::currentRowChanged, this, [fromWidget, id](int row) {
                    fromWidget(id, LBN_SELCHANGE, true, [row](Window& m) { m.SetSelection(row); });
                });
                // A double click counts as inside the signal, so a Sync it causes defers replacing
                // the list's items.
                QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this, id] {
                    if (syncing_ || !model_) return;
                    InSignal guard(inSignal_);
                    model_->Notify(id, LBN_DBLCLK);
                });
                widget = l;
                break;
            }
            case ControlKind::ComboBox: {
                auto* c = new QComboBox(this);
                QObject::connect(c, &QComboBox::currentIndexChanged, this, [fromWidget, id](int row) {
                    fromWidget(id, CBN_SELCHANGE, true, [row](Window& m) { m.SetSelection(row); });
                });
                widget = c;
                break;
            }
            case ControlKind::ListView: {
                auto* t = new QTreeWidget(this);
                t->setRootIsDecorated(false);
                t->setUniformRowHeights(true);
                t->setAllColumnsShowFocus(true);
                // A null item (no current row) gives selection -1.
                QObject::connect(t, &QTreeWidget::currentItemChanged, this, [fromWidget, id, t](QTreeWidgetItem* item) {
                    fromWidget(id, LVN_ITEMCHANGED, true, [t, item](Window& m) {
                        m.SetSelection(item ? t->indexOfTopLevelItem(item) : -1);
                    });
                });
                // The signal fires for any change of an item, texts set by Sync included. Only a
                // real change of column 0's check state passes: syncing_ is clear, the row is
                // known, and the state differs from the model's.
                QObject::connect(t, &QTreeWidget::itemChanged, this, [this, id, t](QTreeWidgetItem* item, int column) {
                    if (syncing_ || !model_ || column != 0) return;
                    if (Window* m = model_->Item(id)) {
                        int row = t->indexOfTopLevelItem(item);
                        bool checked = item->checkState(0) == Qt::Checked;
                        if (row < 0 || row >= static_cast<int>(m->Rows().size()) || m->Rows()[row].checked == checked) return;
                        syncing_ = true;
                        m->SetRowChecked(row, checked);
                        syncing_ = false;
                        InSignal guard(inSignal_);
                        model_->Notify(id, LVN_ITEMCHECKED);
                    }
                });
                QObject::connect(t, &QTreeWidget::itemDoubleClicked, this, [this, id] {
                    if (syncing_ || !model_) return;
                    InSignal guard(inSignal_);
                    model_->Notify(id, NM_DBLCLK);
                });
                widget = t;
                break;
            }
            case ControlKind::RichEdit: {
                auto* r = new QTextBrowser(this);
                // Link clicks are not followed by the view itself.
                r->setOpenLinks(false);
                widget = r;
                break;
            }
            case ControlKind::Trackbar: {
                auto* s = new QSlider(Qt::Horizontal, this);
                // The slider's value goes to the model with notification code 0.
                QObject::connect(s, &QSlider::valueChanged, this, [fromWidget, id](int v) {
                    fromWidget(id, 0, false, [v](Window& m) { m.SetPosition(v); });
                });
                widget = s;
                break;
            }
        }
        const Rect& r = w.GetRect();
        widget->setGeometry(r.left, r.top, r.Width(), r.Height());
        // In a resizable dialog, a control covering the whole client area is kept in fill_ and
        // stretched with the window in resizeEvent.
        if (sizable && r == client) fill_.push_back(widget);
        // The id is the object name, so a widget can be found by its control id.
        widget->setObjectName(QString::number(id));
        widgets_[id] = widget;
        // The model's later changes to this child reach the widget, except those the widget itself
        // made (syncing_ set).
        w.observer = [this](Window& changed) {
            if (!syncing_) Sync(changed);
        };
        Sync(w);
    }
    // Lowering puts each group box beneath the sibling controls drawn on it.
    for (QWidget* g : groups) g->lower();
    // The model's system-menu entries: the window's context menu.
    if (!d.systemMenu.empty()) {
        setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const auto& [id, text] : d.systemMenu) {
            auto* action = new QAction(ToQString(text.View()), this);
            // An entry with empty text becomes a separator.
            action->setSeparator(text.IsEmpty());
            action->setObjectName(QStringLiteral("menu") + QString::number(id));
            // The id is copied into the capture, since a structured binding itself cannot be
            // captured before C++20.
            QObject::connect(action, &QAction::triggered, this, [this, id = id] {
                if (model_) model_->Command(id, Dialog::kSysCommand);
            });
            addAction(action);
        }
        // A click in a child asks the window for the menu.
        for (auto& [id, widget] : widgets_) widget->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // Replaces any observer on the dialog model; its changes only retitle the window.
    d.observer = [this](Window& changed) { setWindowTitle(Text(changed)); };
}

// Pushes every child's state and the title into the widgets, with nothing of the model's notified.
void DialogWindow::SyncAll() {
    if (!model_) return;
    for (const auto& c : model_->Children()) Sync(*c);
    setWindowTitle(Text(*model_));
}

// syncing_ is saved and restored rather than cleared, so a nested Sync keeps an outer one's
// setting. While it is set, the widget handlers ignore the signals that the setters below raise.
void DialogWindow::Sync(Window& w) {
    QWidget* widget = Control(w.Id());
    if (!widget) return;
    bool was = syncing_;
    syncing_ = true;
    widget->setEnabled(w.IsEnabled());
    widget->setVisible(w.IsVisible());
    widget->setToolTip(ToQString(w.Tooltip().View()));
    // Static controls get their font when painted, in LabelWidget.
    if (w.font.height != 0 && w.Kind() != ControlKind::Static) widget->setFont(ToQFont(w.font));
    QString text = Text(w);
    switch (w.Kind()) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            auto* b = static_cast<QAbstractButton*>(widget);
            // The text is set only when it differs, so an unchanged button is not relaid out.
            if (b->text() != text) b->setText(text);
            // Only check boxes and radio buttons take the check state; push buttons keep theirs.
            if (w.Kind() != ControlKind::Button) b->setChecked(w.GetCheck() == BST_CHECKED);
            // Owner-drawn buttons pick their colours in the model's draw handler.
            if (w.textColor != CLR_INVALID && !w.IsOwnerDraw()) {
                QPalette pal = b->palette();
                pal.setColor(QPalette::ButtonText, ToQColor(w.textColor));
                pal.setColor(QPalette::WindowText, ToQColor(w.textColor));
                b->setPalette(pal);
            }
            b->update();
            break;
        }
        case ControlKind::GroupBox: static_cast<QGroupBox*>(widget)->setTitle(text); break;
        case ControlKind::Static:
        case ControlKind::Icon: widget->update(); break;
        case ControlKind::Edit: {
            if (auto* e = dynamic_cast<QLineEdit*>(widget)) {
                // The text is set only when it differs, so an edit that already shows it keeps its
                // caret and selection.
                if (e->text() != text) e->setText(text);
            } else if (auto* m = dynamic_cast<QPlainTextEdit*>(widget)) {
                ShowEditText(w, *m);
            }
            QPalette pal = widget->palette();
            // The probe records the colours the model's handler sets. A read-only or disabled edit
            // is asked as CTLCOLOR_STATIC. The background comes from a solid brush if returned,
            // else from an opaque background colour, else it stays as it is.
            if (w.onCtlColor) {
                // The model answers the colours as for a painted edit.
                RecordingDC probe;
                const LogBrush* brush = w.onCtlColor(w, probe, (w.Style() & ES_READONLY) || !w.IsEnabled() ? CTLCOLOR_STATIC : CTLCOLOR_EDIT);
                pal.setColor(QPalette::Text, ToQColor(probe.GetTextColor()));
                if (brush && brush->style == BS_SOLID) pal.setColor(QPalette::Base, ToQColor(brush->color));
                else if (probe.GetBkMode() == OPAQUE) pal.setColor(QPalette::Base, ToQColor(probe.GetBkColor()));
            } else {
                if (w.textColor != CLR_INVALID) pal.setColor(QPalette::Text, ToQColor(w.textColor));
                if (w.backColor != CLR_INVALID) pal.setColor(QPalette::Base, ToQColor(w.backColor));
            }
            widget->setPalette(pal);
            // Scrolling comes after the text is set, so the target is measured in the text now
            // shown.
            ApplyScroll(w, widget);
            break;
        }
        case ControlKind::ListBox: {
            auto* l = static_cast<QListWidget*>(widget);
            // Rows are replaced only when their texts changed: a list is
            // often told of a change from inside its own selection signal,
            // and its items must not go away under it.
            const auto& rows = w.Rows();
            // The rows match when the counts and every row's first cell agree with the items. A
            // row without cells counts as empty text.
            bool same = l->count() == static_cast<int>(rows.size());
            for (int i = 0; same && i < l->count(); ++i)
                same = l->item(i)->text() == (rows[i].cells.empty() ? QString() : ToQString(rows[i].cells[0].View()));
            if (!same) {
                // Inside the list's own signal the items are not replaced now but in a Sync after
                // the signal returns. The break also leaves colours and selection to that later
                // Sync.
                if (inSignal_) {
                    SyncLater(w.Id());
                    break;
                }
                l->clear();
                for (const auto& row : rows)
                    new QListWidgetItem(row.cells.empty() ? QString() : ToQString(row.cells[0].View()), l);
            }
            // Colours are applied on every Sync; CLR_INVALID gives the default brush.
            for (int i = 0; i < l->count(); ++i)
                l->item(i)->setForeground(rows[i].color != CLR_INVALID ? QBrush(ToQColor(rows[i].color)) : QBrush());
            // The currentRowChanged this raises is ignored by the handler, because syncing_ is
            // set.
            if (l->currentRow() != w.Selection()) l->setCurrentRow(w.Selection());
            break;
        }
        case ControlKind::ComboBox: {
            auto* c = static_cast<QComboBox*>(widget);
            const auto& rows = w.Rows();
            bool same = c->count() == static_cast<int>(rows.size());
            for (int i = 0; same && i < c->count(); ++i)
                same = c->itemText(i) == (rows[i].cells.empty() ? QString() : ToQString(rows[i].cells[0].View()));
            if (!same) {
                if (inSignal_) {
                    SyncLater(w.Id());
                    break;
                }
                c->clear();
                for (const auto& row : rows) c->addItem(row.cells.empty() ? QString() : ToQString(row.cells[0].View()));
            }
            if (c->currentIndex() != w.Selection()) c->setCurrentIndex(w.Selection());
            // The template's height is the dropped list's: closed, the box
            // is one line high, and the list shows what fits below it.
            const int closed = c->sizeHint().height();
            if (c->height() != closed) c->resize(c->width(), closed);
            const int line = std::max(1, c->fontMetrics().height());
            // For example, a 200-pixel template with a closed height of 24 and 16-pixel lines
            // shows (200-24)/16 = 11 items. The count is at least 1.
            c->setMaxVisibleItems(std::max(1, (w.GetRect().Height() - closed) / line));
            break;
        }
        case ControlKind::ListView: {
            auto* t = static_cast<QTreeWidget*>(widget);
            QStringList headers;
            for (const String& c : w.Columns()) headers << ToQString(c.View());
            const auto& rows = w.Rows();
            // The tree matches when the row count, the column count (at least 1) and each of the
            // model's cells agree.
            bool same = t->topLevelItemCount() == static_cast<int>(rows.size()) &&
                        t->columnCount() == std::max<int>(1, static_cast<int>(headers.size()));
            for (int i = 0; same && i < t->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = t->topLevelItem(i);
                for (size_t k = 0; same && k < rows[i].cells.size(); ++k)
                    same = item->text(static_cast<int>(k)) == ToQString(rows[i].cells[k].View());
            }
            bool checks = (w.ExStyle() & LVS_EX_CHECKBOXES) != 0;
            if (!same) {
                if (inSignal_) {
                    SyncLater(w.Id());
                    break;
                }
                t->clear();
                // At least one column is kept even without headers; the header row is hidden when
                // there are none.
                t->setColumnCount(std::max<int>(1, static_cast<int>(headers.size())));
                t->setHeaderLabels(headers);
                t->setHeaderHidden(headers.isEmpty());
                for (const auto& row : rows) {
                    auto* item = new QTreeWidgetItem(t);
                    for (size_t k = 0; k < row.cells.size(); ++k) item->setText(static_cast<int>(k), ToQString(row.cells[k].View()));
                }
                // Columns are fitted to their contents only after a rebuild, so a Sync that
                // changes colours or checks keeps the widths a person set.
                for (int i = 0; i < t->columnCount(); ++i) t->resizeColumnToContents(i);
            }
            for (int i = 0; i < t->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = t->topLevelItem(i);
                for (int k = 0; k < t->columnCount(); ++k)
                    item->setForeground(k, rows[i].color != CLR_INVALID ? QBrush(ToQColor(rows[i].color)) : QBrush());
                if (checks) {
                    Qt::CheckState want = rows[i].checked ? Qt::Checked : Qt::Unchecked;
                    // Items that never had a check state show no box, so the first Sync sets one
                    // even when unchecked. The itemChanged this raises is ignored, because
                    // syncing_ is set.
                    if (item->data(0, Qt::CheckStateRole).isNull() || item->checkState(0) != want) item->setCheckState(0, want);
                }
            }
            // Selection -1 clears the current item.
            QTreeWidgetItem* current = w.Selection() >= 0 ? t->topLevelItem(w.Selection()) : nullptr;
            if (t->currentItem() != current) t->setCurrentItem(current);
            break;
        }
        case ControlKind::RichEdit: {
            ShowRichText(w, *static_cast<QTextBrowser*>(widget));
            if (w.backColor != CLR_INVALID) {
                QPalette pal = widget->palette();
                pal.setColor(QPalette::Base, ToQColor(w.backColor));
                widget->setPalette(pal);
            }
            ApplyScroll(w, widget);
            break;
        }
        case ControlKind::Trackbar: {
            auto* s = static_cast<QSlider*>(widget);
            s->setRange(w.RangeLow(), w.RangeHigh());
            s->setValue(w.Position());
            break;
        }
    }
    syncing_ = was;
}

namespace {

// A document's runs of text with one character format each.
struct Run {
    int start;
    int end;
    QTextCharFormat format;
};

std::vector<Run> Runs(const QTextDocument& doc) {
    std::vector<Run> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid()) runs.push_back({f.position(), f.position() + f.length(), f.charFormat()});
        }
    return runs;
}

// Whether two documents hold the same text in the same paragraphs.
bool SameTextAndBlocks(const QTextDocument& a, const QTextDocument& b) {
    if (a.characterCount() != b.characterCount() || a.blockCount() != b.blockCount()) return false;
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid() && y.isValid(); x = x.next(), y = y.next())
        if (x.length() != y.length() || x.blockFormat() != y.blockFormat() || x.text() != y.text()) return false;
    return true;
}

}  // namespace

// The text last shown is kept per control id in shown_, so an unchanged text costs nothing.
void DialogWindow::ShowRichText(Window& w, QTextBrowser& view) {
    Shown& shown = shown_[w.Id()];
    if (shown.text == w.GetText()) return;
    const std::u16string_view text = w.GetText().View();
    const bool hadText = !shown.text.IsEmpty();
    shown.text = w.GetText();
    // The in-place path is tried only when a text was shown before and the new one is RTF.
    if (hadText && LooksLikeRtf(text)) {
        // The same text with other formats (a mark moved): only the runs
        // whose format changed are formatted again, so the view is not laid
        // out anew and keeps its place.
        QTextDocument fresh;
        ReadRtf(text, fresh);
        QTextDocument& doc = *view.document();
        if (SameTextAndBlocks(fresh, doc)) {
            const std::vector<Run> now = Runs(fresh);
            const std::vector<Run> before = Runs(doc);
            QTextCursor cursor(&doc);
            // The edit block gathers every format change into one, so the document is updated
            // once.
            cursor.beginEditBlock();
            size_t i = 0;
            size_t j = 0;
            // The two run lists are walked together over their overlaps. For example, new runs
            // [0,5) and [5,10) against an old [0,10) give overlaps [0,5) and [5,10), and each is
            // reformatted only where the formats differ. The run that ends first is advanced.
            while (i < now.size() && j < before.size()) {
                const int start = std::max(now[i].start, before[j].start);
                const int end = std::min(now[i].end, before[j].end);
                if (start < end && now[i].format != before[j].format) {
                    cursor.setPosition(start);
                    cursor.setPosition(end, QTextCursor::KeepAnchor);
                    cursor.setCharFormat(now[i].format);
                }
                if (now[i].end <= before[j].end) ++i;
                else ++j;
            }
            cursor.endEditBlock();
            return;
        }
    }
    // A different text, a first text or plain text replaces the whole document.
    ShowRich(&view, w);
}

void DialogWindow::ShowEditText(Window& w, QPlainTextEdit& edit) {
    const std::u16string_view text = w.GetText().View();
    // The model's CRLF line ends become LF before the comparison, so the text a person just typed
    // compares equal and is not set again. shown_ is not used for editable edits.
    if (!edit.isReadOnly()) {
        // What a person types is in the model already; the widget's own
        // line ends are LF.
        QString q = ToQString(text);
        q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (edit.toPlainText() != q) edit.setPlainText(q);
        return;
    }
    // Only the model writes a read-only edit: a text that continues the one
    // shown gets its new part appended, so a growing trace keeps its place
    // and costs only what is new.
    Shown& shown = shown_[w.Id()];
    const std::u16string_view before = shown.text.View();
    if (text == before) return;
    // For example, "abc" shown and "abcdef" in the model appends "def". The first text, or one
    // that does not start with the shown one, replaces the whole contents.
    if (!before.empty() && text.size() > before.size() && text.substr(0, before.size()) == before) {
        QTextCursor end(edit.document());
        end.movePosition(QTextCursor::End);
        end.insertText(ToQString(text.substr(before.size())));
    } else {
        edit.setPlainText(ToQString(text));
    }
    // shown_ records the model's text, not the widget's, for the next comparison.
    shown.text = w.GetText();
}

namespace {

// Scrolls a text view so the character at `target` lies about half-way
// down and, when it is further right, three quarters across; kScrollEnd
// shows the last line. `linePixels` is what one step of the vertical scroll
// bar moves (a plain-text edit scrolls by lines, a rich edit by pixels).
template <class Edit>
void ScrollText(Edit& edit, int target, int linePixels) {
    QScrollBar* v = edit.verticalScrollBar();
    if (target == Window::kScrollEnd) {
        v->setValue(v->maximum());
        return;
    }
    QTextCursor at(edit.document());
    // The position is clamped to the document, whose character count includes its last paragraph
    // separator.
    at.setPosition(std::clamp(target, 0, std::max(0, edit.document()->characterCount() - 1)));
    const QRect r = edit.cursorRect(at);
    // For example, a caret 400 pixels down in a 300-pixel viewport with 20-pixel lines moves
    // (400-150)/20 = 12 steps. A caret above the middle gives a negative step, and the scroll bar
    // keeps the value within its range.
    v->setValue(v->value() + (r.top() - edit.viewport()->height() / 2) / std::max(1, linePixels));
    QScrollBar* h = edit.horizontalScrollBar();
    h->setValue(h->value() + r.left() - edit.viewport()->width() * 3 / 4);
}

}  // namespace

void DialogWindow::ApplyScroll(Window& w, QWidget* widget) {
    Shown& shown = shown_[w.Id()];
    // The model counts scroll requests. A scroll is applied only when the count changed since the
    // last one, so a Sync for another reason does not scroll again.
    if (shown.scrolls == w.ScrollRequests()) return;
    shown.scrolls = w.ScrollRequests();
    // A rich edit is a QTextEdit and scrolls by pixels; a plain-text edit scrolls by lines.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        ScrollText(*plain, w.ScrollTarget(), plain->fontMetrics().lineSpacing());
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        ScrollText(*rich, w.ScrollTarget(), 1);
    }
}

void DialogWindow::Present() {
    // The window is moved only when the model was given a position; otherwise the window system
    // places it.
    if (model_ && model_->positioned) move(model_->GetRect().left, model_->GetRect().top);
    if (model_ && (model_->Style() & WS_MAXIMIZE)) showMaximized();
    else show();
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Controls that cover the client area follow the window's new size.
    for (QWidget* w : fill_) w->setGeometry(rect());
}

// The Sync runs after the current signal has returned. The guard skips it if the window or the
// model is gone, and the control is looked up again by id.
void DialogWindow::SyncLater(int id) {
    QPointer<DialogWindow> self(this);
    QTimer::singleShot(0, this, [self, id] {
        if (!self || !self->model_) return;
        if (Window* w = self->model_->Item(id)) self->Sync(*w);
    });
}

// Hides the window and, during RunModal, ends its event loop.
void DialogWindow::OnEnded() {
    ended_ = true;
    hide();
    if (loop_) loop_->quit();
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    if (!model_) return;
    // Escape asks the model to close, and the model may refuse. The key never reaches QDialog,
    // which would close the window itself.
    if (event->key() == Qt::Key_Escape) {
        model_->Close();
        return;
    }
    // Enter inside a multi-line edit is left to the edit as a line break. Check boxes and radio
    // buttons do not take Enter. A DefaultId of 0 means there is no default button, and a default
    // id without a button widget goes to the model as a command.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPlainTextEdit*>(focusWidget())) {
        // Enter presses the focused push button, else the default one.
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget());
            b && !qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b)) {
            b->click();
        } else if (int id = model_->DefaultId()) {
            if (auto* def = qobject_cast<QAbstractButton*>(Control(id))) def->click();
            else model_->Command(id);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

// The model decides: when Close leaves it open, the close request is ignored and the window stays.
void DialogWindow::closeEvent(QCloseEvent* event) {
    if (model_ && !model_->Ended()) model_->Close();
    if (model_ && !model_->Ended()) {
        event->ignore();
        return;
    }
    event->accept();
}

// QDialog's own hiding is replaced; the window hides only when the model ends, in OnEnded.
void DialogWindow::reject() {
    if (model_ && !model_->Ended()) model_->Close();
}

bool DialogWindow::Perform(const Step& step) {
    if (!model_) return false;
    QWidget* w = Control(step.id);
    // A click goes through the widget when there is one, so its clicked handler updates the model
    // as a person's click would.
    if (step.verb == QLatin1String("click")) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
        else model_->Command(step.id);
        return true;
    }
    if (step.verb == QLatin1String("text")) {
        // The text is set through the widget, so its textChanged handler carries it into the
        // model.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(step.value);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(step.value);
        else return false;
        return true;
    }
    if (step.verb == QLatin1String("select")) {
        int row = step.value.toInt();
        if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(row);
        else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(row);
        else if (auto* t = qobject_cast<QTreeWidget*>(w)) t->setCurrentItem(t->topLevelItem(row));
        else return false;
        return true;
    }
    if (step.verb == QLatin1String("check")) {
        auto* t = qobject_cast<QTreeWidget*>(w);
        QTreeWidgetItem* item = t ? t->topLevelItem(step.value.toInt()) : nullptr;
        if (!item) return false;
        // Toggling column 0 raises itemChanged, which tells the model.
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    if (step.verb == QLatin1String("close")) {
        // Closing goes through closeEvent, so the model may still refuse.
        close();
        return true;
    }
    // Unknown verbs, and verbs that do not fit the control, return false.
    return false;
}

int DialogWindow::RunModal() {
    if (!model_) return IDCANCEL;
    // A model that ended before showing gives its result without the window being shown.
    if (model_->Ended()) return model_->Result();
    setWindowModality(Qt::ApplicationModal);
    Present();
    QEventLoop loop;
    // loop_ lets OnEnded end the loop once the model ends.
    loop_ = &loop;
    RunStepsLater(
        this, [this](const Step& s) { return Perform(s); }, [this] { return !model_ || model_->Ended(); },
        [this] {
            // Out of steps: the window is closed, and ended even if the
            // model keeps it open, so the run goes on.
            if (!model_) return;
            model_->Close();
            // When Close leaves the model open, the dialog is ended with IDCANCEL so the run is
            // not held up.
            if (!model_->Ended()) model_->EndDialog(IDCANCEL);
        });
    // The loop is entered only if the dialog has not ended yet; otherwise no OnEnded would come to
    // end it.
    if (!model_->Ended()) loop.exec();
    loop_ = nullptr;
    hide();
    // With the model destroyed meanwhile, the result is IDCANCEL.
    return model_ ? model_->Result() : IDCANCEL;
}

}  // namespace desk
