// Message box and file dialog: 180 shows a message box and pushes the
// button pressed; 181 runs the path picker (qelFilePathDialog) as an open,
// save or folder dialog and pushes the chosen path, with a choice of what
// to do with a path that is not valid UTF-16 (file names that are not
// valid UTF-8 on disk arrive with their stray bytes as lone surrogates).
// Both go through the user-interface service, whichever back end serves it.
//
// A dialog that cannot be shown answers as Cancel does (NULL pushed), so a
// script's next pop never takes an unrelated object.
#include "commands/AppInterpreter.h"
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/FileCommands.h"
#include "engine/ObjectStack.h"
#include "foundation/FatalError.h"
#include "foundation/FilePathDialog.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"

namespace {

// What 181 does with a path that is not valid UTF-16 (low 31 bits of u).
enum IllegalPathAction : int32_t {
    kQuestionMarks = 0,
    kReplacementChars = 1,
    kRemove = 2,
    kErrorText = 3,
    kFailWith33 = 4,
};
constexpr uint32_t kTryShortPathFirst = 0x80000000u;

[[nodiscard]] mivResult PopText(mivObjectStack& stack, plat::String& out) {
    mivObject object;
    const mivResult rc = mivPopTyped(stack, object, mivType::STR);
    if (rc == mivRC::SUCCESS) out = object.GetString();
    return rc;
}

[[nodiscard]] mivResult PushNull(mivObjectStack& stack) {
    mivObject object;
    object.Set(mivCreate::NUL, mivValue(0));
    return stack.Push(object);
}

// Action 4: fatal error 33 on the path, raised and caught here; its display
// text goes to mivLastFileErrorText and its code is the result.
mivResult FailOnPath(const plat::String& shownPath) {
    mivResult result = static_cast<mivResult>(qelErrFilePathCheck);
    qelGuardedEntry([&] { qelFatalError::Raise(qelErrFilePathCheck, 0, shownPath); },
                    [&](qelFatalError& error) {
                        error.GetMessageText();
                        mivLastFileErrorText = error.displayText;
                        result = static_cast<mivResult>(error.code);
                    });
    return result;
}

}  // namespace

// 180: [INT style] [STR caption] [STR text] -> INT button
[[nodiscard]] mivResult mivCmdMessageBox(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String text;
    plat::String caption;
    int32_t style = 0;
    mivResult rc = PopText(stack, text);
    if (rc == mivRC::SUCCESS) rc = PopText(stack, caption);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, style);
    if (rc != mivRC::SUCCESS) return rc;
    const plat::String app = plat::GetApplicationName();
    const plat::String shown = caption.IsEmpty() ? app : app + u" - " + caption;
    const int button =
        plat::ShowMessageBox(text, shown, static_cast<uint32_t>(style) | plat::MB_TOPMOST);
    return mivPushInt(stack, button);
}

// 181: [STR cancel label] [STR OK label] [STR filter] [INT flags]
//      [STR file name] [STR default extension] [STR title] [INT u]? [INT mode]
//      -> STR path, or NULL when cancelled (or when no dialog can be shown)
[[nodiscard]] mivResult mivCmdFileDialog(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t mode = 0;
    int32_t u = 0;
    mivResult rc = mivPopInt(stack, mode);
    if (rc == mivRC::SUCCESS) rc = mivPopOptionalInt(stack, u);
    plat::String title;
    plat::String extension;
    plat::String fileName;
    int32_t flags = 0;
    plat::String filter;
    plat::String okLabel;
    plat::String cancelLabel;
    if (rc == mivRC::SUCCESS) rc = PopText(stack, title);
    if (rc == mivRC::SUCCESS) rc = PopText(stack, extension);
    if (rc == mivRC::SUCCESS) rc = PopText(stack, fileName);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, flags);
    if (rc == mivRC::SUCCESS) rc = PopText(stack, filter);
    if (rc == mivRC::SUCCESS) rc = PopText(stack, okLabel);
    if (rc == mivRC::SUCCESS) rc = PopText(stack, cancelLabel);
    if (rc != mivRC::SUCCESS) return rc;

    if (flags == 0) flags = static_cast<int32_t>(plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT);
    qelFilePathDialog dialog(mode == 1 || mode == 2,
                             extension.IsEmpty() ? nullptr : extension.c_str(),
                             fileName.IsEmpty() ? nullptr : fileName.c_str(),
                             static_cast<uint32_t>(flags),
                             filter.IsEmpty() ? nullptr : filter.c_str());
    dialog.SetFolderMode(mode == 1);
    dialog.SetTitle(title);
    dialog.SetOkText(okLabel);
    dialog.SetCancelText(cancelLabel);

    if (dialog.RunModal() != plat::IDOK) return PushNull(stack);

    mivLastFileErrorText.Empty();
    const plat::String path = dialog.GetSelectedPath().Text();
    if (mivIsWellFormedUtf16(path)) return mivPushString(stack, path);
    // (u & kTryShortPathFirst) asks for the short form first: names here
    // have none, so the action below always decides.
    const int32_t action = static_cast<int32_t>(static_cast<uint32_t>(u) & ~kTryShortPathFirst);
    const plat::String questionMarks = mivReplaceSurrogates(path, u'?');
    switch (action) {
        case kQuestionMarks: return mivPushString(stack, questionMarks);
        case kReplacementChars: return mivPushString(stack, mivReplaceSurrogates(path, u'\uFFFD'));
        case kRemove: return mivPushString(stack, mivReplaceSurrogates(path, 0));
        case kErrorText:
            return mivPushString(stack, u"Error: File path '" + questionMarks +
                                            u"' contains illegal Unicode code points at '?'.");
        case kFailWith33: return FailOnPath(questionMarks);
        default: return mivRC::BAD_OBJ_VAL;
    }
}
