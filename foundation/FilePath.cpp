/*
 * Implements the path type on POSIX: a field string whose fields are the names between path
 * separators. It splits names and extensions, folds a path into an absolute one, creates uniquely
 * named files and chains of folders, and finds the current, program, temporary and per-user
 * folders from the environment, XDG's user-dirs.dirs and the password database. Queries answer
 * with empty text when something cannot be read. Creating operations convert errno to a
 * Windows-numbered code, store it with SetLastError and raise a qelFatalError carrying it.
 */
#include "foundation/FilePath.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/FatalError.h"
#include "foundation/StringOps.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/OrdinaryFile.h"
#include "platform/Path.h"
#include "platform/Program.h"

namespace {

bool EndsWithSeparator(const plat::String& text) {
    const int length = text.GetLength();
    return length > 0 && plat::IsPathSeparator(text[length - 1]);
}

// Returns -1 when there is no separator, so callers that add 1 start at index 0 and take the whole
// text.
int LastSeparator(const plat::String& text) {
    for (int i = text.GetLength() - 1; i >= 0; --i) {
        if (plat::IsPathSeparator(text[i])) return i;
    }
    return -1;
}

bool IsDotName(std::u16string_view name) { return name == u"." || name == u".."; }

// Trims blanks and dots from the end of the text, but leaves a final "."
// or ".." name alone: it names the folder itself or its parent.
void TrimNameEnd(plat::String& text) {
    const int slash = LastSeparator(text);
    // With no separator, slash + 1 is 0 and the whole text is checked, so a bare ".." is kept.
    // "a/name. " becomes "a/name".
    if (IsDotName(text.View().substr(static_cast<size_t>(slash + 1)))) return;
    qelStringTrim(text, u'R', plat::String(u" ."));
}

// A folder name with blanks and dots trimmed from its end ("." and ".."
// stay); leading characters are never touched.
plat::String TrimFolderName(std::u16string_view name) {
    plat::String result(name);
    // "dir. ." becomes "dir", while "..." trims to empty, which CreateFolders skips.
    if (!IsDotName(name)) qelStringTrim(result, u'R', plat::String(u" ."));
    return result;
}

bool StatPath(const plat::String& text, struct stat& info) {
    if (text.IsEmpty()) return false;
    return stat(plat::PathToNative(text).c_str(), &info) == 0;
}

// The current folder, or an empty string when it cannot be read.
plat::String CurrentFolder() {
    // Starts with 256 bytes and doubles on ERANGE (512, 1024, ...). It gives up with empty text
    // once the buffer reaches 1 MiB or on any other error.
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return plat::PathFromNative(buffer);
        }
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return plat::String();
        buffer.resize(buffer.size() * 2);
    }
}

plat::String EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one are both treated as absent.
    if (value == nullptr || *value == '\0') return plat::String();
    return plat::PathFromNative(value);
}

plat::String HomeFolder() {
    // The password database is asked only when HOME is unset or empty. Any failure there,
    // including a 16 KiB buffer that is too small, yields empty text.
    plat::String home = EnvironmentText("HOME");
    if (!home.IsEmpty()) return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return plat::PathFromNative(found->pw_dir);
    return plat::String();
}

// An absolute folder from the environment, else home + fallback.
plat::String XdgFolder(const char* variable, const char16_t* fallback, const plat::String& home) {
    plat::String value = EnvironmentText(variable);
    // A relative value is ignored as if unset: with XDG_CONFIG_HOME unset and home "/h", the
    // result is "/h/.config".
    if (!value.IsEmpty() && value[0] == u'/') return value;
    if (home.IsEmpty()) return plat::String();
    return home + u"/" + fallback;
}

// A user folder from "user-dirs.dirs" (XDG_DESKTOP_DIR="$HOME/Desktop"),
// else home + fallback.
plat::String UserFolder(const char* key, const char16_t* fallback, const plat::String& home) {
    // Without a home folder there is no fallback either, so the answer is empty.
    if (home.IsEmpty()) return plat::String();
    const plat::String config = XdgFolder("XDG_CONFIG_HOME", u".config", home);
    // Only an ordinary file is read: a named pipe or a device under the name
    // would hold the command for ever.
    std::FILE* file = plat::OpenOrdinaryFileToRead(plat::PathToNative(config + u"/user-dirs.dirs"));
    plat::String result;
    if (file != nullptr) {
        char line[4096];
        const std::string prefix = std::string(key) + "=\"";
        // Reading stops at the first accepted line, so later lines for the same key are not
        // consulted.
        while (result.IsEmpty() && std::fgets(line, sizeof line, file) != nullptr) {
            std::string_view text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.remove_suffix(1);
            // Accepts only KEY="value" with the closing quote last. XDG_MUSIC_DIR="$HOME/Music"
            // gives home + "/Music", an absolute value is taken as is, and any other value is
            // skipped.
            if (text.substr(0, prefix.size()) != prefix || text.size() <= prefix.size() ||
                text.back() != '"')
                continue;
            std::string_view value = text.substr(prefix.size(), text.size() - prefix.size() - 1);
            if (value.substr(0, 5) == "$HOME") {
                result = home + plat::PathFromNative(value.substr(5));
            } else if (!value.empty() && value.front() == '/') {
                result = plat::PathFromNative(value);
            }
        }
        std::fclose(file);
    }
    // Also reached when the file is absent or no line was accepted.
    if (result.IsEmpty()) result = home + u"/" + fallback;
    return result;
}

}  // namespace

// The base constructor installs the blank delimiter set, so each constructor replaces it with the
// path separators afterwards.
qelFilePath::qelFilePath() { delimiters = kPathDelimiters; }

qelFilePath::qelFilePath(const char16_t* text) : qelFieldString(text) {
    delimiters = kPathDelimiters;
}

qelFilePath::qelFilePath(const plat::String& text) : qelFieldString(text) {
    delimiters = kPathDelimiters;
}

qelFilePath::qelFilePath(std::u16string_view text) : qelFieldString(text) {
    delimiters = kPathDelimiters;
}

// Copies the other path's delimiter set, whatever it currently holds.
qelFilePath::qelFilePath(const qelFilePath& other) : qelFieldString(other) {}

qelFilePath::~qelFilePath() = default;

qelFilePath& qelFilePath::operator=(const qelFilePath& other) {
    qelFieldString::operator=(other);
    return *this;
}

// Plain-text assignments change only the text and keep the delimiter set.
qelFilePath& qelFilePath::operator=(const plat::String& text) {
    Text() = text;
    return *this;
}

qelFilePath& qelFilePath::operator=(const char16_t* text) {
    Text() = plat::String(text ? text : u"");
    return *this;
}

qelFilePath& qelFilePath::operator=(std::u16string_view text) {
    Text() = text;
    return *this;
}

bool qelFilePath::IsRooted() const noexcept {
    return !IsEmpty() && plat::IsPathSeparator(GetAt(0));
}

plat::String qelFilePath::GetDrive() const { return IsRooted() ? plat::String(u"/") : plat::String(); }

plat::String qelFilePath::GetFileName() const {
    // A trailing separator marks a folder, which has no file name.
    if (IsEmpty() || EndsWithSeparator(*this)) return plat::String();
    return Mid(LastSeparator(*this) + 1);
}

plat::String qelFilePath::GetBaseName() const {
    plat::String name = GetFileName();
    // Only the file name is searched for a dot: "a/b.tar.gz" gives base "b.tar" and extension
    // "gz", ".profile" gives an empty base, and "a.b/c" has no extension.
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

plat::String qelFilePath::GetExtension() const {
    plat::String name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? plat::String() : name.Mid(dot + 1);
}

qelFilePath qelFilePath::GetFolder(bool keepDrive) const {
    const int fields = CountFields();
    // "/a/b/c" has 3 fields, so count is 2 and GetFields(1, 2) gives "a/b". keepDrive then
    // restores the root: "/a/b". "/a/b/" keeps both fields, with its trailing separator trimmed. A
    // bare "file" gives an empty folder.
    int count = EndsWithSeparator(*this) ? fields : fields - 1;
    qelFilePath folder;
    if (count > 0) folder.Text() = GetFields(1, count).Text();
    if (keepDrive && IsRooted()) folder.Text() = plat::String(u"/") + folder.Text();
    return folder;
}

qelFilePath& qelFilePath::Append(const plat::String& part) {
    // After a trailing separator the part is added untrimmed. Otherwise a separator is inserted
    // and the new name's trailing blanks and dots are cut: "a" plus "b. " gives "a/b".
    if (!IsEmpty() && EndsWithSeparator(*this)) {
        Text() += part;
        return *this;
    }
    Text() += u'/';
    Text() += part;
    TrimNameEnd(Text());
    return *this;
}

qelFilePath& qelFilePath::AddExtension(const plat::String& extension) {
    // "name" plus "txt" and "name." plus ".txt" both give "name.txt". An empty extension leaves
    // "name." for TrimNameEnd to cut back to "name".
    if (!IsEmpty() && GetAt(GetLength() - 1) != u'.') Text() += u'.';
    if (!extension.IsEmpty() && extension[0] == u'.') {
        Text() += extension.View().substr(1);
    } else {
        Text() += extension;
    }
    TrimNameEnd(Text());
    return *this;
}

qelFilePath qelFilePath::GetFullPath() const {
    plat::String source = IsEmpty() ? plat::String(u".") : Text();
    if (!IsRooted()) {
        plat::String current = CurrentFolder();
        // Without a readable current folder a relative path cannot be made absolute, so the result
        // is empty.
        if (current.IsEmpty()) return qelFilePath();
        source = current + u"/" + source;
    }
    const bool trailing = EndsWithSeparator(source);
    // Fold "." and ".." names; ".." at the root stays at the root.
    std::vector<std::u16string_view> names;
    std::u16string_view text = source.View();
    size_t i = 0;
    // "/a/./b/../c" folds to the names a and c, giving "/a/c". "/.." leaves no names and gives
    // "/".
    while (i < text.size()) {
        while (i < text.size() && plat::IsPathSeparator(text[i])) ++i;
        size_t begin = i;
        while (i < text.size() && !plat::IsPathSeparator(text[i])) ++i;
        std::u16string_view name = text.substr(begin, i - begin);
        if (name.empty() || name == u".") continue;
        if (name == u"..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    std::u16string out;
    for (std::u16string_view name : names) {
        out.push_back(u'/');
        out.append(name);
    }
    if (out.empty()) out = u"/";
    else if (trailing) out.push_back(u'/');
    // A folded path longer than kMaxPath yields an empty path.
    if (out.size() > static_cast<size_t>(plat::kMaxPath)) return qelFilePath();
    return qelFilePath(std::u16string_view(out));
}

qelFilePath& qelFilePath::MakeUniqueName(const plat::String& prefix, const plat::String& extension,
                                         int digits) {
    const uint32_t tick = plat::GetTickCount();
    // -1 means no width limit. Any other value below 1 becomes 1.
    const int width = digits == -1 ? -1 : (digits < 1 ? 1 : digits);
    // Consecutive numbers from the tick count on give every name of the
    // width once; the attempts are bounded so a full folder ends in an
    // error instead of a loop.
    constexpr uint32_t kMaxAttempts = 100000;
    uint32_t attempts = kMaxAttempts;
    // A width below 5 has only 10^width names, so width 2 allows 100 attempts with the numbers cut
    // to their last two digits.
    if (width >= 0 && width < 5) {
        attempts = 1;
        for (int d = 0; d < width; ++d) attempts *= 10;
    }
    // The file is made in the folder by the rule of every write: never in
    // one reached through a link that another user planted in a shared
    // folder.
    plat::String reached;
    if (!plat::ResolveFileLinks(Text(), &reached))
        qelFatalError::Raise(qelErrFileOpen, plat::GetLastError(), Text());
    qelFilePath candidate;
    for (uint32_t k = 0; k < attempts; ++k) {
        // The sum wraps in 32 bits and prints as signed, so a tick of 4294967295 gives "-1".
        const int32_t value = static_cast<int32_t>(tick + k);
        plat::String number = plat::String::Format(u"%ld", value);
        if (width >= 0 && number.GetLength() > width) number = number.Right(width);
        candidate = *this;
        candidate.Append(prefix);
        candidate.Text() += number;
        candidate.AddExtension(extension);
        // O_EXCL makes the check and the creation one step, so an existing name is never reused.
        // The created empty file stays on disk under the returned path.
        const int fd = open(plat::PathToNative(candidate).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            Text() = candidate.Text();
            return *this;
        }
        // Only an existing name moves on to the next number; any other failure raises at once.
        if (errno != EEXIST) {
            const uint32_t error = plat::LastWinError();
            plat::SetLastError(error);
            qelFatalError::Raise(qelErrFileOpen, error, candidate.Text());
        }
    }
    plat::SetLastError(plat::ERROR_FILE_EXISTS);
    qelFatalError::Raise(qelErrFileOpen, plat::ERROR_FILE_EXISTS, candidate.Text());
}

void qelFilePath::CreateFolders(int level) const {
    const int fields = CountFields();
    int last;
    // Level -1 creates every name but the last, for a path ending in a file: "/a/b/c.txt" makes /a
    // and /a/b. Other negative levels create all names, and a level of 0 or more is capped at the
    // field count.
    if (level == -1) {
        last = fields - 1;
    } else if (level < 0) {
        last = fields;
    } else {
        last = level < fields ? level : fields;
    }
    // Walk the names, building each folder from the root (rooted paths) or
    // from the current folder (relative ones), which is never changed.
    plat::String current = IsRooted() ? plat::String(u"/") : plat::String();
    std::u16string_view text = View();
    size_t i = 0;
    for (int field = 1; field <= last; ++field) {
        while (i < text.size() && plat::IsPathSeparator(text[i])) ++i;
        const size_t begin = i;
        while (i < text.size() && !plat::IsPathSeparator(text[i])) ++i;
        // An empty name only occurs once the text is used up.
        if (begin == i) break;
        const std::u16string_view name = text.substr(begin, i - begin);
        const bool needsSeparator = !current.IsEmpty() && !EndsWithSeparator(current);
        const plat::String base = needsSeparator ? current + u"/" : current;

        struct stat info;
        const plat::String asGiven = base + name;
        if (StatPath(asGiven, info)) {
            current = asGiven;  // a folder, or a file that is passed over
            continue;
        }
        const plat::String trimmed = TrimFolderName(name);
        // A name made only of blanks and dots is skipped, and later names are built on the same
        // base.
        if (trimmed.IsEmpty()) continue;
        const plat::String folder = base + trimmed;
        if (StatPath(folder, info)) {
            current = folder;
            continue;
        }
        // A new folder is a write: never made through a link that another
        // user planted in a shared folder on the way (the rule of the file
        // service's writes), which would put it where that user chose.
        plat::String reached;
        if (!plat::ResolveFileLinks(folder, &reached)) {
            qelFatalError::Raise(qelErrCreateFolder, plat::GetLastError(), folder);
        }
        // The mode 0777 is reduced by the process umask.
        if (mkdir(plat::PathToNative(folder).c_str(), 0777) != 0) {
            const int err = errno;
            // EEXIST is accepted only when a folder is there now, such as one made by another
            // process between the stat and the mkdir.
            if (!(err == EEXIST && StatPath(folder, info) && S_ISDIR(info.st_mode))) {
                const uint32_t error = plat::WinErrorFromErrno(err);
                plat::SetLastError(error);
                qelFatalError::Raise(qelErrCreateFolder, error, folder);
            }
        }
        current = folder;
    }
}

qelFilePath& qelFilePath::SetToCurrentFolder() {
    Text() = CurrentFolder();
    return *this;
}

qelFilePath& qelFilePath::SetToModuleFolder() {
    const plat::String program = plat::ProgramPath();
    if (program.IsEmpty()) {
        Empty();
        return *this;
    }
    // "/opt/app/bin/prog" gives "/opt/app/bin".
    Text() = qelFilePath(program).GetFullPath().GetFolder(true).Text();
    return *this;
}

bool qelFilePath::MakeCurrent(bool folderOnly) {
    const plat::String target = folderOnly ? GetFolder(true).Text() : Text();
    if (target.IsEmpty()) return false;
    // chdir changes the process-wide current folder, which GetFullPath and CreateFolders use for
    // relative paths.
    if (chdir(plat::PathToNative(target).c_str()) != 0) {
        plat::SetLastError(plat::LastWinError());
        return false;
    }
    return true;
}

qelFilePath& qelFilePath::SetToTempFolder() {
    struct stat info;
    plat::String folder = EnvironmentText("TMPDIR");
    // TMPDIR counts only when it names an existing folder. Otherwise /tmp is used, and without
    // that error 24 is raised.
    if (folder.IsEmpty() || !StatPath(folder, info) || !S_ISDIR(info.st_mode)) {
        folder = u"/tmp";
        if (!StatPath(folder, info) || !S_ISDIR(info.st_mode)) {
            plat::SetLastError(plat::ERROR_PATH_NOT_FOUND);
            qelFatalError::Raise(qelErrNoTempFolder, plat::ERROR_PATH_NOT_FOUND);
        }
    }
    // The trailing separator lets Append add names directly.
    if (!EndsWithSeparator(folder)) folder += u'/';
    Text() = folder;
    return *this;
}

int32_t qelFilePath::SetToSpecialFolder(int32_t folderId) {
    namespace sf = qelShellFolder;
    const plat::String home = HomeFolder();
    plat::String folder;
    // Flag bits are masked off, so they never change which folder is chosen.
    switch (folderId & ~sf::kFlagMask) {
        case sf::kDesktop:
        case sf::kDesktopDirectory: folder = UserFolder("XDG_DESKTOP_DIR", u"Desktop", home); break;
        case sf::kPersonal: folder = UserFolder("XDG_DOCUMENTS_DIR", u"Documents", home); break;
        case sf::kMyMusic: folder = UserFolder("XDG_MUSIC_DIR", u"Music", home); break;
        case sf::kMyVideo: folder = UserFolder("XDG_VIDEOS_DIR", u"Videos", home); break;
        case sf::kMyPictures: folder = UserFolder("XDG_PICTURES_DIR", u"Pictures", home); break;
        case sf::kTemplates: folder = UserFolder("XDG_TEMPLATES_DIR", u"Templates", home); break;
        case sf::kAppData: folder = XdgFolder("XDG_CONFIG_HOME", u".config", home); break;
        case sf::kLocalAppData: folder = XdgFolder("XDG_DATA_HOME", u".local/share", home); break;
        case sf::kInternetCache: folder = XdgFolder("XDG_CACHE_HOME", u".cache", home); break;
        case sf::kFonts: {
            plat::String data = XdgFolder("XDG_DATA_HOME", u".local/share", home);
            if (!data.IsEmpty()) folder = data + u"/fonts";
            break;
        }
        case sf::kPrograms:
        case sf::kStartMenu: {
            plat::String data = XdgFolder("XDG_DATA_HOME", u".local/share", home);
            if (!data.IsEmpty()) folder = data + u"/applications";
            break;
        }
        case sf::kProfile: folder = home; break;
        case sf::kCommonAppData: folder = u"/usr/local/share"; break;
        default: return sf::kInvalidArgument;
    }
    // Every case but kCommonAppData depends on the home folder, so an unresolved home ends here
    // and the path text is left unchanged.
    if (folder.IsEmpty()) return static_cast<int32_t>(0x80004005u);  // no home folder
    Text() = folder;
    return 0;
}

bool qelFilePath::Exists(int kind) const {
    struct stat info;
    // Kind 1 means any existing non-folder, 2 a folder, and 3 a folder that normalizes to "/".
    // stat follows links, so a link is judged by its target.
    if (kind < 1 || kind > 3 || !StatPath(*this, info)) return false;
    const bool folder = S_ISDIR(info.st_mode);
    switch (kind) {
        case 1: return !folder;
        case 2: return folder;
        default: return folder && plat::NormalizePath(*this) == u"/";
    }
}

int qelFilePath::FindChar(char16_t ch, int start) const {
    // A negative start is treated as 0.
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    return Find(ch, start);
}

int qelFilePath::FindLastChar(char16_t ch) const { return ReverseFind(ch); }

char16_t qelFilePath::GetCharAt(int index) const {
    // An index out of range yields NUL rather than failing.
    return index >= 0 && index < GetLength() ? GetAt(index) : u'\0';
}

qelFilePath& qelFilePath::AssignText(const char16_t* text) {
    Text() = plat::String(text ? text : u"");
    return *this;
}

qelFilePath& qelFilePath::AssignPath(const qelFilePath* other) {
    // Null empties the text but keeps this path's delimiter set. A path copies its set as well.
    if (other == nullptr) {
        Empty();
        return *this;
    }
    delimiters = other->delimiters;
    Text() = other->Text();
    return *this;
}
