// Builds small bitmap files in memory for the drawing tests: an 8-bit
// picture with a colour table, or a 24-bit one, bottom-up rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmpfixture {

inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// colors: 0x00RRGGBB entries; pixels: indexes (8 bits) or 0x00RRGGBB (24
// bits), top row first.
inline std::string Make(int width, int height, int bits, const std::vector<uint32_t>& colors,
                        const std::vector<uint32_t>& pixels, uint32_t usedColors = 0) {
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 14, 40);
    Put32(s, 18, static_cast<uint32_t>(width));
    Put32(s, 22, static_cast<uint32_t>(height));
    s[26] = 1;
    s[28] = static_cast<char>(bits);
    Put32(s, 46, usedColors);
    for (uint32_t c : colors) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>((c >> 8) & 0xFF);
        s += static_cast<char>((c >> 16) & 0xFF);
        s += '\0';
    }
    Put32(s, 10, static_cast<uint32_t>(s.size()));
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    for (int row = height - 1; row >= 0; --row) {
        std::string line(stride, '\0');
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[static_cast<size_t>(row) * width + x];
            if (bits == 8) {
                line[x] = static_cast<char>(p);
            } else {
                line[x * 3] = static_cast<char>(p & 0xFF);
                line[x * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
                line[x * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
            }
        }
        s += line;
    }
    Put32(s, 2, static_cast<uint32_t>(s.size()));
    return s;
}

}  // namespace bmpfixture
