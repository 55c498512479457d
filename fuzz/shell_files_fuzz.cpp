// Fuzz target for the small text files users hand the programs: the bytes
// are written as a file and read by each reader in turn, as the shell core
// reads them at start-up:
// - the settings file (RunXMIV.INI: "[section]" lines, "key=value" lines),
//   for the keys the programs look up and a few others;
// - the inclusion-directories file of INC_DIRS= (one folder a line, "*"
//   comments, any encoding the text reader knows);
// - the message-text file (MsgTexts.txt: "number<TAB>text" lines), for the
//   numbers the programs look up and one taken from the bytes, and the
//   substitution of an argument into the text found.
// Never a crash, a hang or a read outside the data; a folder list keeps no
// comment or blank-led line, and an empty file is an empty list that lets
// the scripts run.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "applib/ShellCore.h"
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/MessageTexts.h"

namespace {

class FuzzShell : public aShellApp {
public:
    FuzzShell() : aShellApp(aShellSettings::Runner()) {}
    void LogMessage(const plat::String& text) override { logged += text.GetLength(); }
    size_t logged = 0;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536 || Folder().empty()) return 0;
    static SilentMessageBox boxes;
    static plat::ScopedMessageBoxService useBoxes(&boxes);
    const std::string path = Folder() + "/RunXMIV.INI";
    if (!WriteFile(path, data, size)) return 0;
    const plat::String file = plat::String::FromUtf8(path);

    // The settings file.
    static const char16_t* const kKeys[][2] = {
        {u"Settings", u"LoadDir"}, {u"Settings", u"IncDirs"}, {u"settings", u"incdirs"},
        {u"", u""},                {u"a", u"b"},
    };
    for (const auto& key : kKeys) {
        plat::String value;
        const bool found = plat::ReadIniValue(file, key[0], key[1], value);
        Check(found || value.IsEmpty());
    }

    // The inclusion-directories file.
    static FuzzShell* shell = new FuzzShell();
    shell->incDirs.Clear();
    shell->incDirsPath = file;
    const bool usable = shell->ReadInclusionDirectories();
    if (size == 0) Check(usable && shell->incDirs.GetCount() == 0);
    if (usable) {
        for (int32_t i = 0; i < shell->incDirs.GetCount(); ++i) {
            const char16_t* line = shell->incDirs.GetText(i);
            Check(line[0] != 0 && line[0] != u'*' && !IsBlank(line[0]));
        }
    }

    // The message-text file.
    const uint32_t picked = size >= 2 ? (static_cast<uint32_t>(data[0]) << 8 | data[1]) : 0;
    for (const uint32_t number : {10u, 51u, 1003u, picked}) {
        plat::String text;
        bool found = false;
        if (!plat::ReadMessageTextFile(file, number, text, found)) continue;
        Check(found || text.IsEmpty());
        Check(text.GetLength() <= 999);
        const plat::String shown = plat::SubstituteMessageArgument(text, u"%s %ld %%");
        Check(shown.GetLength() <= text.GetLength() + 9);
    }
    return 0;
}
