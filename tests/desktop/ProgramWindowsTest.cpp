// The programs with real windows: started as processes with Qt's offscreen
// platform, driven by the desktop module's steps, their windows grabbed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace {

std::string BinDir() {
    const char* d = std::getenv("XMIV_BIN_DIR");
    return d ? d : "";
}

struct Outcome {
    int status = -1;
    std::string err;
};

class ProgramWindowsTest : public xmivtest::TempDirTest {
protected:
    // Runs a program of bin/ (or another folder) with the desktop chosen and
    // the steps given; standard input is not redirected from a file.
    Outcome Run(const std::string& program, const std::string& args, const std::string& steps,
                const std::string& extraEnv = "") {
        // Under the sanitizers the programs run without the leak check here:
        // Qt keeps allocations for the life of the process, and which of
        // them are still reachable at exit varies from run to run. The
        // programs' own leak checks run in runner_tests and compiler_tests.
        std::string cmd = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                          "XMIV_UI=desktop QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + Dir() + "' " + extraEnv +
                          " XMIV_DESKTOP_STEPS='" + steps + "' timeout 60 '" + program + "' " + args +
                          " </dev/null 2>'" + Native("stderr.txt") + "' >/dev/null";
        int raw = std::system(cmd.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.err = Get("stderr.txt");
        return o;
    }
    std::string RunXMIV() const { return BinDir() + "/RunXMIV"; }
};

}  // namespace

TEST_F(ProgramWindowsTest, StartRunsTheScripts) {
    Put("bad.xmiv", "x = 1\n");  // an error the report shows
    Outcome o = Run(RunXMIV(), "START SCRIPTS='" + Native("bad.xmiv") + "'",
                    "grab=" + Native("main.png") + ";click=1;grab=" + Native("report.png") + ";click=1;click=7");
    EXPECT_EQ(o.status, 1) << o.err;
    QImage main(QString::fromStdString(Native("main.png")));
    QImage report(QString::fromStdString(Native("report.png")));
    ASSERT_FALSE(main.isNull()) << o.err;
    EXPECT_FALSE(report.isNull()) << "the script's error report did not appear";
    EXPECT_GT(main.width(), 200);
}

TEST_F(ProgramWindowsTest, CancelEndsWithoutRunning) {
    Put("bad.xmiv", "x = 1\n");
    Outcome o = Run(RunXMIV(), "START SCRIPTS='" + Native("bad.xmiv") + "'", "click=2;grab=" + Native("after.png"));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(Has("after.png"));  // no report window: the script never ran
}

TEST_F(ProgramWindowsTest, AboutShowsTheAboutBoxAndTheMainDialogStays) {
    Outcome o = Run(RunXMIV(), "START NO_LOADER",
                    "click=1019;grab=" + Native("about.png") + ";click=1;click=1019;click=1;grab=" +
                        Native("main.png") + ";click=2");
    EXPECT_EQ(o.status, 0) << o.err;
    QImage about(QString::fromStdString(Native("about.png")));
    QImage main(QString::fromStdString(Native("main.png")));
    ASSERT_FALSE(about.isNull());
    ASSERT_FALSE(main.isNull());
    EXPECT_GT(about.height(), main.height());
}

TEST_F(ProgramWindowsTest, NoWindowNoQt) {
    Put("empty.xmiv", "");
    Outcome o = Run(RunXMIV(), "NO_EXIT_MSG SCRIPTS='" + Native("empty.xmiv") + "'", "", "LD_DEBUG=files");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err.find("libxmiv_desktop"), std::string::npos);
    EXPECT_EQ(o.err.find("libQt6"), std::string::npos);
}

TEST_F(ProgramWindowsTest, WithoutTheModuleTheRunGoesOn) {
    // The program alone in a folder: no module beside it.
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkdir(Native("bin").c_str(), 0700), 0);
    fs::copy_file(RunXMIV(), Native("bin/RunXMIV"));
    fs::permissions(Native("bin/RunXMIV"), fs::perms::owner_all);
    Put("bad.xmiv", "x = 1\n");
    Outcome o = Run(Native("bin/RunXMIV"), "NO_LOADER SCRIPTS='" + Native("bad.xmiv") + "'", "");
    EXPECT_EQ(o.status, 1);
    // The batch back end answered the report on standard error.
    EXPECT_NE(o.err.find("NO_DICT_ITEM"), std::string::npos) << o.err;
}

namespace {

std::string Compiler() { return BinDir() + "/XMIVCompiler"; }

}  // namespace

TEST_F(ProgramWindowsTest, CompilerWithoutArgumentsOpensTheArgumentFileEditor) {
    Outcome o = Run(Compiler(), "", "grab=" + Native("editor.png") + ";text=1057:SYNTAX;click=1053");
    QImage editor(QString::fromStdString(Native("editor.png")));
    ASSERT_FALSE(editor.isNull()) << o.err;
    EXPECT_GT(editor.width(), 600);  // 438 dialog units wide
}

TEST_F(ProgramWindowsTest, SyntaxErrorsOpenTheViewerWithItsRows) {
    Put("bad.xmiv", "x = 1\nif (\n");
    Outcome o = Run(Compiler(), "SYNTAX SRC_FILES='" + Native("bad.xmiv") + "'",
                    "select=1082:0;check=1082:0;grab=" + Native("viewer.png") + ";click=1080;click=2");
    EXPECT_EQ(o.status, 1) << o.err;
    QImage viewer(QString::fromStdString(Native("viewer.png")));
    ASSERT_FALSE(viewer.isNull()) << o.err;
    // The description pane shows the error in its colour.
    int red = 0;
    for (int y = 0; y < viewer.height(); ++y)
        for (int x = 0; x < viewer.width(); ++x)
            if (QColor(viewer.pixel(x, y)) == QColor(255, 0, 0)) ++red;
    EXPECT_GT(red, 20);
}

TEST_F(ProgramWindowsTest, ScriptBoxesAndDialogsAreWindowsAndAnswerWhatWasChosen) {
    Put("data.txt", "x");
    Put("ask.miv",
        "custom 180 \"Continue?\" \"Ask\" 4;\n"
        "custom 157 custom 181 2 \"Pick\" \"\" \"\" 0 \"\" \"\" \"\";\n"
        "custom 157 \"\\n\";\n"
        "custom 157 custom 181 1 \"Pick a folder\" \"\" \"\" 0 \"\" \"\" \"\";\n"
        "custom 157 \"\\n\";\n");
    std::string cmd = "cd '" + Dir() + "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" XMIV_UI=desktop QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + Dir() +
                      "' XMIV_DESKTOP_STEPS='grab=" + Native("box.png") + ";click=6;grab=" + Native("open.png") +
                      ";text=1152:data.txt;click=1;grab=" + Native("picker.png") + ";click=2;click=6' timeout 60 '" +
                      RunXMIV() + "' NO_EXIT_MSG NO_LOADER SCRIPTS='" + Native("ask.miv") + "' </dev/null >'" +
                      Native("out.txt") + "' 2>'" + Native("err.txt") + "'";
    int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << Get("err.txt");
    EXPECT_EQ(Get("out.txt"), Native("data.txt") + "\n" + Dir() + "\n") << Get("err.txt");
    for (const char* picture : {"box.png", "open.png", "picker.png"})
        EXPECT_FALSE(QImage(QString::fromStdString(Native(picture))).isNull()) << picture;
}

// The debugger's windows under the autopilot: each step is played into the
// paused "MIV Debug" window on one pass of its pause loop, so three Step
// clicks are three pauses; Continue runs on to the last pause, where the
// steps run out and the window is closed, and the run ends normally.
TEST_F(ProgramWindowsTest, DebugWindowsStepShowTheStackAndContinue) {
    Put("t.miv", "1; 2;\n3; 4;\ncustom 157 \"out\\n\";\n");
    Outcome o = Run(RunXMIV(), "NO_LOADER NO_EXIT_MSG DEBUG SCRIPTS='" + Native("t.miv") + "'",
                    "click=1004;click=1004;click=1004;grab=" + Native("paused.png") + ";click=1005;grab=" +
                        Native("finish.png"));
    EXPECT_EQ(o.status, 0) << o.err;
    QImage paused(QString::fromStdString(Native("paused.png")));
    QImage source(QString::fromStdString(Native("paused-2.png")));
    QImage finish(QString::fromStdString(Native("finish.png")));
    ASSERT_FALSE(paused.isNull()) << "the paused debug window was not grabbed: " << o.err;
    ASSERT_FALSE(source.isNull()) << "the source window was not grabbed beside it";
    ASSERT_FALSE(finish.isNull()) << "the run did not pause again after Continue";
    auto count = [](const QImage& image, auto wanted) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (wanted(QColor(image.pixel(x, y)))) ++n;
        return n;
    };
    // The "PAUSED" label, black on red.
    EXPECT_GT(count(paused, [](QColor c) { return c == QColor(255, 0, 0); }), 100);
    // The source shows the marked token in a colour (bold, not black text).
    EXPECT_GT(count(source, [](QColor c) { return c.blue() > 120 && c.red() < 80 && c.green() < 80; }), 5);
    // The two pauses show different actions and stacks.
    EXPECT_NE(paused, finish);
    EXPECT_EQ(paused.size(), finish.size());
}
