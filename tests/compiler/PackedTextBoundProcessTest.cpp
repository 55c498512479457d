// XMIVCompiler EXPACK on scripts whose text is what the packed-text writer
// finds hardest (one character repeated, two alternating, a few characters
// repeated with small changes, random characters, and characters whose
// bytes hash alike at every second position), under a processor-time limit:
// the run ends in time with a .pmiv that expands to the script's text. The
// writer used to walk every earlier position of its window whose bytes hash
// like those here, thousands at every byte of the last input.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "LimitedRun.h"
#include "TempDir.h"
#include "foundation/PackedText.h"

#if defined(__SANITIZE_ADDRESS__)
#define XMIV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMIV_TEST_ASAN 1
#endif
#endif

namespace {

// Processor seconds for one run: a few tenths of a second are enough for the
// largest script here with an optimized build; without the writer's bound
// the collision case takes several seconds. Checked builds run many times
// slower and get more.
#if defined(XMIV_TEST_ASAN) || !defined(NDEBUG)
constexpr rlim_t kCpuSeconds = 120;
#else
constexpr rlim_t kCpuSeconds = 4;
#endif

// Runs XMIVCompiler in folder with the arguments and its processor time
// limited to kCpuSeconds. Returns the exit status (128 + signal when killed,
// SIGXCPU or SIGKILL past the limit).
int RunCompilerLimited(const std::string& folder, const std::vector<std::string>& args) {
#ifdef XMIV_TEST_ASAN
    return compilertest::RunCompilerLimited(folder, args, {"ASAN_OPTIONS=detect_leaks=0"}, kCpuSeconds, 0);
#else
    return compilertest::RunCompilerLimited(folder, args, {}, kCpuSeconds, 0);
#endif
}

// Characters of the Basic Multilingual Plane outside the surrogates, as
// UTF-8 (the script file) and as UTF-16LE bytes (what the writer packs).
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf16Bytes(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// A character for the literal from two bytes of the writer's input; false
// where the pair makes no plain character of a string literal (ASCII and
// Latin-1, whose quote, controls and blanks the literal cannot hold as they
// are, surrogates, general punctuation with its line and paragraph
// separators, and the specials).
bool LiteralCharacter(uint32_t low, uint32_t high, char16_t& c) {
    if (high == 0 || (high >= 0xD8 && high <= 0xDF) || high == 0x20 || high >= 0xFE) return false;
    c = static_cast<char16_t>(low | (high << 8));
    return true;
}

std::u16string Repeated(const std::u16string& part, size_t length) {
    std::u16string text;
    while (text.size() < length) text += part;
    text.resize(length);
    return text;
}

// "abc" followed by a character that counts up: every record shares three
// characters with hundreds of earlier ones and rarely more.
std::u16string SmallChanges(size_t length) {
    std::u16string text;
    for (uint32_t i = 0; text.size() < length; ++i) {
        text += u"abc";
        text += static_cast<char16_t>(0x100 + i % 0xD000);
    }
    text.resize(length);
    return text;
}

std::u16string RandomCharacters(size_t length) {
    std::mt19937 random(7);
    std::u16string text;
    char16_t c = 0;
    while (text.size() < length) {
        const uint32_t r = random();
        if (LiteralCharacter(r & 0xFF, (r >> 8) & 0xFF, c)) text += c;
    }
    return text;
}

// Characters whose UTF-16 bytes at every even position begin with three
// bytes that the writer's chain hash (a 13-bit multiplicative hash of the
// three bytes) puts in one chain: its walk meets every second position of
// the window and almost none of them matches.
std::u16string HashCollisions(size_t length) {
    constexpr uint64_t kFactor = 0x9E3779B97F4A7C15ull;
    auto hash = [](uint64_t v) { return static_cast<uint32_t>((v * kFactor) >> (64 - 13)); };
    const uint32_t target = hash(0x636261);
    // Per first byte, the second and third bytes of the triples in the chain.
    std::vector<std::vector<uint16_t>> next(256);
    char16_t c = 0;
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        if (hash(v) == target && LiteralCharacter(v & 0xFF, (v >> 8) & 0xFF, c)) {
            next[v & 0xFF].push_back(static_cast<uint16_t>(v >> 8));
        }
    }
    std::mt19937 random(3);
    std::u16string text;
    uint32_t low = 0;
    while (text.size() < length) {
        while (next[low].empty()) low = random() & 0xFF;
        const uint16_t pair = next[low][random() % next[low].size()];
        text += static_cast<char16_t>(low | ((pair & 0xFF) << 8));
        low = pair >> 8;
    }
    return text;
}

class PackedTextBoundProcess : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(PackedTextBoundProcess, HardTextsPackInTimeAndExpandToTheScript) {
    struct Case {
        const char* name;
        std::u16string literal;
    };
    const Case cases[] = {
        {"one character repeated", Repeated(u"a", 1000000)},
        {"two characters alternating", Repeated(u"ab", 1000000)},
        {"a few characters repeated with small changes", SmallChanges(1000000)},
        {"random characters", RandomCharacters(1000000)},
        {"bytes hashing alike", HashCollisions(3000000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string script = u"x := \"" + c.literal + u"\" ;\n";
        Put("a.miv", Utf8(script));
        const int status = RunCompilerLimited(Dir(), {"EXPACK", "SRC_FILES=a.miv", "QUIET_RUN", "NO_EXIT_MSG"});
        ASSERT_EQ(status, 0) << Get(".output");
        ASSERT_TRUE(Has("a.pmiv"));
        const std::string block = Get("a.pmiv");
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block.data());
        const uint32_t length = static_cast<uint32_t>(block.size());
        const int64_t n = qelPackedText::CheckBlock(bytes, length, 2);
        const std::string expected = Utf16Bytes(script);
        ASSERT_EQ(n, static_cast<int64_t>(expected.size()));
        std::string plain(expected.size(), '\0');
        ASSERT_EQ(qelPackedText::ExpandInto(bytes, length, 2, reinterpret_cast<uint8_t*>(plain.data()),
                                            static_cast<uint32_t>(plain.size())),
                  n);
        EXPECT_TRUE(plain == expected);
        std::filesystem::remove(Native("a.pmiv"));
    }
}
