// What the fuzz targets share: the allocator queries of the address
// sanitizer that their memory budgets use, the check that stops a run, a
// message box service that answers silently, and script text made from the
// fuzzer's bytes. The allocator queries are declared here rather than taken
// from the sanitizer's header, so that the targets also build as plain replay
// programs (fuzz/replay/ReplayMain.cpp answers them there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/MessageBox.h"
#include "platform/String.h"

extern "C" {
// Bytes the program has allocated and not freed.
size_t __sanitizer_get_current_allocated_bytes();
// Calls the hooks at every allocation and release (nonzero when installed).
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}

// A property of the target that does not hold ends the run as a finding.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

// Message boxes (a missing inclusion file) are answered silently.
class SilentMessageBox : public plat::MessageBoxService {
public:
    int Show(const plat::String&, const plat::String&, uint32_t style) override {
        return plat::SafestAnswer(style);
    }
};

// Script text from the bytes after the first: UTF-8 with NUL bytes read as
// spaces, with the source marker in front when bit 0 of the first byte is set.
// The caller makes sure there is a first byte.
inline plat::String ScriptText(const uint8_t* data, size_t size) {
    std::string utf8(reinterpret_cast<const char*>(data + 1), size - 1);
    for (char& c : utf8)
        if (c == 0) c = ' ';
    plat::String text = plat::String::FromUtf8(utf8);
    if ((data[0] & 1) != 0) text = plat::String(u"[*::10XMIV-SOURCE-V1::*]\n") + text;
    return text;
}

// A private folder for the targets that work on files, made once.
inline const std::string& Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/xmiv-fuzz-XXXXXX";
        return ::mkdtemp(templ.data()) != nullptr ? templ : std::string();
    }();
    return folder;
}

// The fuzzer's bytes as a file; false when they could not be written whole.
inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
