#include "runner/RunLog.h"

#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "foundation/TextFile.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserFolders.h"
#include "runner/RunnerApp.h"

plat::String aRunLog::FormatLine(const plat::String& text) {
    return aShellApp::FormatLogLine(text);
}

void aRunLog::AddEntry(const plat::String& text) {
    entries_.push_back(FormatLine(text));
    app_.NoteError();
    if (path_.IsEmpty()) path_ = ChooseLogPath();
}

plat::String aRunLog::ChooseLogPath() {
    aRunOptions& options = app_.Options();
    plat::String path = options.autoLog ? plat::String() : options.logFile;
    if (path.IsEmpty()) {
        path = ChooseDesktopPath();
        options.logFile = path;
    }
    return path;
}

plat::String aRunLog::ChooseDesktopPath() {
    qelFilePath folder;
    if (folder.SetToSpecialFolder(qelShellFolder::kDesktopDirectory) != 0 || !folder.Exists(2))
        folder = plat::PrivateStateFolder(u"RunXMIV");
    if (folder.IsEmpty()) {
        app_.ReportAppError(aShellApp::AppErrorCode(12));
        return AskLogPath();
    }
    qelFilePath path(folder);
    path.Append(u"RunXMIV.log");
    bool opened = false;
    qelGuardedEntry(
        [&] {
            if (!path.Exists(1)) {
                qelBufferedFile file;
                file.outputPath = path;
                file.WriteOutput();
                file.CloseOutput();
            }
            opened = true;
        },
        [&](qelFatalError&) {
            qelFatalError error(21, 0, path);
            error.Report();
        });
    return opened ? plat::String(path) : AskLogPath();
}

plat::String aRunLog::AskLogPath() {
    plat::FileDialog dialog;
    dialog.open = true;
    dialog.defaultExtension = u"log";
    dialog.fileName = u"RunXMIV.log";
    dialog.flags = 0xA004;
    dialog.filter = u"Run XMIV Script Log Files (*.log)|*.log|All Files (*.*)|*.*||";
    if (plat::RunFileDialog(dialog) != plat::IDOK) return plat::String();
    return dialog.GetPathName();
}

bool aRunLog::AppendText(const plat::String& path, const plat::String& text) {
    qelTextFile file;
    const bool exists = qelFilePath(path).Exists(1);
    if (exists) {
        file.inputPath = path;
        file.ReadInput();
        file.CloseInput();
    }
    const uint32_t length = file.GetLength();
    int32_t kind = qelTextKindUtf8;
    int32_t order = qelByteOrderNone;
    bool ascii = true;
    if (length > 0) {
        int32_t bomOrder = 0;
        const int32_t bomKind = qelTextFile::SniffBOM(file.GetData(), length, &bomOrder);
        if (bomKind != 0) {
            kind = bomKind;
            order = bomOrder;
        } else {
            file.DetectEncoding(false, true);
            kind = file.GetKind();
            order = file.GetByteOrder();
        }
        if (kind == qelTextKindUnknown) return false;
        const auto* bytes = static_cast<const uint8_t*>(file.GetData());
        for (uint32_t i = 0; i < length; ++i)
            if (bytes[i] >= 0x80) ascii = false;
    }
    // The entries in the file's encoding.
    qelTextFile out;
    out.Assign(static_cast<const void*>(text.c_str()),
               static_cast<uint32_t>(text.GetLength()) * 2u, true);
    out.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    bool converted = false;
    if (kind == qelTextKindSingleByte && !ascii) {
        converted = out.GetSingleByteText() != nullptr;
    } else if (kind == qelTextKindUtf16) {
        converted = out.ConvertToUtf16(order != qelByteOrderBig) != nullptr;
    } else if (kind == qelTextKindUtf32) {
        converted = out.ConvertToUtf32(order != qelByteOrderBig) != nullptr;
    }
    if (!converted) out.ConvertToUtf8();
    if (!exists) {
        out.outputPath = path;
        out.WriteOutput();
        out.CloseOutput();
    } else {
        out.outputPath = path;
        out.AppendOutput();
        out.CloseOutput();
    }
    return true;
}

void aRunLog::WriteLog() {
    if (entries_.empty()) return;
    plat::String path = ChooseLogPath();
    if (path.IsEmpty()) {
        entries_.clear();
        return;
    }
    // A path whose file cannot be made, or a file that is no text: error
    // 11, and the default place instead.
    bool usable = false;
    bool created = false;
    qelGuardedEntry(
        [&] {
            const qelFilePath file(path);
            if (!file.Exists(1)) {
                if (file.Exists(2)) return;
                qelBufferedFile empty;
                empty.outputPath = path;
                empty.WriteOutput();
                empty.CloseOutput();
                created = true;
            }
            usable = true;
        },
        [](qelFatalError&) {});
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool refused = false;
        if (usable) {
            plat::String text;
            for (const plat::String& entry : entries_) text += entry + u"\r\n";
            bool fatal = false;
            qelGuardedEntry([&] { refused = !AppendText(path, text); },
                            [&](qelFatalError& error) {
                                error.Report();
                                fatal = true;
                            });
            if (fatal) {
                entries_.clear();
                app_.NoteError();
                app_.EndProcess();
                return;
            }
            if (!refused) {
                entries_.clear();
                return;
            }
        }
        (void)created;
        if (attempt == 1) break;
        // Error 11 names the failed path; its own entry joins the others.
        app_.MessageArguments() = {path, path};
        path = ChooseDesktopPath();
        app_.Options().logFile = path;
        app_.Options().autoLog = false;
        app_.ReportAppError(aShellApp::AppErrorCode(11));
        usable = !path.IsEmpty();
    }
    entries_.clear();
}
