// Fuzz target for the binary code reader: any bytes, read as compiled code
// (or, in one mode, as the code record of an otherwise sound module), must
// give a result code without reading outside the data, and every run must
// end. The stream's block is exactly as long as the data, so a read past it
// is caught by the address sanitizer.
//
// The first byte chooses the mode: bit 0 tracing, bit 1 running through an
// interpreter, bit 2 no interpreter attached, bit 3 the rest is a code
// record (wrapped into a module with a small name table), bit 4 UTF-16
// string literals in that module.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/BinaryReader.h"
#include "fuzz/FuzzSupport.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"
#include "foundation/RecordStream.h"
#include "platform/Exception.h"

namespace {

// Ends every run after a bounded number of actions, or once the heap has
// grown past a bound: loops that scripts can build from the intrinsics would
// otherwise run for ever, or double a string or buffer until memory runs
// out (what MIV text can do as well; nothing of the reader's).
// Bytes allocated since the current input began (all allocations, freed or
// not), counted by a malloc hook.
size_t g_allocated = 0;
void CountAllocation(const volatile void*, size_t size) { g_allocated += size; }
void IgnoreFree(const volatile void*) {}

class ActionBudget : public mivDebugHooks {
public:
    ActionBudget() {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
        (void)installed;
        g_allocated = 0;
    }
    void OnAction(const mivObject&, int32_t) override {
        if (++actions_ > 20000 || g_allocated > (512u << 20) ||
            __sanitizer_get_current_allocated_bytes() > (256u << 20))
            SetAbort(true);
    }

private:
    uint32_t actions_ = 0;
};

// Counts the trace texts (and touches them).
class CountingReader : public mivBinaryReader {
public:
    void TraceText(const plat::String& text) override { units += text.GetLength(); }
    void TraceItem(uint32_t code, mivValue value) override {
        Check(code <= 35);
        // Sizes past a bound make the engine's operators allocate and fill
        // that much at once (MEM capacities, counts added to a buffer),
        // which MIV text can ask for as well; such inputs are only decoded.
        if (code == mivCreate::MEM && value.AsUInt() > (1u << 20)) bigMemory = true;
        if (code == mivCreate::INT && (value.AsInt() > (1 << 20) || value.AsInt() < -(1 << 20)))
            bigMemory = true;
        if (code == mivCreate::DEC) {
            const double d = *value.As<const double>();
            if (!(d < (1 << 20) && d > -(1 << 20))) bigMemory = true;
        }
        ++items;
    }
    uint64_t units = 0;
    uint64_t items = 0;
    // An item holds a size or count beyond a megabyte.
    bool bigMemory = false;
};

void PutBlock(qelRecordStream& s, const uint8_t* data, uint32_t size) {
    qelByteBuffer block;
    block.AppendBytes(data, size);
    s.PutBlock(block);
}

bool IsReaderCode(mivResult r) {
    return r == 0 || (r >= 0x30080 && r <= 0x30088) || r == mivRC::BAD_MEM_VAL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;

    qelRecordStream stream;
    if (mode & 0x08) {
        // A sound module around the fuzzed code record.
        static const char kNames[] = "alpha\nbeta\n\n+";
        stream.BeginRecord(1, 1);
        const uint32_t moduleStart = stream.GetLength();
        stream.BeginRecord(1, 1);
        uint32_t start = stream.GetLength();
        stream.PutShort(static_cast<uint16_t>((mode & 0x10) ? 1 : 0)).PutShort(uint16_t{0});
        stream.EndRecord(start);
        stream.BeginRecord(1, 1);
        start = stream.GetLength();
        PutBlock(stream, reinterpret_cast<const uint8_t*>(kNames), sizeof kNames - 1);
        stream.Align(4, true);
        stream.EndRecord(start);
        stream.BeginRecord(1, 1);
        start = stream.GetLength();
        PutBlock(stream, data, static_cast<uint32_t>(size));
        stream.Align(4, true);
        stream.EndRecord(start);
        stream.EndRecord(moduleStart);
    }
    // The stream's block holds exactly the bytes, nothing behind them.
    const uint32_t length =
        (mode & 0x08) ? stream.GetLength() : static_cast<uint32_t>(size);
    auto* block = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (length) std::memcpy(block, (mode & 0x08) ? stream.GetBytes() : data, length);
    stream.Assign(block, length, false);

    ActionBudget budget;
    mivScopedDebugSlot slot(&budget);
    mivInterpreter interpreter;
    interpreter.SetMaxDepth(200);
    // First a decoding pass: every item traced, nothing run.
    CountingReader reader;
    reader.traceFlag = 1;
    reader.runFlag = 0;
    if (!(mode & 0x04)) reader.SetInterpreter(&interpreter);
    const mivResult decoded = reader.ReadAndRun(stream);
    Check(IsReaderCode(decoded));
    Check(stream.GetReadOffset() <= length);
    if (reader.bigMemory) return 0;

    reader.traceFlag = (mode & 0x01) ? 1 : 0;
    reader.runFlag = (mode & 0x02) ? 1 : 0;
    stream.SetReadOffset(0);
    try {
        const mivResult r = reader.ReadAndRun(stream);
        // The reader's own codes, or what an item's execution answered.
        if (!reader.runFlag || (mode & 0x04)) Check(IsReaderCode(r));
        Check(stream.GetReadOffset() <= length);
    } catch (qelFatalError* e) {
        // Unknown names end a run of the base interpreter this way.
        e->Delete();
    } catch (plat::Exception* e) {
        e->Delete();
    }
    return 0;
}
