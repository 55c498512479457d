// The system's file and folder path: a field string whose delimiters are
// the path separators "\" and "/". On this platform "/" separates folders,
// a "\" is read as "/", ":" is an ordinary character (there are no drive
// letters) and names compare case-sensitively. A path that begins with a
// separator is rooted; the root stands where a drive part would, and it is
// kept (the folder of "/tmp/a.txt" is "/tmp"). The text keeps the
// separators it was given; what the path writes uses "/". No operation
// changes the process's current folder except MakeCurrent, which exists to
// do exactly that on request.
#pragma once

#include <cstdint>

#include "foundation/FieldString.h"

class qelFilePath : public qelFieldString {
public:
    // The delimiter set of every path.
    static constexpr char16_t kPathDelimiters[] = u"\\/";

    qelFilePath();
    qelFilePath(const char16_t* text);      // NOLINT: used as a plain string
    qelFilePath(const plat::String& text);  // NOLINT
    qelFilePath(std::u16string_view text);  // NOLINT
    qelFilePath(const qelFilePath& other);
    qelFilePath(qelFilePath&& other) noexcept = default;
    virtual ~qelFilePath();

    qelFilePath& operator=(const qelFilePath& other);
    qelFilePath& operator=(qelFilePath&& other) noexcept = default;
    qelFilePath& operator=(const plat::String& text);
    qelFilePath& operator=(const char16_t* text);
    qelFilePath& operator=(std::u16string_view text);

    // True when the text begins with a separator.
    bool IsRooted() const noexcept;

    // "/" for a rooted path (the root stands where the drive would), else
    // empty.
    plat::String GetDrive() const;
    // Empty when the text ends with a separator; else the last field.
    plat::String GetFileName() const;
    // The file name up to its last "."; the whole name when it has none.
    plat::String GetBaseName() const;
    // The text after the last "." of the file name; empty when none.
    plat::String GetExtension() const;
    // The folder part: every field but the last (all of them when the text
    // ends with a separator), joined as in the text without trailing
    // separators. With keepDrive a rooted path keeps its root ("/tmp",
    // and "/" for the folder of "/f.txt"); without it the root is left out.
    qelFilePath GetFolder(bool keepDrive) const;

    // Appends "/" and the part, then trims blanks and dots from the end (a
    // final "." or ".." name is kept); when the text ends with a separator
    // the part is appended unchanged.
    qelFilePath& Append(const plat::String& part);
    // Appends "." (unless the text is empty or ends with ".") and the
    // extension without one leading ".", then trims blanks and dots from
    // the end.
    qelFilePath& AddExtension(const plat::String& extension);

    // The absolute form: relative paths are taken from the current folder,
    // "." and ".." names are folded, separators become single "/". An empty
    // text gives the current folder; a result longer than the platform's
    // path limit gives an empty path. Links are not resolved.
    qelFilePath GetFullPath() const;

    // Creates a new, empty file named <this folder>/<prefix><digits>.<ext>,
    // where the digits are the last max(digits, 1) characters of the tick
    // count in decimal (-1: all of them), and makes this path that file's
    // path. The file is created atomically; a taken name moves on to the
    // next number. Throws qelFatalError code 10 when the file cannot be
    // created, every name of that width is taken, or the folder is reached
    // through a link that another user planted in a shared folder.
    qelFilePath& MakeUniqueName(const plat::String& prefix, const plat::String& extension,
                                int digits);

    // Creates the missing folders of the path: level -1 all but the last
    // part, -2 (or any other negative level) all parts, otherwise the first
    // min(level, parts) parts. A rooted path is built from the root, a
    // relative one from the current folder. Names are trimmed of blanks and
    // dots at their end ("." and ".." stay). Throws qelFatalError code 22
    // (system error, folder text) when a folder cannot be created, or would
    // be made through a link that another user planted in a shared folder
    // (access denied).
    void CreateFolders(int level) const;

    qelFilePath& SetToCurrentFolder();
    // The folder of the running program's file; empty when unknown.
    qelFilePath& SetToModuleFolder();
    // Makes the path (or its folder part) the process's current folder;
    // true on success. Only explicit requests call this.
    bool MakeCurrent(bool folderOnly);
    // $TMPDIR when it names a folder, else /tmp; ends with "/". Throws
    // qelFatalError code 24 when there is none.
    qelFilePath& SetToTempFolder();
    // A shell folder by its identifier (CSIDL value; the flag bits above
    // 0xFF are ignored), taken from the XDG settings and HOME. Returns 0 and
    // sets the path, or an error result and leaves the path unchanged.
    int32_t SetToSpecialFolder(int32_t folderId);

    // Kind 1: an entry that is not a folder; 2: a folder; 3: the root
    // folder (the bare drive); other kinds: false.
    bool Exists(int kind) const;

    int FindChar(char16_t ch, int start) const;
    int FindLastChar(char16_t ch) const;
    // The character at index; 0 outside the text.
    char16_t GetCharAt(int index) const;

    qelFilePath& AssignText(const char16_t* text);
    qelFilePath& AssignPath(const qelFilePath* other);
};

// Shell folder identifiers understood by SetToSpecialFolder.
namespace qelShellFolder {
constexpr int32_t kDesktop = 0x0000;
constexpr int32_t kPrograms = 0x0002;
constexpr int32_t kPersonal = 0x0005;  // documents
constexpr int32_t kFavorites = 0x0006;
constexpr int32_t kStartup = 0x0007;
constexpr int32_t kRecent = 0x0008;
constexpr int32_t kSendTo = 0x0009;
constexpr int32_t kStartMenu = 0x000B;
constexpr int32_t kMyMusic = 0x000D;
constexpr int32_t kMyVideo = 0x000E;
constexpr int32_t kDesktopDirectory = 0x0010;
constexpr int32_t kFonts = 0x0014;
constexpr int32_t kTemplates = 0x0015;
constexpr int32_t kAppData = 0x001A;
constexpr int32_t kLocalAppData = 0x001C;
constexpr int32_t kInternetCache = 0x0020;
constexpr int32_t kCommonAppData = 0x0023;
constexpr int32_t kWindows = 0x0024;
constexpr int32_t kSystem = 0x0025;
constexpr int32_t kProgramFiles = 0x0026;
constexpr int32_t kMyPictures = 0x0027;
constexpr int32_t kProfile = 0x0028;
constexpr int32_t kFlagMask = 0xFF00;
// The result for an identifier the platform does not know (E_INVALIDARG).
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
}  // namespace qelShellFolder
