// Fuzz target for the text codec: every conversion between code page 1252,
// UTF-8, UTF-16 and UTF-32, and the checks, on any input.
//
// Checked besides memory safety (outputs are exactly as large as the
// capacity given, so a write past it is caught):
//   - a result is the count of output bytes written (the output cursor moved
//     by exactly that much) or one of the three negative codes; the cursors
//     stay inside their buffers;
//   - a conversion that takes the whole input, converted back, gives the
//     input again (UTF-8, UTF-16 and UTF-32 among each other; code page 1252
//     through each of them);
//   - the same conversion into one unit less room answers "output full";
//   - well-formed UTF-8 (CheckUtf8) always converts;
//   - a character limit is never exceeded.
//
// Input: one byte for the character limit (0: none, else 1..255), then the
// data, read as bytes, as 16-bit units and as 32-bit units.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/TextCodec.h"

namespace {

void Fail(int line) {
    std::fprintf(stderr, "text_codec_fuzz: check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) ((condition) ? (void)0 : Fail(__LINE__))

template <class O, class I>
using Conversion = int64_t (*)(O**, uint32_t, const I**, uint32_t, int);

// Runs a conversion into an output of exactly `cap` units and checks the
// cursors; answers the result, the output and the input units consumed.
template <class O, class I>
int64_t Run(Conversion<O, I> f, const std::vector<I>& input, uint32_t cap, int n,
            std::vector<O>& output, size_t& consumed) {
    output.assign(cap, O{});
    std::vector<I> in(input);  // exactly the input's size
    O* const outStart = cap ? output.data() : nullptr;
    O* out = outStart;
    const I* const inStart = in.empty() ? nullptr : in.data();
    const I* cursor = inStart;
    const int64_t r = f(&out, cap, &cursor, static_cast<uint32_t>(in.size()), n);
    Check(r >= 0 || r == qelCodecInvalid || r == qelCodecIncomplete || r == qelCodecFull);
    Check(out >= outStart && static_cast<size_t>(out - outStart) <= cap);
    Check(cursor >= inStart && static_cast<size_t>(cursor - inStart) <= in.size());
    if (r >= 0) Check(static_cast<int64_t>((out - outStart) * sizeof(O)) == r);
    consumed = static_cast<size_t>(cursor - inStart);
    output.resize(static_cast<size_t>(out - outStart));
    return r;
}

// The code-page conversions of whole inputs, in the shape of the others
// (they take no character limit).
int64_t AnsiToUtf16(char16_t** out, uint32_t cap, const uint8_t** in, uint32_t count, int) {
    return qelTextCodec::AnsiToUtf16(out, cap, in, count);
}
int64_t Utf16ToAnsi(uint8_t** out, uint32_t cap, const char16_t** in, uint32_t count, int) {
    return qelTextCodec::Utf16ToAnsi(out, cap, in, count);
}
int64_t Utf16ToSingleByte(uint8_t** out, uint32_t cap, const char16_t** in, uint32_t count, int) {
    return qelTextCodec::Utf16ToSingleByte(out, cap, in, count);
}

// Converts there and back; when the first step takes the whole input with
// room to spare, one unit less room must be refused as full, and (unless
// the first step may lose characters) the way back must give the input
// again.
template <class A, class B>
void RoundTrip(Conversion<B, A> there, Conversion<A, B> back, const std::vector<A>& input,
               bool exact = true) {
    std::vector<B> middle;
    size_t consumed = 0;
    const uint32_t room = static_cast<uint32_t>(input.size() * 4 + 4);
    const int64_t r = Run(there, input, room, -1, middle, consumed);
    if (r < 0 || consumed != input.size()) return;
    if (!middle.empty()) {
        std::vector<B> small;
        size_t c = 0;
        Check(Run(there, input, static_cast<uint32_t>(middle.size() - 1), -1, small, c) ==
              qelCodecFull);
    }
    std::vector<A> again;
    const int64_t r2 = Run(back, middle, static_cast<uint32_t>(input.size() * 4 + 4), -1, again,
                           consumed);
    if (!exact) return;
    Check(r2 >= 0 && consumed == middle.size());
    Check(again == input);
}

template <class O, class I>
void Limited(Conversion<O, I> f, const std::vector<I>& input, int n) {
    std::vector<O> out;
    size_t consumed = 0;
    const int64_t r = Run(f, input, static_cast<uint32_t>(input.size() * 4 + 4), n, out, consumed);
    // At most n characters: no more than 4 bytes' worth of units each.
    if (r >= 0 && n > 0) Check(out.size() * sizeof(O) <= static_cast<size_t>(n) * 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int limit = data[0] == 0 ? -1 : data[0];
    ++data;
    --size;
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    std::vector<char32_t> wide(size / 4);
    if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 4);

    using C = qelTextCodec;
    RoundTrip<uint8_t, char16_t>(C::Utf8ToUtf16, C::Utf16ToUtf8, bytes);
    RoundTrip<uint8_t, char32_t>(C::Utf8ToUtf32, C::Utf32ToUtf8, bytes);
    RoundTrip<char16_t, uint8_t>(C::Utf16ToUtf8, C::Utf8ToUtf16, units);
    RoundTrip<char16_t, char32_t>(C::Utf16ToUtf32, C::Utf32ToUtf16, units);
    RoundTrip<char32_t, char16_t>(C::Utf32ToUtf16, C::Utf16ToUtf32, wide);
    RoundTrip<char32_t, uint8_t>(C::Utf32ToUtf8, C::Utf8ToUtf32, wide);
    // Code page 1252: every byte is a character, and it comes back.
    RoundTrip<uint8_t, char16_t>(AnsiToUtf16, Utf16ToAnsi, bytes);
    RoundTrip<uint8_t, uint8_t>(C::AnsiToUtf8, C::Utf8ToAnsi, bytes);
    RoundTrip<uint8_t, char32_t>(C::AnsiToUtf32, C::Utf32ToAnsi, bytes);
    // From Unicode to the code page, any input (lossy: no way back).
    RoundTrip<char16_t, uint8_t>(Utf16ToAnsi, AnsiToUtf16, units, false);
    RoundTrip<char16_t, uint8_t>(Utf16ToSingleByte, AnsiToUtf16, units, false);
    RoundTrip<uint8_t, uint8_t>(C::Utf8ToAnsi, C::AnsiToUtf8, bytes, false);
    RoundTrip<char32_t, uint8_t>(C::Utf32ToAnsi, C::AnsiToUtf32, wide, false);

    // Well-formed UTF-8 always converts, whole.
    const uint8_t* cursor = bytes.data();
    if (C::CheckUtf8(&cursor, static_cast<uint32_t>(bytes.size()))) {
        std::vector<char16_t> out;
        size_t consumed = 0;
        const int64_t r = Run<char16_t, uint8_t>(
            C::Utf8ToUtf16, bytes, static_cast<uint32_t>(bytes.size() + 1), -1, out, consumed);
        Check(r >= 0);
        Check(consumed == bytes.size());
    } else {
        Check(cursor >= bytes.data() && cursor <= bytes.data() + bytes.size());
    }
    for (bool little : {true, false}) {
        cursor = bytes.data();
        C::CheckUtf16(&cursor, static_cast<uint32_t>(bytes.size() / 2), little, limit & 1);
        Check(cursor >= bytes.data() && cursor <= bytes.data() + bytes.size());
        cursor = bytes.data();
        C::CheckUtf32(&cursor, static_cast<uint32_t>(bytes.size() / 4), little);
        Check(cursor >= bytes.data() && cursor <= bytes.data() + bytes.size());
    }
    if (!bytes.empty()) {
        for (int length = 1; length <= 4 && length <= static_cast<int>(bytes.size()); ++length)
            C::IsLegalUtf8(bytes.data(), length);
        C::TrailingBytes(bytes[0]);
    }

    // With a character limit.
    if (limit > 0) {
        Limited<char16_t, uint8_t>(C::Utf8ToUtf16, bytes, limit);
        Limited<uint8_t, char16_t>(C::Utf16ToUtf8, units, limit);
        Limited<char32_t, char16_t>(C::Utf16ToUtf32, units, limit);
        Limited<uint8_t, char32_t>(C::Utf32ToUtf8, wide, limit);
        Limited<uint8_t, uint8_t>(C::AnsiToUtf8, bytes, limit);
        Limited<uint8_t, uint8_t>(C::Utf8ToAnsi, bytes, limit);
    }
    return 0;
}
