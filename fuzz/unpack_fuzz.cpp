// Fuzz target for the packed-format reader: any bytes, taken as a block with
// either header kind, must be refused or expanded without reading or writing
// outside the block and the output. Blocks that expand are packed again and
// must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/PackedText.h"
#include "foundation/Utilities.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Packs bytes and unpacks the block again through the buffer operations.
void RoundTrip(const uint8_t* data, uint32_t size, int32_t headerKind) {
    qelPackSettings::Instance().headerKind = headerKind;
    qelByteBuffer buffer;
    if (size != 0) {
        buffer.AppendBytes(data, size);
    }
    if (qelPackedText::Pack(buffer) < 0) {
        Check(headerKind == 1);  // only the short header can refuse
        return;
    }
    Check(qelPackedText::Unpack(buffer) == static_cast<int32_t>(size));
    Check(size == 0 || std::memcmp(buffer.GetBytes(), data, size) == 0);
}

void Expand(const uint8_t* data, uint32_t size, int32_t headerKind) {
    const int64_t length = qelPackedText::CheckBlock(data, size, headerKind);
    if (length < 0) {
        return;
    }
    // A block cannot expand to more than 16 bytes per control byte.
    Check(length <= 16 * static_cast<int64_t>(size));
    std::vector<uint8_t> out(static_cast<size_t>(length));
    Check(qelPackedText::ExpandInto(data, size, headerKind, out.data(), static_cast<uint32_t>(length)) == length);
    // One byte less must be refused, not overrun.
    if (length > 0) {
        std::vector<uint8_t> small(static_cast<size_t>(length - 1));
        Check(qelPackedText::ExpandInto(data, size, headerKind, small.data(),
                                        static_cast<uint32_t>(length - 1)) == -1);
    }
    if (length <= 65536) {
        RoundTrip(out.data(), static_cast<uint32_t>(length), 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const uint32_t n = static_cast<uint32_t>(size);
    Expand(data, n, 1);
    Expand(data, n, 2);

    // The same bytes with a valid long header, so that the token walk is
    // reached past the checksum.
    std::vector<uint8_t> block(data, data + size);
    if (block.size() >= 8) {
        block[0] = 4;
        block[1] = 0;
        uint32_t control = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<uint32_t>(block[7]) << 24);
        control %= n - 7;
        for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<uint8_t>(control >> (8 * i));
        const uint16_t sum = qelPackedText::Checksum(block.data(), n);
        block[2] = static_cast<uint8_t>(sum);
        block[3] = static_cast<uint8_t>(sum >> 8);
        Check(qelPackedText::CheckBlock(block.data(), n, 2) != -1 ||
              qelPackedText::ExpandInto(block.data(), n, 2, nullptr, 0) == -1);
        Expand(block.data(), n, 2);

        // The buffer operation leaves a refused block exactly as it was.
        qelPackSettings::Instance().headerKind = 2;
        qelByteBuffer buffer;
        buffer.AppendBytes(block.data(), n);
        if (qelPackedText::Unpack(buffer) < 0) {
            Check(buffer.GetLength() == n && std::memcmp(buffer.GetBytes(), block.data(), n) == 0);
        }
    }

    // And the raw bytes as input of the compressor.
    if (size <= 65536) {
        RoundTrip(data, n, 2);
        RoundTrip(data, n, 1);
    }
    return 0;
}
