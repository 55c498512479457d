// Fuzz target for an existing run log before RunXMIV appends to it: the
// bytes after the first are the log file as found (any encoding, cut
// anywhere), the first byte picks the new entries' text (plain, code page
// 1252, beyond it, and with a stray surrogate as a file name's undecodable
// byte gives). Never a crash, a hang or a read outside the data; a file
// refused as no text is left as it was; otherwise the file afterwards is
// text of one encoding only, holding everything it held before (but a
// character cut off at its end) followed by the entries.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/FatalError.h"
#include "foundation/TextFile.h"
#include "fuzz/FuzzSupport.h"
#include "runner/RunLog.h"

namespace {

// The text of a file in the one encoding its bytes show; false when they
// show none.
bool Decode(const std::string& bytes, std::u16string& text) {
    text.clear();
    if (bytes.empty()) return true;
    qelTextFile file;
    file.Assign(static_cast<const void*>(bytes.data()), static_cast<uint32_t>(bytes.size()), true);
    int32_t order = 0;
    const int32_t marked = qelTextFile::SniffBOM(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                 &order);
    file.DetectEncoding(true, true);
    if (file.GetKind() == qelTextKindUnknown) return false;
    // A marked file must read as its mark says, whole.
    if (marked != 0 && (file.GetKind() != marked || !file.GetBOMFlag())) return false;
    const char16_t* wide = file.GetWideText();
    if (wide == nullptr) return false;
    text.assign(wide, file.GetLength() / 2);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536 || Folder().empty()) return 0;
    static SilentMessageBox boxes;
    static plat::ScopedMessageBoxService useBoxes(&boxes);
    static const char16_t* const kEntries[] = {
        u"[01/02/2021 09:05:07] Plain entry\r\n\r\n",
        u"[01/02/2021 09:05:07] caf\u00E9 \u20AC\r\n\r\n",
        u"[01/02/2021 09:05:07] File: \u03B1.miv\r\n\r\n",
        u"[01/02/2021 09:05:07] File: a\xDC80.miv\r\n\r\n",
    };
    const plat::String entries(kEntries[data[0] % 4]);
    const std::string path = Folder() + "/run.log";
    const std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!WriteFile(path, data + 1, size - 1)) return 0;

    bool appended = false;
    const bool completed = qelGuardedEntry(
        [&] { appended = aRunLog::AppendText(plat::String::FromUtf8(path), entries); },
        [](qelFatalError&) {});
    Check(completed);
    const std::string after = ReadFile(path);
    if (!appended) {
        Check(after == before);
        return 0;
    }
    // What the file held, read whole, or without a character cut at its
    // end (at most three bytes); a file that reads neither way (a mark
    // over bytes that are not of its encoding) is only kept from harm.
    std::u16string old;
    bool readable = false;
    for (size_t cut = 0; cut <= 3 && cut <= before.size() && !readable; ++cut)
        readable = Decode(before.substr(0, before.size() - cut), old);
    if (!readable) return 0;
    std::u16string now;
    Check(Decode(after, now));
    std::u16string expected(entries.View());
    for (char16_t& c : expected)
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    Check(now.size() >= expected.size());
    Check(now.compare(now.size() - expected.size(), expected.size(), expected) == 0);
    const std::u16string kept = now.substr(0, now.size() - expected.size());
    bool same = false;
    for (size_t cut = 0; cut <= 3 && cut <= before.size() && !same; ++cut) {
        std::u16string text;
        same = Decode(before.substr(0, before.size() - cut), text) && text == kept;
    }
    Check(same);
    return 0;
}
