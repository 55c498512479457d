// Compiled code for tests: one code module holding the item bytes given
// (header, empty name table, code), in the layout the binary code reader
// accepts.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/RecordStream.h"

namespace xmivtest {

inline void AppendCodeModule(qelRecordStream& s, const std::vector<uint8_t>& code) {
    auto block = [&s](const void* data, size_t size) {
        qelByteBuffer b;
        b.AppendBytes(data, static_cast<uint32_t>(size));
        s.PutBlock(b);
    };
    s.BeginRecord(1, 1);
    const uint32_t moduleStart = s.GetLength();
    s.BeginRecord(1, 1);
    uint32_t start = s.GetLength();
    s.PutShort(uint16_t{0}).PutShort(uint16_t{7});
    s.Align(4, true);
    s.EndRecord(start);
    s.BeginRecord(1, 1);
    start = s.GetLength();
    block("", 0);
    s.Align(4, true);
    s.EndRecord(start);
    s.BeginRecord(1, 1);
    start = s.GetLength();
    block(code.data(), code.size());
    s.Align(4, true);
    s.EndRecord(start);
    s.EndRecord(moduleStart);
}

}  // namespace xmivtest
