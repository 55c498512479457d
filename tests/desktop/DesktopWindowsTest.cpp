/*
 * Checks the desktop module's Qt widgets against the platform-neutral models they show. QtDC
 * paints fills, window origins, clipping, text and bitmaps into a QImage. DialogWindow builds
 * widgets from a DialogTemplate and keeps them and the Dialog model in step both ways, passing
 * notifications and commands to the model's callbacks. RunMessageBox, FileDialogWindow and the
 * step scripts set by desk::SetSteps drive modal windows to a result without a person. Every test
 * first calls desktest::EnsureApp so that a QApplication exists on the offscreen platform.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include "DesktopTestSupport.h"
#include "TempDir.h"
#include "desktop/DialogWindow.h"
#include "desktop/QtDC.h"
#include "foundation/PaintedControls.h"

using namespace plat;

namespace {

// A 200 by 120 dialog with five controls whose ids the tests below use: label 10, single-line edit
// 11, checkbox list 12, owner-drawn Run button 1 and push button Cancel 2.
DialogTemplate TestTemplate() {
    DialogTemplate t;
    t.id = 500;
    t.caption = u"Test Window";
    t.cx = 200;
    t.cy = 120;
    // Every control is a visible child; each adds its own style bits to this.
    const uint32_t v = WS_CHILD | WS_VISIBLE;
    t.controls = {
        {10, ControlKind::Static, u"A painted label", 8, 8, 100, 12, v | SS_LEFT, 0},
        {11, ControlKind::Edit, u"", 8, 24, 120, 12, v | WS_BORDER, 0},
        {12, ControlKind::ListView, u"", 8, 40, 184, 50, v, LVS_EX_CHECKBOXES},
        {1, ControlKind::Button, u"&Run", 8, 98, 50, 14, v | BS_OWNERDRAW, 0},
        {2, ControlKind::Button, u"Cancel", 140, 98, 50, 14, v | BS_PUSHBUTTON, 0},
    };
    return t;
}

}  // namespace

TEST(QtDC, FillsFramesAndTextLandOnThePicture) {
    desktest::EnsureApp();
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in this block so it is destroyed, and painting ends, before the pixels
        // are read below.
        QPainter p(&image);
        desk::QtDC dc(p);
        // With the origin still at zero this lands on device pixels 0 to 10, probed at (5,5).
        dc.FillSolidRect(Rect{0, 0, 10, 10}, RGB(255, 0, 0));
        dc.SetWindowOrg(-20, 0);  // logical 0 lands at device 20
        // With the origin at -20, logical x 0 to 10 covers device x 20 to 30, so (25,5) must read
        // blue.
        dc.FillRect(Rect{0, 0, 10, 10}, LogBrush{BS_SOLID, RGB(0, 0, 255), 0});
        // Still shifted, so this covers device (20,20) to (30,30); NULL_BRUSH paints nothing and
        // (25,25) stays white.
        dc.FillRect(Rect{0, 20, 10, 30}, StockBrush(NULL_BRUSH));
        dc.SetWindowOrg(0, 0);
        // The clip starts after the origin is reset, so of the green fill from x 0 to 30 only x 0
        // to 5 lands: (2,25) is green and (10,25) stays white.
        dc.IntersectClipRect(Rect{0, 20, 5, 40});
        dc.FillSolidRect(Rect{0, 20, 30, 30}, RGB(0, 255, 0));
    }
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(25, 5)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(25, 25)), QColor(255, 255, 255));  // null brush
    EXPECT_EQ(QColor(image.pixel(2, 25)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(image.pixel(10, 25)), QColor(255, 255, 255));  // clipped away
}

TEST(QtDC, MeasuresWithTheFontAndDrawsBitmaps) {
    desktest::EnsureApp();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    desk::QtDC dc(p);
    // Only the order of the two widths and a lower bound on height are checked, not exact sizes.
    Size narrow = dc.GetTextExtent(u"iii");
    Size wide = dc.GetTextExtent(u"WWW");
    EXPECT_LT(narrow.cx, wide.cx);
    EXPECT_GT(narrow.cy, 8);
    Bitmap bm;
    // The 2 by 2 bitmap is stretched over 20 by 20 device pixels at (10,10); (20,20) lies inside
    // it, (5,5) outside.
    bm.Create(2, 2, 0xFF00FF00);
    auto mem = dc.CreateCompatibleDC();
    mem->SelectBitmap(&bm);
    EXPECT_TRUE(dc.StretchBlt(10, 10, 20, 20, *mem, 0, 0, 2, 2, SRCCOPY));
    // Painting is ended before the image is read.
    p.end();
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(255, 255, 255));
}

TEST(DialogWindow, ControlsDriveTheModel) {
    desktest::EnsureApp();
    Dialog model(TestTemplate());
    Window::Row row;
    row.cells = {u"first", u"1"};
    // Columns and rows are given to the model before the window exists, so the window must build
    // its list from the model.
    model.Item(12)->SetColumns({u"Name", u"Line"});
    model.Item(12)->AddRow(row);
    row.cells = {u"second", u"2"};
    model.Item(12)->AddRow(row);
    std::vector<std::pair<int, int>> notes;
    // Notifications are recorded in order and compared as a whole after the edit, the selection
    // and the check.
    model.onNotify = [&](Dialog&, int id, int code) { notes.push_back({id, code}); };
    int commands = 0;
    model.onCommand = [&](Dialog&, int id, int) {
        ++commands;
        return id == 1;  // Run stays open
    };
    desk::DialogWindow window(model);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test Window"));
    // Type into the edit.
    auto* edit = qobject_cast<QLineEdit*>(window.Control(11));
    ASSERT_NE(edit, nullptr);
    // Text set on the widget must reach the model, and it yields the first note, EN_CHANGE for
    // control 11.
    edit->setText(QStringLiteral("typed"));
    EXPECT_EQ(model.ItemText(11), u"typed");
    // Pick a row and tick its box.
    auto* list = qobject_cast<QTreeWidget*>(window.Control(12));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Choosing row 1 and then ticking row 0 must give LVN_ITEMCHANGED before LVN_ITEMCHECKED.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(model.Item(12)->Selection(), 1);
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(model.Item(12)->Rows()[0].checked);
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{11, EN_CHANGE}, {12, LVN_ITEMCHANGED}, {12, LVN_ITEMCHECKED}}));
    // The model's changes reach the widgets.
    model.SetItemText(11, u"from the model");
    EXPECT_EQ(edit->text(), QStringLiteral("from the model"));
    model.EnableItem(2, false);
    EXPECT_FALSE(window.Control(2)->isEnabled());
    // Click the owner-drawn Run: handled, stays open.
    qobject_cast<QAbstractButton*>(window.Control(1))->click();
    EXPECT_EQ(commands, 1);
    EXPECT_FALSE(model.Ended());
    // The close box counts as Cancel.
    window.close();
    EXPECT_TRUE(model.Ended());
    EXPECT_EQ(model.Result(), IDCANCEL);
}

TEST(DialogWindow, MultiLineEditReportsTheCaretsLine) {
    desktest::EnsureApp();
    DialogTemplate t;
    t.caption = u"Caret";
    t.cx = 120;
    t.cy = 60;
    t.controls = {{11, ControlKind::Edit, u"", 4, 4, 100, 40, WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0}};
    Dialog model(t);
    desk::DialogWindow window(model);
    window.show();
    auto* edit = qobject_cast<QPlainTextEdit*>(window.Control(11));
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(QStringLiteral("first\n\nthird\nfourth"));
    // The text has blocks 0 first, 1 empty, 2 third, 3 fourth; moving out of order, to 2 then back
    // to 0, shows CaretLine follows each move, and the empty block still counts as a line.
    for (int line : {2, 0, 3}) {
        QTextCursor cursor(edit->document()->findBlockByNumber(line));
        edit->setTextCursor(cursor);
        EXPECT_EQ(model.Item(11)->CaretLine(), line);
    }
}

TEST(DialogWindow, OwnerDrawnButtonDiffersPressedAndReleased) {
    desktest::EnsureApp();
    Dialog model(TestTemplate());
    qelOwnerDrawButton button;
    button.textColor = RGB(200, 0, 0);
    // The painted button is attached to model item 1 before the window is built, so the window's
    // button draws through it.
    button.Attach(*model.Item(1));
    desk::DialogWindow window(model);
    auto* b = qobject_cast<QAbstractButton*>(window.Control(1));
    ASSERT_NE(b, nullptr);
    // Shows the window and processes events so the button is laid out before it is grabbed.
    desktest::Grab(window);
    QImage released = b->grab().toImage();
    b->setDown(true);
    QImage pressed = b->grab().toImage();
    b->setDown(false);
    EXPECT_NE(released, pressed);
    // The caption is drawn in the button's own colour.
    EXPECT_GT(desktest::CountColor(released.convertToFormat(QImage::Format_RGB32), QColor(200, 0, 0)), 0);
    desktest::KeepScreen(window, "owner-drawn-buttons.png");
    model.EndDialog(IDCANCEL);
}

TEST(DialogWindow, PaintedLabelFillsItsBackgroundInItsColour) {
    desktest::EnsureApp();
    Dialog model(TestTemplate());
    qelColorLabel label;
    // A solid fill in this colour must cover more than half of the label's pixels, and white text
    // must show on it.
    label.solidBrush = 1;
    label.logBrush.color = RGB(10, 200, 30);
    label.textColor = RGB(255, 255, 255);
    label.Attach(*model.Item(10));
    desk::DialogWindow window(model);
    desktest::Grab(window);
    QImage image = window.Control(10)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int filled = desktest::CountColor(image, QColor(10, 200, 30));
    EXPECT_GT(filled, image.width() * image.height() / 2);
    EXPECT_GT(desktest::CountColor(image, QColor(255, 255, 255)), 0);  // the text
    model.EndDialog(IDCANCEL);
}

TEST(DialogWindow, RowsAreMarkedInTheirColour) {
    desktest::EnsureApp();
    Dialog model(TestTemplate());
    Window::Row row;
    row.cells = {u"ERROR 12 something failed", u"3"};
    // Only the first row gets a colour; the grabbed list must show more than ten pixels of it.
    row.color = RGB(255, 0, 0);
    model.Item(12)->AddRow(row);
    row.cells = {u"warning", u"4"};
    row.color = CLR_INVALID;
    model.Item(12)->AddRow(row);
    desk::DialogWindow window(model);
    desktest::Grab(window);
    QImage image = window.Control(12)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(desktest::CountColor(image, QColor(255, 0, 0)), 10);
    model.EndDialog(IDCANCEL);
}

TEST(DialogWindow, RunModalEndsWithTheButtonAndTheAutopilotNeverHangs) {
    desktest::EnsureApp();
    Dialog model(TestTemplate());
    desk::QtWindows windows;
    // The steps type "abc" into edit 11 and click button 2; the typed text stays in the model
    // after the window ends.
    desk::SetSteps(QStringLiteral("text=11:abc;click=2"));
    EXPECT_EQ(windows.RunModal(model), IDCANCEL);
    EXPECT_EQ(model.ItemText(11), u"abc");
    // Steps run out with the window open: it is closed, the run goes on.
    model.onCommand = [](Dialog&, int, int) { return true; };  // refuses every end
    desk::SetSteps(QStringLiteral("click=1"));
    // The click on 1 is refused, so the steps run out with the window open and the forced close
    // gives IDCANCEL.
    EXPECT_EQ(windows.RunModal(model), IDCANCEL);
    // Clears the steps so that no later modal run is driven by them.
    desk::SetSteps(QString());
}

TEST(MessageBoxWindow, ButtonsAndResultsFollowTheStyle) {
    desktest::EnsureApp();
    struct Case {
        uint32_t style;
        int press;  // result id of the button pressed, 0 for Escape
        int result;
        int buttons;
    };
    // Pressing 0 sends Escape: with Yes, No and Cancel it gives IDCANCEL, while the box with only
    // an OK button gives IDOK.
    const Case cases[] = {
        {MB_OK, IDOK, IDOK, 1},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDNO, IDNO, 3},
        {MB_YESNOCANCEL, 0, IDCANCEL, 3},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND, IDIGNORE, IDIGNORE, 3},
        {MB_RETRYCANCEL, IDRETRY, IDRETRY, 2},
        {MB_OK | MB_ICONINFORMATION, 0, IDOK, 1},
    };
    for (const Case& c : cases) {
        int seen = 0;
        int result = desk::RunMessageBox(u"The text", u"Caption", c.style, [&](QDialog& box) {
            seen = static_cast<int>(box.findChildren<QPushButton*>().size());
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Caption"));
            if (c.press) {
                // Buttons are found by an object name equal to their result id written as a
                // number.
                box.findChild<QPushButton*>(QString::number(c.press))->click();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&box, &esc);
            }
        });
        EXPECT_EQ(result, c.result) << c.style;
        EXPECT_EQ(seen, c.buttons) << c.style;
    }
}

TEST(MessageBoxWindow, KeptAsPicture) {
    desktest::EnsureApp();
    desk::RunMessageBox(u"Do you want to accept '/home/user/scripts' as the selected folder path?", u"Select Folder",
                        MB_YESNOCANCEL | MB_ICONQUESTION, [](QDialog& box) {
                            desktest::KeepScreen(box, "message-box.png");
                            box.findChild<QPushButton*>(QStringLiteral("6"))->click();
                        });
}

class FileDialogWindowTest : public xmivtest::TempDirTest {};

TEST_F(FileDialogWindowTest, PicksAFileThroughTheListing) {
    desktest::EnsureApp();
    Put("a.xmiv", "x");
    Put("b.txt", "x");
    // The folder must exist before a file is put into it.
    ASSERT_EQ(::mkdir(Native("sub").c_str(), 0700), 0);
    Put("sub/c.xmiv", "x");
    FileDialog model;
    model.title = u"Select Script";
    // Name and pattern pairs split by "|"; with the first pattern in force b.txt is left out of
    // the listing.
    model.filter = u"Scripts (*.xmiv)|*.xmiv|All files|*|";
    model.initialFolder = Root();
    model.okLabel = u"&Pick";
    desk::FileDialogWindow window(model);
    // RunModal blocks until the window ends, so the checks and steps are queued to run from inside
    // its event loop.
    QTimer::singleShot(0, &window, [&] {
        QStringList shown;
        for (int i = 0; i < window.Listing()->count(); ++i) shown << window.Listing()->item(i)->text();
        EXPECT_EQ(shown, (QStringList{QStringLiteral("../"), QStringLiteral("sub/"), QStringLiteral("a.xmiv")}));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Select Script"));
        EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("1"))->text(), QStringLiteral("&Pick"));
        desktest::KeepScreen(window, "file-dialog.png");
        // Enters sub/, where row 1 is c.xmiv; selecting it and clicking button 1 ends with IDOK
        // and that file's path.
        window.Perform(desk::Step{QStringLiteral("enter"), 0, QStringLiteral("1")});  // into sub/
        EXPECT_EQ(window.Listing()->item(1)->text(), QStringLiteral("c.xmiv"));
        window.Perform(desk::Step{QStringLiteral("select"), 0, QStringLiteral("1")});
        window.Perform(desk::Step{QStringLiteral("click"), 1, QString()});
    });
    EXPECT_EQ(window.RunModal(), IDOK);
    EXPECT_EQ(model.GetPathName(), Path("sub/c.xmiv"));
}

TEST_F(FileDialogWindowTest, CancelAndTypedNames) {
    desktest::EnsureApp();
    Put("typed.txt", "x");
    {
        FileDialog model;
        model.initialFolder = Root();
        desk::FileDialogWindow window(model);
        // The close step ends the dialog as Cancel.
        QTimer::singleShot(0, &window, [&] { window.Perform(desk::Step{QStringLiteral("close"), 0, QString()}); });
        EXPECT_EQ(window.RunModal(), IDCANCEL);
    }
    FileDialog model;
    model.initialFolder = Root();
    // The steps type a name into control 1152 and click 1; the file dialog run through
    // QtMessageBoxes then returns the typed file's path.
    desk::SetSteps(QStringLiteral("text=1152:typed.txt;click=1"));
    desk::QtMessageBoxes boxes;
    EXPECT_EQ(boxes.RunFileDialog(model), IDOK);
    EXPECT_EQ(model.GetPathName(), Path("typed.txt"));
    desk::SetSteps(QString());
}

TEST(DialogWindow, SystemMenuEntriesBecomeTheWindowsMenu) {
    desktest::EnsureApp();
    Dialog model(TestTemplate());
    // The entry with id 0 and empty text becomes a separator; the other two become actions
    // carrying their ids.
    model.systemMenu = {{0, String()}, {32, u"Save As..."}, {64, u"Find..."}};
    std::vector<std::pair<int, int>> seen;
    model.onCommand = [&](Dialog&, int id, int code) {
        seen.push_back({id, code});
        // Answering true keeps the dialog open after the menu command.
        return true;
    };
    desk::DialogWindow window(model);
    EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(window.actions().size(), 3);
    EXPECT_TRUE(window.actions()[0]->isSeparator());
    EXPECT_EQ(window.actions()[1]->text(), QStringLiteral("Save As..."));
    window.actions()[2]->trigger();
    // A menu action reaches onCommand with its entry's id and Dialog::kSysCommand as the code.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{64, Dialog::kSysCommand}}));
    model.EndDialog(IDCANCEL);
}

TEST(DialogWindow, AModelMayRebuildAListFromInsideItsSignals) {
    desktest::EnsureApp();
    Dialog model(TestTemplate());
    Window* list = model.Item(12);
    // Rebuilds three rows, colours row `marked` red and selects it; each row's second cell holds
    // `marked`, so the latest fill can be read back.
    auto fill = [list](int marked) {
        list->ClearRows();
        for (int i = 0; i < 3; ++i) {
            Window::Row row;
            row.cells = {String::Format(u"row %ld", i), String::Format(u"%ld", marked)};
            row.color = i == marked ? RGB(255, 0, 0) : CLR_INVALID;
            list->AddRow(row);
        }
        list->SetSelection(marked);
    };
    fill(0);
    // The model answers every selection and check by filling the list anew,
    // as the error viewer does.
    model.onNotify = [&](Dialog&, int id, int) {
        // Replaces the list's rows from inside the widget's own signal; std::max turns a selection
        // of -1 into row 0.
        if (id == 12) fill(std::max(0, list->Selection()));
    };
    desk::DialogWindow window(model);
    window.show();
    auto* tree = qobject_cast<QTreeWidget*>(window.Control(12));
    ASSERT_NE(tree, nullptr);
    // Selecting row 2 makes fill(2) run; ticking row 1 of the new rows notifies again and rebuilds
    // with the selection still 2.
    tree->setCurrentItem(tree->topLevelItem(2));
    tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Lets queued events settle before the list and tree are checked.
    QApplication::processEvents();
    EXPECT_EQ(list->Selection(), 2);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // Row 0's second cell reads "2", so the latest rebuild used selection 2, and the current item
    // is still row 2.
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("2"));  // the rows came back filled anew
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
    model.EndDialog(IDCANCEL);
}
