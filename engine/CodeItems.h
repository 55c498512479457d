// The item kinds of compiled code: the first byte of each item in a code
// record, when its bit 7 is clear. The binary code reader
// (engine/BinaryReader.cpp) and the binary code writer
// (compiler/BinaryWriter.cpp) both take them from here, so the two sides of
// the file format cannot drift apart.
#pragma once

#include <cstdint>

namespace mivCodeItems {

enum : uint8_t {
    kItemInt = 1,
    kItemDec = 2,
    kItemStr = 3,
    kItemCmdLabel = 4,
    kItemOprLabel = 5,
    kItemCmd = 6,
    kItemOpr = 7,
    kItemMark = 8,
    kItemMem = 9,
    kItemMemBytes = 10,
    kItemNull = 11,
    kItemExe = 12,
};

}  // namespace mivCodeItems
