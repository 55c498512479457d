/*
 * Implements the file dialog model: the texts it shows, the parsed filter, the resolution of typed
 * names into full paths against the shown folder, and the user actions. Open must run first, since
 * it sets folder_ and nameText_ and clears the trail. GoToFolder, Select and PressOk then change
 * that state, write a trail line before each handler call, and call the optional handlers in the
 * order the header promises. PressOk validates and completes the name, stores pathName_ and lets
 * OnFileNameOK veto it.
 */
#include "platform/FileDialog.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

namespace plat {

String FileDialog::DisplayTitle() const {
    if (!title.IsEmpty()) return title;
    return open ? String(u"Open") : String(u"Save As");
}

String FileDialog::OkText() const {
    if (!okLabel.IsEmpty()) return okLabel;
    return open ? String(u"&Open") : String(u"&Save");
}

String FileDialog::CancelText() const {
    return cancelLabel.IsEmpty() ? String(u"Cancel") : cancelLabel;
}

// A doubled "&" keeps its second character, a single one is dropped, and so is a lone trailing
// one: "Save && &Exit" gives "Save & Exit".
String FileDialog::PlainLabel(const String& label) {
    std::u16string out;
    const std::u16string_view text = label.View();
    for (size_t i = 0; i < text.size(); ++i) {
        // "&&" stands for one "&"; a single "&" marks the access key.
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    return String(out);
}

// The text is split at each "|"; a final "|" adds no empty part. Parts pair up two by two, an odd
// last part is dropped, and an empty pair ends the list: "Text|*.txt||" gives the parts "Text",
// "*.txt" and "", which make one pair.
std::vector<std::pair<String, String>> FileDialog::FilterPairs() const {
    std::vector<String> parts;
    const std::u16string_view text = filter.View();
    size_t start = 0;
    while (start < text.size()) {
        size_t bar = text.find(u'|', start);
        if (bar == std::u16string_view::npos) bar = text.size();
        parts.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<String, String>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].IsEmpty() && parts[i + 1].IsEmpty()) break;
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

// A rooted name ignores the folder and an empty name gives the folder. Otherwise the two are
// joined with exactly one "/": folder "/home/u" with name "docs/" gives "/home/u/docs".
String FileDialog::Resolve(const String& folder, const String& name) {
    String full;
    if (!name.IsEmpty() && IsPathSeparator(name[0])) {
        full = FullFilePath(name);
    } else if (name.IsEmpty()) {
        full = FullFilePath(folder);
    } else {
        String joined = folder;
        // An empty folder makes the name rooted: "/name".
        if (joined.IsEmpty() || !IsPathSeparator(joined[joined.GetLength() - 1])) joined += u'/';
        full = FullFilePath(joined + name);
    }
    while (full.GetLength() > 1 && full[full.GetLength() - 1] == u'/') full.Delete(full.GetLength() - 1);
    return full;
}

bool FileDialog::IsFolder(const String& path) {
    const uint32_t attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileDialog::IsFile(const String& path) {
    const uint32_t attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

String FileDialog::GetFilePath() const {
    return Resolve(folder_, nameText_);
}

// The texts land in the override labels, so OkText and CancelText return them from then on.
void FileDialog::SetControlText(int id, const String& text) {
    if (id == kFileNameBoxId) {
        nameText_ = text;
    } else if (id == 1) {
        okLabel = text;
    } else if (id == 2) {
        cancelLabel = text;
    }
}

void FileDialog::Note(const char16_t* what, const String& text) {
    String line(what);
    if (!text.IsEmpty()) {
        line += u' ';
        line += text;
    }
    trail_.push_back(line);
}

// The answer is the button pressed, which PressOk compares with IDYES.
int FileDialog::Message(const String& text, uint32_t style) {
    Note(u"message", text);
    return ShowMessageBox(text, DisplayTitle(), style | MB_TASKMODAL | MB_TOPMOST);
}

void FileDialog::Open() {
    // The fallbacks are the initial folder, then the current folder if the first is no existing
    // folder, then the root.
    folder_ = initialFolder.IsEmpty() ? FullFilePath(String()) : FullFilePath(initialFolder);
    if (!IsFolder(folder_)) folder_ = FullFilePath(String());
    // No current folder (it was removed): the dialog starts at the root,
    // where the user sees it.
    if (folder_.IsEmpty()) folder_ = u"/";
    nameText_ = fileName;
    trail_.clear();
    Note(u"init", String());
    if (events) events->OnInitDialog(*this);
    Note(u"folder", folder_);
    if (events) events->OnFolderChange(*this);
    Note(u"selection", GetFilePath());
    if (events) events->OnSelectionChange(*this);
}

bool FileDialog::GoToFolder(const String& path) {
    const String full = Resolve(folder_, path);
    if (!IsFolder(full)) return false;
    folder_ = full;
    Note(u"folder", folder_);
    if (events) events->OnFolderChange(*this);
    Note(u"selection", GetFilePath());
    if (events) events->OnSelectionChange(*this);
    return true;
}

void FileDialog::Select(const String& name) {
    nameText_ = name;
    Note(u"selection", GetFilePath());
    if (events) events->OnSelectionChange(*this);
}

// False keeps the dialog open, with nothing stored unless the checks pass.
bool FileDialog::PressOk() {
    String name = nameText_;
    name.Trim();
    if (name.IsEmpty()) return false;
    // A pattern only changes what the listing shows.
    if (name.Find(u'*') >= 0 || name.Find(u'?') >= 0) return false;
    String full = Resolve(folder_, name);
    if (IsFolder(full)) {
        // The box is emptied first, so the selection sent after the move is the new folder itself.
        nameText_.Empty();
        GoToFolder(full);
        return false;
    }
    // A name without an extension gets the default one.
    if (!defaultExtension.IsEmpty()) {
        // Only the text after the last "/" is searched, so a dot in a folder name does not count:
        // "/a.b/report" becomes "/a.b/report.txt". A name such as ".profile" already counts as
        // having one.
        const int slash = full.ReverseFind(u'/');
        if (full.Find(u'.', slash + 1) < 0) {
            String extension = defaultExtension;
            if (extension[0] == u'.') extension = extension.Mid(1);
            full += u'.';
            full += extension;
        }
    }
    if ((flags & OFN_NOVALIDATE) == 0) {
        const int slash = full.ReverseFind(u'/');
        // A slash at index 0, or none at all, means the file sits in the root.
        const String folder = slash <= 0 ? String(u"/") : full.Left(slash);
        const bool exists = IsFile(full);
        // The folder check runs for either flag and comes before the file check, so a missing
        // folder gets its own message.
        if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0 && !IsFolder(folder)) {
            Message(full + u"\nPath does not exist.\nCheck the path and try again.",
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (open && (flags & OFN_FILEMUSTEXIST) != 0 && !exists) {
            Message(full + u"\nFile not found.\nCheck the file name and try again.",
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // Short-circuiting shows the question only when the earlier conditions hold.
        if (open && (flags & OFN_CREATEPROMPT) != 0 && !exists &&
            Message(full + u"\nThis file does not exist.\nDo you want to create it?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return false;
        }
        if (!open && (flags & OFN_OVERWRITEPROMPT) != 0 && exists &&
            Message(full + u" already exists.\nDo you want to replace it?",
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            return false;
        }
    }
    // This is set before OnFileNameOK so the handler can read it through GetPathName; it stays set
    // even if the handler refuses.
    pathName_ = full;
    if (events && !events->OnFileNameOK(*this)) {
        Note(u"refused", full);
        return false;
    }
    Note(u"ok", full);
    return true;
}

}  // namespace plat
