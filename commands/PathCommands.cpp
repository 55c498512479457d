// Paths and folders: 152 current folder, 153 set the current folder,
// 154 special folder, 155 does a path exist, 200 create folders, 201 the
// temporary folder, 202 absolute path, 203 unique file name, 204-210 the
// parts of a path, 211 the program's folder.
//
// "/" separates folders and a "\" is read as "/"; ":" is an ordinary
// character, and a path that begins with "/" is rooted, the root standing
// where a drive would. Command 153 is the one place that changes the
// process's current folder, because the script asks for exactly that.
// Texts that come from the system are pushed with "?" for every surrogate
// unit when they are not well-formed UTF-16 (a name byte that is not UTF-8
// arrives as a lone surrogate).
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/FileCommands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "foundation/FilePath.h"

namespace {


bool IsSurrogate(char16_t ch) noexcept { return ch >= 0xD800 && ch <= 0xDFFF; }

// Pops a STR into `text`.
[[nodiscard]] mivResult PopText(mivObjectStack& stack, plat::String& text) {
    mivObject object;
    const mivResult rc = mivPopTyped(stack, object, mivType::STR);
    if (rc == mivRC::SUCCESS) text = object.GetString();
    return rc;
}

// The pattern of the path-part commands: one STR in, one STR out.
template <class Operation>
[[nodiscard]] mivResult PathPart(mivAppInterpreter& interpreter, Operation&& operation) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String text;
    const mivResult rc = PopText(stack, text);
    if (rc != mivRC::SUCCESS) return rc;
    const qelFilePath path(text);
    return mivPushString(stack, operation(path));
}

}  // namespace

plat::String mivReplaceSurrogates(const plat::String& text, char16_t replacement) {
    std::u16string out;
    out.reserve(static_cast<size_t>(text.GetLength()));
    for (char16_t ch : text.View()) {
        if (!IsSurrogate(ch)) {
            out.push_back(ch);
        } else if (replacement != 0) {
            out.push_back(replacement);
        }
    }
    return plat::String(std::u16string_view(out));
}

bool mivIsWellFormedUtf16(const plat::String& text) noexcept {
    const std::u16string_view v = text.View();
    for (size_t i = 0; i < v.size(); ++i) {
        const char16_t ch = v[i];
        if (ch >= 0xD800 && ch <= 0xDBFF) {
            if (i + 1 >= v.size() || v[i + 1] < 0xDC00 || v[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (ch >= 0xDC00 && ch <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

plat::String mivSystemText(const plat::String& text) {
    return mivIsWellFormedUtf16(text) ? text : mivReplaceSurrogates(text, u'?');
}

// 152: -> STR current folder
[[nodiscard]] mivResult mivCmdGetCurrentFolder(mivAppInterpreter& interpreter) {
    qelFilePath path;
    path.SetToCurrentFolder();
    return mivPushString(interpreter.GetObjectStack(), mivSystemText(path.Text()));
}

// 153: [STR folder] -> INT -1 when it became the current folder, else 0
[[nodiscard]] mivResult mivCmdSetCurrentFolder(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String text;
    const mivResult rc = PopText(stack, text);
    if (rc != mivRC::SUCCESS) return rc;
    qelFilePath path(text);
    return mivPushInt(stack, path.MakeCurrent(false) ? -1 : 0);
}

// 154: [INT folder identifier] -> STR path (empty on failure), INT -1 / 0
[[nodiscard]] mivResult mivCmdGetSpecialFolder(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t id = 0;
    mivResult rc = mivPopInt(stack, id);
    if (rc != mivRC::SUCCESS) return rc;
    qelFilePath path;
    const bool ok = path.SetToSpecialFolder(id) == 0;
    rc = mivPushString(stack, ok ? mivSystemText(path.Text()) : plat::String());
    if (rc != mivRC::SUCCESS) return rc;
    return mivPushInt(stack, ok ? -1 : 0);
}

// 155: [STR path] [INT kind]? -> STR path (left in place), INT -1 / 0
[[nodiscard]] mivResult mivCmdPathExists(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    int32_t kind = 1;
    if (type != mivType::STR) {
        rc = mivPopInt(stack, kind);
        if (rc != mivRC::SUCCESS) return rc;
        rc = mivPeekType(stack, type);
        if (rc != mivRC::SUCCESS) return rc;
        if (type != mivType::STR) return mivRC::BAD_OBJ_TYPE;
    }
    const qelFilePath path(stack.Top()->GetString());
    return mivPushInt(stack, path.Exists(kind) ? -1 : 0);
}

// 200: [INT level] [STR path] -> nothing
[[nodiscard]] mivResult mivCmdCreateFolder(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String text;
    mivResult rc = PopText(stack, text);
    if (rc != mivRC::SUCCESS) return rc;
    int32_t level = 0;
    rc = mivPopInt(stack, level);
    if (rc != mivRC::SUCCESS) return rc;
    // -1 all but the last part, -2 every part, n > 0 the first n; 0 and
    // other negative levels create nothing.
    if (level == 0 || level < -2) return 0;
    qelFilePath(text).CreateFolders(level);
    return 0;
}

// 201: -> STR temporary folder (ends with "/")
[[nodiscard]] mivResult mivCmdGetTempFolder(mivAppInterpreter& interpreter) {
    qelFilePath path;
    path.SetToTempFolder();
    return mivPushString(interpreter.GetObjectStack(), mivSystemText(path.Text()));
}

// 202: [STR path] -> STR absolute path
[[nodiscard]] mivResult mivCmdGetLongPath(mivAppInterpreter& interpreter) {
    return PathPart(interpreter,
                    [](const qelFilePath& path) { return mivSystemText(path.GetFullPath().Text()); });
}

// 203: [INT digits] [STR extension] [STR prefix] [STR folder] -> STR new path
[[nodiscard]] mivResult mivCmdMakeUniqueFileName(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String folder;
    mivResult rc = PopText(stack, folder);
    if (rc != mivRC::SUCCESS) return rc;
    plat::String prefix;
    rc = PopText(stack, prefix);
    if (rc != mivRC::SUCCESS) return rc;
    plat::String extension;
    rc = PopText(stack, extension);
    if (rc != mivRC::SUCCESS) return rc;
    int32_t digits = 0;
    rc = mivPopInt(stack, digits);
    if (rc != mivRC::SUCCESS) return rc;
    qelFilePath path(folder);
    path.MakeUniqueName(prefix, extension, digits);
    return mivPushString(stack, path.Text());
}

// 204: [STR part] [STR base] -> STR combined path
[[nodiscard]] mivResult mivCmdCombinePath(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String base;
    mivResult rc = PopText(stack, base);
    if (rc != mivRC::SUCCESS) return rc;
    plat::String part;
    rc = PopText(stack, part);
    if (rc != mivRC::SUCCESS) return rc;
    qelFilePath path(base);
    path.Append(part);
    return mivPushString(stack, path.Text());
}

// 205: [STR extension] [STR path] -> STR path with the extension
[[nodiscard]] mivResult mivCmdSetExtension(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String text;
    mivResult rc = PopText(stack, text);
    if (rc != mivRC::SUCCESS) return rc;
    plat::String extension;
    rc = PopText(stack, extension);
    if (rc != mivRC::SUCCESS) return rc;
    qelFilePath path(text);
    path.AddExtension(extension);
    return mivPushString(stack, path.Text());
}

// 206: [INT keep-root flag] [STR path] -> STR folder part
[[nodiscard]] mivResult mivCmdGetFolderPart(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String text;
    mivResult rc = PopText(stack, text);
    if (rc != mivRC::SUCCESS) return rc;
    int32_t keep = 0;
    rc = mivPopInt(stack, keep);
    if (rc != mivRC::SUCCESS) return rc;
    return mivPushString(stack, qelFilePath(text).GetFolder(keep != 0).Text());
}

// 207: [STR path] -> STR extension
[[nodiscard]] mivResult mivCmdGetExtension(mivAppInterpreter& interpreter) {
    return PathPart(interpreter, [](const qelFilePath& path) { return path.GetExtension(); });
}

// 208: [STR path] -> STR file name
[[nodiscard]] mivResult mivCmdGetFileName(mivAppInterpreter& interpreter) {
    return PathPart(interpreter, [](const qelFilePath& path) { return path.GetFileName(); });
}

// 209: [STR path] -> STR base name
[[nodiscard]] mivResult mivCmdGetBaseName(mivAppInterpreter& interpreter) {
    return PathPart(interpreter, [](const qelFilePath& path) { return path.GetBaseName(); });
}

// 210: [STR path] -> STR "/" for a rooted path, else empty
[[nodiscard]] mivResult mivCmdGetDrive(mivAppInterpreter& interpreter) {
    return PathPart(interpreter, [](const qelFilePath& path) { return path.GetDrive(); });
}

// 211: -> STR the folder of the program file
[[nodiscard]] mivResult mivCmdGetModuleFolder(mivAppInterpreter& interpreter) {
    qelFilePath path;
    path.SetToModuleFolder();
    return mivPushString(interpreter.GetObjectStack(), mivSystemText(path.Text()));
}
