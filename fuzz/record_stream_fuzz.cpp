// Fuzz target for the record-stream readers: any bytes, read as records with
// any sequence of field readers, must never be read outside the content and
// every walk over the records must end.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/ByteBuffer.h"
#include "foundation/PtrList.h"
#include "foundation/RecordStream.h"
#include "fuzz/FuzzSupport.h"
#include "platform/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) {
        return 0;
    }
    // The first byte chooses the readers; the rest is the stream.
    const uint8_t plan = data[0];
    qelRecordStream stream;
    if (size > 1) {
        stream.AppendBytes(data + 1, static_cast<uint32_t>(size - 1));
    }
    const uint32_t length = stream.GetLength();

    uint32_t steps = 0;
    while (stream.GetReadOffset() < length && !stream.IsDamaged()) {
        Check(++steps <= length);  // every step moves on
        uint16_t type = 0, id = 0;
        uint32_t payload = 0;
        const uint32_t before = stream.GetReadOffset();
        if (!stream.PeekHeader(type, id, payload)) {
            Check(stream.IsDamaged() && stream.GetReadOffset() == length);
            break;
        }
        const uint32_t start = stream.GetReadOffset();
        Check(start >= before && start + 8 + payload <= length);
        stream.SkipHeader();
        switch ((plan + steps) % 6) {
            case 0: {
                qelByteBuffer block;
                stream.GetBlock(block);
                break;
            }
            case 1: {
                qelPtrList list;
                stream.GetIntList(list);
                break;
            }
            case 2: {
                plat::String text;
                stream.GetString(text);
                break;
            }
            case 3: {
                double d;
                uint16_t s;
                uint8_t b;
                stream.GetDouble(d).GetShort(s).GetByte(b);
                break;
            }
            case 4: {
                uint8_t raw[16];
                stream.GetBytes(raw, payload < 16 ? payload : 16);
                break;
            }
            default:
                break;
        }
        Check(stream.GetReadOffset() <= length);
        // Go on behind the record, as a reader that does not use all of it.
        stream.SetReadOffset(start);
        stream.SkipRecord();
        Check(stream.IsDamaged() || stream.GetReadOffset() == start + 8 + payload);
    }
    return 0;
}
