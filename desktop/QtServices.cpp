// Message boxes, file dialogs and the window service on Qt Widgets.
#include "desktop/QtServices.h"

#include <dlfcn.h>
#include <fnmatch.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "desktop/DialogWindow.h"
#include "desktop/QtDC.h"
#include "platform/Desktop.h"
#include "platform/WriteSignal.h"

namespace desk {

using namespace plat;

namespace {

// Whether a platform plugin of that name is where Qt looks for it:
// "libq<name>.so", or a variant of it ("libqwayland-egl.so" for "wayland").
bool PluginPresent(const QString& name) {
    // Any plugin file found in any of these folders counts. They are QT_QPA_PLATFORM_PLUGIN_PATH
    // itself, then the "platforms" subfolder of each QT_PLUGIN_PATH entry, then the installed
    // plugins path.
    QStringList folders;
    if (const char* p = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); p && *p) folders << QString::fromLocal8Bit(p);
    if (const char* p = std::getenv("QT_PLUGIN_PATH"); p && *p)
        for (const QString& f : QString::fromLocal8Bit(p).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            folders << f + QLatin1String("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
    // For "Wayland" the prefix is "libqwayland". It matches "libqwayland.so" exactly, or
    // "libqwayland-egl.so" through the dash rule, but never "libqwaylandx.so".
    const QString file = QLatin1String("libq") + name.toLower();
    for (const QString& folder : folders) {
        std::error_code ec;
        // The error_code overloads keep a missing or unreadable folder from throwing: the loop
        // stops at the first error and the next folder is tried.
        for (std::filesystem::directory_iterator it(folder.toStdString(), ec), end; !ec && it != end; it.increment(ec)) {
            const QString n = QString::fromStdString(it->path().filename().string());
            if (n == file + QLatin1String(".so") || (n.startsWith(file + QLatin1Char('-')) && n.endsWith(QLatin1String(".so"))))
                return true;
        }
    }
    return false;
}

// Whether the X display takes a client: the connection Qt's xcb platform
// makes, with the same library, so a display that answers but refuses
// (authorisation, not an X server) is found before Qt would give up.
bool XcbAccepts() {
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    // Static, so the library is opened on the first call only and stays loaded. RTLD_LOCAL keeps
    // its symbols private, so they are reached only through the pointers looked up below.
    static void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect) return false;
    // A display that takes the connection and drops it must not end the
    // process: the library's write of its greeting then fails with EPIPE.
    plat::WriteSignalGuard quietPipe;
    // A null display name leaves the choice of display to the library's usual DISPLAY rule.
    void* c = connect(nullptr, nullptr);
    if (!c) return false;
    // The connection is disconnected whether or not it reported an error, so the check leaves
    // nothing open.
    const bool ok = hasError(c) == 0;
    disconnect(c);
    return ok;
}

// Whether Qt can make this platform here ("name[:arguments]").
bool PlatformUsable(const QString& entry) {
    // Only the part before the first colon names the plugin. For example, "wayland-egl:foo" is
    // checked as "wayland-egl".
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    if (name.isEmpty() || !PluginPresent(name)) return false;
    // xcb needs both checks, and XcbAccepts runs only when XDisplayAnswers holds.
    if (name == QLatin1String("xcb")) return XDisplayAnswers() && XcbAccepts();
    if (name.startsWith(QLatin1String("wayland"))) return WaylandDisplayAnswers();
    // Any other plugin found on disk is taken as usable with no display check.
    return true;
}

// The platforms to ask Qt for, worked out once.
const QByteArray& Platforms() {
    // The lambda runs once, on the first call. Later changes to the environment or the plugin
    // folders are not seen.
    static const QByteArray platforms = [] {
        QStringList wanted;
        // An explicit QT_QPA_PLATFORM list keeps its order. For example, "wayland;xcb" with no
        // Wayland plugin present comes out as "xcb".
        if (const char* p = std::getenv("QT_QPA_PLATFORM"); p && *p) {
            wanted = QString::fromLocal8Bit(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        } else {
            // Without QT_QPA_PLATFORM the session type sets the order: a Wayland session tries
            // wayland first, and any other or unset session tries xcb first.
            const char* session = std::getenv("XDG_SESSION_TYPE");
            const bool wayland = session && std::strcmp(session, "wayland") == 0;
            wanted = wayland ? QStringList{QStringLiteral("wayland"), QStringLiteral("xcb")}
                             : QStringList{QStringLiteral("xcb"), QStringLiteral("wayland")};
        }
        QStringList usable;
        for (const QString& entry : wanted)
            if (PlatformUsable(entry)) usable << entry.trimmed();
        // Kept entries keep their ":arguments" but lose surrounding spaces. When no entry is kept
        // the result is an empty array.
        return usable.join(QLatin1Char(';')).toLocal8Bit();
    }();
    return platforms;
}

}  // namespace

QByteArray UsablePlatforms() { return Platforms(); }

// An existing application already has its platform, so the platform check only matters before one
// is made.
bool CanServe() { return QApplication::instance() || !Platforms().isEmpty(); }

void EnsureApplication() {
    if (QApplication::instance()) return;
    // Only the platforms found usable are offered to Qt: it ends the
    // process when none of those it tries can be made.
    static QByteArray platforms = Platforms();
    // With no usable platform, argc 1 passes only the program name and Qt picks. Otherwise argv is
    // {"xmiv", "-platform", "xcb;wayland"} for a list "xcb;wayland".
    static int argc = platforms.isEmpty() ? 1 : 3;
    static char name[] = "xmiv";
    static char option[] = "-platform";
    static char* argv[] = {name, option, platforms.data(), nullptr};
    auto* app = new QApplication(argc, argv);
    // Dialogs open and close one after another, so closing the last window must not end the
    // application's event loop.
    app->setQuitOnLastWindowClosed(false);
    // Qt widgets then measure text with the same dialog font the layout uses.
    app->setFont(ToQFont(DialogFont()));
}

// ---------------------------------------------------------------- message boxes

int RunMessageBox(const String& text, const String& caption, uint32_t style, std::function<void(QDialog&)> shown) {
    QMessageBox box;
    box.setWindowTitle(ToQString(caption.View()));
    box.setText(ToQString(text.View()));
    // Only the icon bits are looked at; a style with none of these four values gets no icon.
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    // The order of ids is the order the buttons are added in, and it is also what the
    // default-button index below counts through.
    std::vector<int> ids = ButtonsOf(style);
    std::map<QAbstractButton*, int> results;
    std::map<int, QPushButton*> byId;
    static const std::map<int, const char*> labels = {
        {IDOK, "OK"}, {IDCANCEL, "Cancel"}, {IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"},
        {IDYES, "&Yes"}, {IDNO, "&No"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    for (int id : ids) {
        // Cancel and No get the reject role and every other button accepts; the role decides where
        // Qt places the button.
        QMessageBox::ButtonRole role = id == IDCANCEL || id == IDNO ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(QString::fromLatin1(labels.at(id)), role);
        // Each button's object name is its decimal id, so outside code can find a button by its
        // id.
        b->setObjectName(QString::number(id));
        results[b] = id;
        byId[id] = b;
    }
    // The default-button field, shifted down by 8, indexes ids. With three buttons, index 1 picks
    // the second button; an index of 3 or more falls back to the first.
    size_t def = (style & MB_DEFMASK) >> 8;
    box.setDefaultButton(byId[ids[def < ids.size() ? def : 0]]);
    // Escape and the close box answer Cancel where it is offered, and the
    // single OK of a plain box.
    if (byId.count(IDCANCEL)) box.setEscapeButton(byId[IDCANCEL]);
    else if (ids.size() == 1) box.setEscapeButton(byId[ids[0]]);
    // System-modal and topmost styles keep the box above other windows.
    if (style & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The callback gets the box once the event loop of exec is running. Using the box as timer
    // context drops the call if the box is gone.
    if (shown) QTimer::singleShot(0, &box, [&box, shown] { shown(box); });
    // The step handler answers true only for what it did: a click on an id this box shows, or
    // close. The second lambda reports the box closed; the third clicks the style's safest answer.
    RunStepsLater(
        &box,
        [&](const Step& s) {
            if (s.verb == QLatin1String("click") && byId.count(s.id)) {
                byId[s.id]->click();
                return true;
            }
            if (s.verb == QLatin1String("close")) {
                box.close();
                return true;
            }
            return false;
        },
        [&box] { return !box.isVisible(); },
        [&] { byId[SafestAnswer(style)]->click(); });
    box.exec();
    // A box closed without one of the added buttons finds no entry and answers the style's safest
    // answer.
    auto it = results.find(box.clickedButton());
    if (it != results.end()) return it->second;
    return SafestAnswer(style);
}

int QtMessageBoxes::Show(const String& text, const String& caption, uint32_t style) {
    return RunMessageBox(text, caption, style);
}

// Every beep type gives the same system beep.
void QtMessageBoxes::Beep(uint32_t type) {
    (void)type;
    QApplication::beep();
}

int QtMessageBoxes::RunFileDialog(FileDialog& dialog) {
    FileDialogWindow window(dialog);
    return window.RunModal();
}

// ---------------------------------------------------------------- file dialog window

FileDialogWindow::FileDialogWindow(FileDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(460, 340);
    auto* layout = new QVBoxLayout(this);
    folder_ = new QLabel(this);
    folder_->setObjectName(QStringLiteral("folder"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("listing"));
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(model.pickFolder ? QStringLiteral("Folder &name:") : QStringLiteral("File &name:"), this);
    name_ = new QLineEdit(this);
    // The name box's object name is kFileNameBoxId, and OK and Cancel are named "1" and "2". These
    // are the ids Perform accepts.
    name_->setObjectName(QString::number(kFileNameBoxId));
    nameLabel->setBuddy(name_);
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("1"));
    // As the default button, OK is pressed by Return in the name box.
    ok_->setDefault(true);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(ok_);
    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    types_ = new QComboBox(this);
    typeLabel->setBuddy(types_);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("2"));
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(types_, 1);
    typeRow->addWidget(cancel_);
    layout->addWidget(folder_);
    layout->addWidget(list_, 1);
    layout->addLayout(nameRow);
    layout->addLayout(typeRow);
    // Each filter's pattern is stored as its item's data; Refresh reads it back with currentData.
    // The signals are connected only after this, so filling the list triggers no Refresh before
    // the model is opened.
    for (const auto& [description, pattern] : model.FilterPairs())
        types_->addItem(ToQString(description.View()), ToQString(pattern.View()));

    // A single click only selects (enter false). Activation, by double click or Return, enters a
    // folder or accepts a file.
    QObject::connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Activate(list_->row(item), false);
    });
    QObject::connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        Activate(list_->row(item), true);
    });
    QObject::connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Only edits made while no Refresh is running reach the model.
        if (!refreshing_) model_.SetNameText(FromQString(t));
    });
    QObject::connect(types_, &QComboBox::currentIndexChanged, this, [this] {
        if (!refreshing_) Refresh();
    });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { PressOk(); });
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
        // result_ is set before done so that RunModal hands back IDCANCEL.
        result_ = IDCANCEL;
        done(IDCANCEL);
    });
}

namespace {

bool Matches(const std::string& name, const QString& patterns) {
    // An empty pattern, from a filter with no data, lets every file through.
    if (patterns.isEmpty()) return true;
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        std::string pat = p.trimmed().toStdString();
        // "*.*" becomes "*" so names without a dot match too. FNM_PERIOD keeps wildcards from
        // matching a leading dot. For example, "*.txt;*.md" matches "a.md".
        if (pat == "*.*") pat = "*";
        if (::fnmatch(pat.c_str(), name.c_str(), FNM_PERIOD) == 0) return true;
    }
    return false;
}

}  // namespace

void FileDialogWindow::Refresh() {
    // refreshing_ stays true while the widgets are refilled, so their signals do not call back
    // into the model or into Refresh.
    refreshing_ = true;
    setWindowTitle(ToQString(model_.DisplayTitle().View()));
    folder_->setText(ToQString(model_.GetFolderPath().View()));
    QString name = ToQString(model_.GetNameText().View());
    // The text is rewritten only when it differs, so an unchanged name keeps its cursor.
    if (name_->text() != name) name_->setText(name);
    ok_->setText(ToQString(model_.OkText().View()));
    cancel_->setText(ToQString(model_.CancelText().View()));
    list_->clear();
    std::string folder = model_.GetFolderPath().ToUtf8();
    // "../" is offered everywhere but the root. Activate strips the slash and hands ".." to
    // GoToFolder.
    if (folder != "/") list_->addItem(QStringLiteral("../"));
    std::vector<std::string> folders, files;
    std::error_code ec;
    QString patterns = types_->currentData().toString();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        // Names starting with a dot are hidden. Folders are always listed; only files go through
        // the filter.
        if (n.empty() || n[0] == '.') continue;
        std::error_code e2;
        // An entry whose type cannot be read counts as a file and is filtered like one.
        if (it->is_directory(e2)) folders.push_back(n);
        else if (Matches(n, patterns)) files.push_back(n);
    }
    // Folders come before files, each group sorted by byte value, so "B" comes before "a".
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const auto& f : folders) list_->addItem(QString::fromStdString(f + "/"));
    for (const auto& f : files) list_->addItem(QString::fromStdString(f));
    refreshing_ = false;
}

void FileDialogWindow::Activate(int row, bool enter) {
    // The row counts "../" when it is shown. A row out of range gives no item and nothing happens.
    QListWidgetItem* item = list_->item(row);
    if (!item) return;
    QString text = item->text();
    // A single click on a folder does nothing; only entering it moves the model there.
    if (text.endsWith(QLatin1Char('/'))) {
        if (enter) {
            model_.GoToFolder(FromQString(text.left(text.size() - 1)));
            Refresh();
        }
        return;
    }
    // The model takes the file, Refresh shows the name it now holds, and entering also presses OK.
    model_.Select(FromQString(text));
    Refresh();
    if (enter) PressOk();
}

void FileDialogWindow::PressOk() {
    // The visible text is pushed to the model first, so OK always acts on what the box shows.
    model_.SetNameText(FromQString(name_->text()));
    // When the model refuses, the dialog stays open and is refreshed to show what the model
    // changed.
    if (model_.PressOk()) {
        result_ = IDOK;
        done(IDOK);
        return;
    }
    Refresh();
}

bool FileDialogWindow::Perform(const Step& step) {
    if (step.verb == QLatin1String("click")) {
        if (step.id == 1) ok_->click();
        else if (step.id == 2) cancel_->click();
        else return false;
        return true;
    }
    // setText does not emit textEdited, so the model is also told the new name directly.
    if (step.verb == QLatin1String("text") && step.id == kFileNameBoxId) {
        name_->setText(step.value);
        model_.SetNameText(FromQString(step.value));
        return true;
    }
    if (step.verb == QLatin1String("select")) {
        // The row comes from the step's value; a value that is not a number gives row 0.
        Activate(step.value.toInt(), false);
        return true;
    }
    if (step.verb == QLatin1String("enter")) {
        Activate(step.value.toInt(), true);
        return true;
    }
    if (step.verb == QLatin1String("close")) {
        cancel_->click();
        return true;
    }
    return false;
}

int FileDialogWindow::RunModal() {
    // The order matters: the model is opened before the first Refresh reads its folder, name and
    // button texts.
    model_.Open();
    Refresh();
    // Preset to Cancel, so a window closed in any other way answers Cancel.
    result_ = IDCANCEL;
    RunStepsLater(
        this, [this](const Step& s) { return Perform(s); }, [this] { return !isVisible(); },
        [this] { cancel_->click(); });
    exec();
    return result_;
}

// ---------------------------------------------------------------- windows

int QtWindows::RunModal(Dialog& dialog) {
    dialog.Init();
    // Init may already end the dialog; then no window is made and its result is returned at once.
    if (dialog.Ended()) return dialog.Result();
    DialogWindow window(dialog);
    return window.RunModal();
}

bool QtWindows::ShowModeless(Dialog& dialog) {
    dialog.Init();
    // A dialog that ended during Init counts as shown, with no window.
    if (dialog.Ended()) return true;
    auto* window = new DialogWindow(dialog);
    // With delete-on-close, the QPointer turns null once the window is deleted, so later uses skip
    // it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DialogWindow> guard(window);
    // The window goes when its model ends or goes.
    auto previous = dialog.onEnded;
    // The earlier onEnded handler runs first. deleteLater defers the deletion to the event loop,
    // so the window is not destroyed inside the model's own call.
    dialog.onEnded = [previous, guard](Dialog& d) {
        if (previous) previous(d);
        if (guard) guard->deleteLater();
    };
    window->Present();
    // The list serves only PlayModelessStep, which prunes the deleted entries.
    modeless_.push_back(guard);
    return true;
}

Size QtWindows::ScreenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the size is zero.
    if (!screen) return Size{};
    return Size{screen->geometry().width(), screen->geometry().height()};
}

void QtWindows::Pump() {
    QApplication::processEvents();
    if (AutopilotActive()) PlayModelessStep();
}

void QtWindows::PlayModelessStep() {
    // Windows whose model has ended are not targets, but they stay in modeless_ until they are
    // deleted.
    std::vector<DialogWindow*> open;
    for (const auto& w : modeless_)
        if (w && w->Model() && !w->Model()->Ended()) open.push_back(w);
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(),
                                   [](const QPointer<DialogWindow>& w) { return w.isNull(); }),
                    modeless_.end());
    // After the steps have run out once, later pumps play nothing.
    if (open.empty() || modelessClosed_) return;
    Step step;
    if (!NextStep(step)) {
        // The flag makes each still-open model get its Close call only once.
        modelessClosed_ = true;
        for (const auto& w : modeless_)
            if (w && w->Model() && !w->Model()->Ended()) w->Model()->Close();
        return;
    }
    if (step.verb == QLatin1String("grab")) {
        // With three windows and "shot.png", the files are shot.png, shot-2.png and shot-3.png.
        // Without the suffix, "shot" gives shot-2.png for the second window.
        GrabTo(open.front(), step.value);
        QString base = step.value;
        if (base.endsWith(QLatin1String(".png"))) base.chop(4);
        for (size_t i = 1; i < open.size(); ++i)
            GrabTo(open[i], base + QLatin1Char('-') + QString::number(i + 1) + QLatin1String(".png"));
        return;
    }
    DialogWindow* target = open.front();
    // Id 0 means the step has no control. Otherwise the first open window that has the control
    // gets it, falling back to the first window.
    if (step.id != 0)
        for (DialogWindow* w : open)
            if (w->Control(step.id)) {
                target = w;
                break;
            }
    target->Perform(step);
}

}  // namespace desk
