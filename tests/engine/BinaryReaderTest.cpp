// The binary code reader: compiled code streams are built here with the
// record writer in the layout the reader accepts, then decoded (with the
// trace hooks recording every item) and run through an interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/BinaryReader.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/SourceFile.h"
#include "foundation/ByteBuffer.h"
#include "foundation/PackedText.h"
#include "foundation/RecordStream.h"
#include "foundation/StringList.h"
#include "foundation/TextBuffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One code module; the type and id of each record can be spoilt.
struct Module {
    // Written first into the header record. kUtf16Strings here makes the module's STR items 16-bit
    // text.
    uint16_t flags = 0;
    // Newline-separated names that CMD, OPR and label items index, counting from 0.
    std::string names;
    Bytes code;
    // Every record type and id is 1 unless a test changes one to spoil that record.
    uint16_t moduleType = 1, moduleId = 1;
    uint16_t headerType = 1, headerId = 1;
    uint16_t namesType = 1, namesId = 1;
    uint16_t codeType = 1, codeId = 1;
    // Fields a later writer might add: read past, not interpreted.
    bool extraFields = false;
};

// Wraps the bytes in a buffer and writes them with PutBlock. The framing test shows that a block
// begins with its byte count.
void PutBlock(qelRecordStream& s, const void* data, size_t size) {
    qelByteBuffer block;
    block.AppendBytes(data, static_cast<uint32_t>(size));
    s.PutBlock(block);
}

// Each BeginRecord is closed by EndRecord with the length taken just after it, so a record's size
// covers only what was written inside it. Every record is padded to four bytes before it ends, and
// the three inner records sit inside the module record.
void AppendModule(qelRecordStream& s, const Module& m) {
    s.BeginRecord(m.moduleType, m.moduleId);
    const uint32_t moduleStart = s.GetLength();

    s.BeginRecord(m.headerType, m.headerId);
    uint32_t start = s.GetLength();
    // The header holds the flags and a second short, 7. The reader needs both fields, as the
    // framing test with an empty header shows.
    s.PutShort(m.flags).PutShort(uint16_t{7});
    // Extra fields follow the ones the reader knows, so the reader has to skip to the record's end
    // rather than stop after its last field.
    if (m.extraFields) s.PutInt(uint32_t{0xDEADBEEF});
    s.Align(4, true);
    s.EndRecord(start);

    s.BeginRecord(m.namesType, m.namesId);
    start = s.GetLength();
    PutBlock(s, m.names.data(), m.names.size());
    if (m.extraFields) s.PutInt(uint32_t{0x01020304});
    s.Align(4, true);
    s.EndRecord(start);

    s.BeginRecord(m.codeType, m.codeId);
    start = s.GetLength();
    PutBlock(s, m.code.data(), m.code.size());
    if (m.extraFields) s.PutDouble(2.5);
    s.Align(4, true);
    s.EndRecord(start);

    // A whole record of type 9 inside the module, which the reader has to pass over.
    if (m.extraFields) {
        s.BeginRecord(9, 9);
        const uint32_t extra = s.GetLength();
        s.PutInt(uint32_t{1});
        s.EndRecord(extra);
    }
    s.Align(4, true);
    s.EndRecord(moduleStart);
}

// Records what the trace hooks are given.
class RecordingReader : public mivBinaryReader {
public:
    // One traced item; only the field that matches its creation code is filled.
    struct Item {
        uint32_t code = 0;
        uint32_t number = 0;    // integer kinds
        double dec = 0.0;       // DEC
        std::u16string text;    // text kinds
        std::string bytes;      // MEM over bytes
    };

    // Keeps each trace line as UTF-8, so the tests compare it with byte strings such as
    // "CMD:a\xC2\x80z".
    void TraceText(const plat::String& text) override { texts.push_back(text.ToUtf8()); }
    // The value is read by creation code: a double for DEC, UTF-16 text for the text kinds, the
    // buffer's bytes for MEM_TAKEOVER, and an unsigned number for every other kind.
    void TraceItem(uint32_t code, mivValue value) override {
        Item item;
        item.code = code;
        switch (code) {
            case mivCreate::DEC: item.dec = *value.As<const double>(); break;
            case mivCreate::STR:
            case mivCreate::CMD:
            case mivCreate::OPR:
            case mivCreate::CMD_LABEL:
            case mivCreate::OPR_LABEL: item.text = value.As<const char16_t>(); break;
            case mivCreate::MEM_TAKEOVER: {
                auto* buffer = value.As<qelByteBuffer>();
                item.bytes.assign(reinterpret_cast<const char*>(buffer->GetBytes()),
                                  buffer->GetLength());
                break;
            }
            default: item.number = value.AsUInt(); break;
        }
        items.push_back(item);
    }

    std::vector<std::string> texts;
    std::vector<Item> items;
};

// An interpreter whose command codes answer chosen result codes.
class ScriptedInterpreter : public mivInterpreter {
public:
    // The command codes that the Exe bytes below call. Any other code, such as 99, succeeds.
    static constexpr uint32_t kExitApp = 1, kEnd = 2, kAbort = 3, kError = 4, kBreak = 5;
    mivResult ExecuteCustom(uint32_t code) override {
        // Every code is recorded before its result is chosen, including those whose result stops
        // the reading.
        executed.push_back(code);
        switch (code) {
            case kExitApp: return mivRC::EXIT_APP;
            case kEnd: return mivRC::END;
            case kAbort: return mivRC::ABORT;
            case kError: return mivRC::BAD_ARG;
            case kBreak: return mivRC::BREAK;
            default: return mivRC::SUCCESS;
        }
    }
    std::vector<uint32_t> executed;
};

// Items as bytes.
Bytes Int8(uint8_t v) { return {0x01, v}; }
// The command code, then the intrinsic CUSTOM (122) that runs it.
Bytes Exe(uint8_t code) { return {0x01, code, 0xA4}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each test gets a new interpreter and recording reader. Trace and Run each build a fresh stream,
// and StackInts reads what a run left.
class BinaryReaderTest : public ::testing::Test {
protected:
    // Decodes one module with tracing on and running off.
    mivResult Trace(const Module& m) {
        qelRecordStream stream;
        AppendModule(stream, m);
        // Tracing is on and running is off, so items reach the hooks but nothing is pushed.
        reader.traceFlag = 1;
        reader.runFlag = 0;
        reader.SetInterpreter(&interpreter);
        return reader.ReadAndRun(stream);
    }
    // Runs a stream of modules.
    mivResult Run(const std::vector<Module>& modules) {
        qelRecordStream stream;
        for (const Module& m : modules) AppendModule(stream, m);
        // The flags are left as they stand, so a test that traced earlier resets them itself
        // before running.
        reader.SetInterpreter(&interpreter);
        return reader.ReadAndRun(stream);
    }
    std::vector<int32_t> StackInts() {
        std::vector<int32_t> out;
        mivObjectStack& stack = interpreter.GetObjectStack();
        // At(0) is the top of the stack, so counting down from the bottom gives the values in push
        // order. For example, 1 2 SWAP yields {2, 1}.
        for (int32_t d = stack.GetCount() - 1; d >= 0; --d) out.push_back(stack.At(d)->GetInt());
        return out;
    }

    ScriptedInterpreter interpreter;
    RecordingReader reader;
};

TEST_F(BinaryReaderTest, StartsWithTraceOffRunOnAndNoInterpreter) {
    mivBinaryReader plain;
    EXPECT_EQ(plain.traceFlag, 0);
    EXPECT_EQ(plain.runFlag, 1);
    EXPECT_EQ(plain.GetInterpreter(), nullptr);
    // SetInterpreter returns the reader itself, so calls can be chained.
    EXPECT_EQ(&plain.SetInterpreter(&interpreter), &plain);
    EXPECT_EQ(plain.GetInterpreter(), &interpreter);
}

TEST_F(BinaryReaderTest, EveryItemKindDecodes) {
    // Each row gives the code bytes, the expected creation code and number, and the trace text.
    // Payloads are little-endian: 0x34 0x12 reads as 0x1234 = 4660, and four 0xFF bytes trace as
    // -1.
    struct Case {
        Bytes code;
        uint32_t creation;
        uint32_t number;
        const char* text;
    } cases[] = {
        {{0x80}, mivCreate::OPRI, 1, "OPR:add"},
        {{0x8D}, mivCreate::OPRI, 14, "OPR:combine"},
        {{0x8E}, mivCreate::CMDI, 100, "CMD:start_seq"},
        {{0xBD}, mivCreate::CMDI, 147, "CMD:get_cur_act"},
        {{0xC0}, mivCreate::OPRI_LABEL, 1, "LBO:add"},
        {{0xCE}, mivCreate::CMDI_LABEL, 100, "LBC:start_seq"},
        {{0x01, 0x05}, mivCreate::INT, 5, "INT:5"},
        {{0x21, 0x34, 0x12}, mivCreate::INT, 0x1234, "INT:4660"},
        {{0x41, 0x01, 0x02, 0x03}, mivCreate::INT, 0x030201, "INT:197121"},
        {{0x61, 0xFF, 0xFF, 0xFF, 0xFF}, mivCreate::INT, 0xFFFFFFFF, "INT:-1"},
        {{0x78}, mivCreate::MARK, 7, "MRK:7"},
        {{0x08}, mivCreate::MARK, 0, "MRK:0"},
        {{0x0B}, mivCreate::NUL, 0, "NUL:"},
        {{0x00}, mivCreate::NIL, 0, "NIL:"},
        {{0x0D}, mivCreate::NIL, 0, "NIL:"},
        {{0x0E}, mivCreate::NIL, 0, "NIL:"},
        {{0x0F}, mivCreate::NIL, 0, "NIL:"},
        {{0x09, 0x64}, mivCreate::MEM, 100, "MEM:100"},
        {{0x0C, 0x05}, mivCreate::EXE, 5, "EXE:5"},
        {{0x2C, 0x00, 0x01}, mivCreate::EXE, 256, "EXE:256"},
    };
    // A fresh reader per case keeps exactly one item and one trace text. The shared interpreter
    // never runs because runFlag is 0.
    for (const Case& c : cases) {
        RecordingReader fresh;
        Module m;
        m.code = c.code;
        qelRecordStream stream;
        AppendModule(stream, m);
        fresh.traceFlag = 1;
        fresh.runFlag = 0;
        fresh.SetInterpreter(&interpreter);
        ASSERT_EQ(fresh.ReadAndRun(stream), 0u) << c.text;
        ASSERT_EQ(fresh.items.size(), 1u) << c.text;
        EXPECT_EQ(fresh.items[0].code, c.creation) << c.text;
        EXPECT_EQ(fresh.items[0].number, c.number) << c.text;
        ASSERT_EQ(fresh.texts.size(), 1u);
        EXPECT_EQ(fresh.texts[0], c.text);
    }
}

TEST_F(BinaryReaderTest, DecimalsTakeTheirLowOrderBytes) {
    const double third = 1.0 / 3.0;
    Module m;
    m.code = {0x62};
    m.code.resize(9);
    // The first decimal carries all eight bytes of 1/3.
    std::memcpy(m.code.data() + 1, &third, 8);
    // The second decimal carries only two zero bytes, so its value is 0.0.
    m.code.insert(m.code.end(), {0x02, 0x00, 0x00});
    // n = 2: four low-order bytes, the upper ones zero.
    m.code.insert(m.code.end(), {0x22, 0x01, 0x00, 0x00, 0x00});
    ASSERT_EQ(Trace(m), 0u);
    ASSERT_EQ(reader.items.size(), 3u);
    EXPECT_EQ(reader.items[0].dec, third);
    EXPECT_EQ(reader.items[1].dec, 0.0);
    double tiny;
    const uint64_t bits = 1;
    std::memcpy(&tiny, &bits, 8);
    // Only the lowest byte is 1, so the bit pattern 1 is the smallest positive subnormal double.
    EXPECT_EQ(reader.items[2].dec, tiny);
}

TEST_F(BinaryReaderTest, StringsAreCodePage1252OrUtf16AndNamesAreBytes) {
    Module single;
    // The names split at newlines: 0 is "a\x80z", 1 is "second", 2 is empty and 3 is "last".
    single.names = std::string("a\x80z\nsecond\n\nlast");
    single.code = {0x03, 0x02, 0xE9, 0x78,  // STR "\u00E9x"
                   0x03, 0x01, 0x80,        // STR euro sign
                   0x03, 0x00,              // STR ""
                   0x06, 0x00,              // CMD name 0
                   0x04, 0x01,              // CMD label name 1
                   0x05, 0x02,              // OPR label name 2 (empty)
                   0x07, 0x03};             // OPR name 3
    ASSERT_EQ(Trace(single), 0u);
    ASSERT_EQ(reader.items.size(), 7u);
    EXPECT_EQ(reader.items[0].code, mivCreate::STR);
    EXPECT_EQ(reader.items[0].text, u"\u00E9x");
    // STR items use code page 1252, in which 0x80 is the euro sign.
    EXPECT_EQ(reader.items[1].text, u"\u20AC");
    EXPECT_EQ(reader.items[2].text, u"");
    EXPECT_EQ(reader.items[3].code, mivCreate::CMD);
    // Names are widened byte by byte instead, so the same 0x80 becomes U+0080, which traces in
    // UTF-8 as C2 80.
    EXPECT_EQ(reader.items[3].text, u"a\u0080z");
    EXPECT_EQ(reader.items[4].code, mivCreate::CMD_LABEL);
    EXPECT_EQ(reader.items[4].text, u"second");
    EXPECT_EQ(reader.items[5].code, mivCreate::OPR_LABEL);
    EXPECT_EQ(reader.items[5].text, u"");
    EXPECT_EQ(reader.items[6].code, mivCreate::OPR);
    EXPECT_EQ(reader.items[6].text, u"last");
    EXPECT_EQ(reader.texts[3], "CMD:a\xC2\x80z");

    RecordingReader wide;
    Module utf16;
    utf16.flags = mivBinaryReader::kUtf16Strings;
    // With kUtf16Strings the count 2 is in 16-bit units. 'A' and U+4E2D take four bytes, and the
    // INT 7 after them is still read in step.
    utf16.code = {0x03, 0x02, 'A', 0x00, 0x2D, 0x4E, 0x01, 0x07};
    qelRecordStream stream;
    AppendModule(stream, utf16);
    wide.traceFlag = 1;
    wide.runFlag = 0;
    ASSERT_EQ(wide.ReadAndRun(stream), 0u);
    ASSERT_EQ(wide.items.size(), 2u);
    EXPECT_EQ(wide.items[0].text, u"A\u4E2D");
    EXPECT_EQ(wide.items[1].number, 7u);
}

TEST_F(BinaryReaderTest, NamesStopAtTheFirstZeroByte) {
    Module m;
    // The length 18 keeps the zero byte and everything after it in the names record.
    m.names = std::string("one\ntwo\0three\nfour", 18);
    m.code = {0x06, 0x01, 0x06, 0x02};
    // Only "one" and "two" are names. The first CMD (index 1) is traced, and the second (index 2)
    // is damaged.
    EXPECT_EQ(Trace(m), mivBinaryReader::kDamaged);  // only two names
    ASSERT_EQ(reader.items.size(), 1u);
    EXPECT_EQ(reader.items[0].text, u"two");
}

TEST_F(BinaryReaderTest, MemoryOverBytesIsHandedOverOrReleased) {
    Module m;
    m.code = {0x0A, 0x03, 0xAA, 0xBB, 0xCC, 0x0A, 0x00};
    // Traced only: the buffers are released (the sanitizer build checks).
    ASSERT_EQ(Trace(m), 0u);
    ASSERT_EQ(reader.items.size(), 2u);
    EXPECT_EQ(reader.items[0].code, mivCreate::MEM_TAKEOVER);
    EXPECT_EQ(reader.items[0].bytes, "\xAA\xBB\xCC");
    EXPECT_EQ(reader.items[1].bytes, "");
    EXPECT_EQ(reader.texts[0], "MEM:0hAABBCC");

    // Run: the MEM object takes the buffer over.
    reader.traceFlag = 0;
    reader.runFlag = 1;
    ASSERT_EQ(Run({m}), 0u);
    mivObjectStack& stack = interpreter.GetObjectStack();
    // Both MEM items land on the stack. At(1) is the first, three-byte one, and its object now
    // holds that buffer.
    ASSERT_EQ(stack.GetCount(), 2);
    ASSERT_EQ(stack.At(1)->GetType(), mivType::MEM);
    qelTextBuffer* buffer = stack.At(1)->GetTextBuffer();
    ASSERT_EQ(buffer->GetLength(), 3u);
    EXPECT_EQ(buffer->GetBytes()[0], 0xAA);
    EXPECT_EQ(buffer->GetBytes()[2], 0xCC);
}

TEST_F(BinaryReaderTest, RunPutsTheObjectsOnTheStack) {
    Module m;
    // Four items: INT 5, a four-byte INT whose bytes make -2, STR "hi", and a MARK holding 5.
    m.code = Cat({Int8(5), {0x61, 0xFE, 0xFF, 0xFF, 0xFF}, {0x03, 0x02, 'h', 'i'}, {0x58}});
    ASSERT_EQ(Run({m}), 0u);
    mivObjectStack& stack = interpreter.GetObjectStack();
    ASSERT_EQ(stack.GetCount(), 4);
    EXPECT_EQ(stack.At(3)->GetInt(), 5);
    EXPECT_EQ(stack.At(2)->GetInt(), -2);
    ASSERT_EQ(stack.At(1)->GetType(), mivType::STR);
    EXPECT_EQ(stack.At(1)->GetString(), u"hi");
    EXPECT_EQ(stack.At(0)->GetType(), mivType::MARK);
    EXPECT_EQ(stack.At(0)->GetInt(), 5);
    EXPECT_TRUE(reader.texts.empty());  // tracing is off
}

TEST_F(BinaryReaderTest, IntrinsicsRunFromTheirTableCodes) {
    Module m;
    // 1 2 SWAP (intrinsic 111: index 25 -> 0x99) then POP (110: 0x98).
    m.code = Cat({Int8(1), Int8(2), {0x99}, Int8(3), {0x98}});
    ASSERT_EQ(Run({m}), 0u);
    // SWAP turns 1 2 into 2 1, then 3 is pushed and popped again.
    EXPECT_EQ(StackInts(), (std::vector<int32_t>{2, 1}));
}

TEST_F(BinaryReaderTest, EndStopsTheCodeRecordButNotTheNextModule) {
    Module first, second;
    // END drops the INT 2 behind it, but the second module still runs and pushes 3.
    first.code = Cat({Int8(1), {0xB2} /* END */, Int8(2)});
    second.code = Cat({Int8(3)});
    ASSERT_EQ(Run({first, second}), 0u);
    EXPECT_EQ(StackInts(), (std::vector<int32_t>{1, 3}));

    // Truncating by the whole count empties the stack before the second round.
    interpreter.GetObjectStack().Truncate(interpreter.GetObjectStack().GetCount());
    // A custom command that returns END has the same effect as the END intrinsic.
    first.code = Cat({Int8(1), Exe(ScriptedInterpreter::kEnd), Int8(2)});
    ASSERT_EQ(Run({first, second}), 0u);
    EXPECT_EQ(StackInts(), (std::vector<int32_t>{1, 3}));
}

TEST_F(BinaryReaderTest, OtherControlCodesAreDroppedAndReadingGoesOn) {
    Module m;
    // The ABORT, BREAK and GO_END results are dropped, so the INT 2 after them is still pushed.
    m.code = Cat({Int8(1), Exe(ScriptedInterpreter::kAbort), Exe(ScriptedInterpreter::kBreak),
                  {0xB0} /* BREAK intrinsic */, {0xB1} /* GO_END */, Int8(2)});
    ASSERT_EQ(Run({m}), 0u);
    EXPECT_EQ(StackInts(), (std::vector<int32_t>{1, 2}));
}

TEST_F(BinaryReaderTest, AbortFromTheDebuggerDoesNotStopReading) {
    struct Aborting : mivDebugHooks {
        void OnAction(const mivObject&, int32_t) override {}
    } hooks;
    // The debugger asks to abort: every item of both modules is still read, yet none of them
    // reaches the stack.
    hooks.SetAbort(true);
    mivScopedDebugSlot slot(&hooks);
    Module first, second;
    first.code = Cat({Int8(1), Int8(2)});
    second.code = Cat({Int8(3)});
    reader.traceFlag = 1;
    ASSERT_EQ(Run({first, second}), 0u);
    EXPECT_EQ(reader.items.size(), 3u);  // every item was read
    EXPECT_EQ(interpreter.GetObjectStack().GetCount(), 0);
}

TEST_F(BinaryReaderTest, ErrorsAndExitEndTheReading) {
    const struct {
        uint8_t code;
        mivResult expected;
    } cases[] = {
        {ScriptedInterpreter::kError, mivRC::BAD_ARG},
        {ScriptedInterpreter::kExitApp, mivRC::EXIT_APP},
        {99, mivRC::SUCCESS},
    };
    for (const auto& c : cases) {
        // A fresh interpreter and reader per case keep the stack counts of the cases apart.
        ScriptedInterpreter fresh;
        mivBinaryReader runner;
        runner.SetInterpreter(&fresh);
        Module first, second;
        first.code = Cat({Int8(1), Exe(c.code), Int8(2)});
        second.code = Cat({Int8(3)});
        qelRecordStream stream;
        AppendModule(stream, first);
        AppendModule(stream, second);
        EXPECT_EQ(runner.ReadAndRun(stream), c.expected) << int{c.code};
        // A BAD_ARG or EXIT_APP result stops both the rest of the code and the second module,
        // leaving only 1. Code 99 succeeds and leaves 1, 2 and 3.
        const int32_t expectedCount = c.expected == 0 ? 3 : 1;
        EXPECT_EQ(fresh.GetObjectStack().GetCount(), expectedCount) << int{c.code};
    }
}

TEST_F(BinaryReaderTest, WithoutInterpreterNothingRunsAndTracingStillWorks) {
    Module m;
    m.code = Cat({Int8(9), {0x0A, 0x01, 0x55}});
    qelRecordStream stream;
    AppendModule(stream, m);
    // No interpreter is set, so nothing runs even though runFlag keeps its default of 1, yet both
    // items are traced.
    RecordingReader lone;
    lone.traceFlag = 1;
    ASSERT_EQ(lone.ReadAndRun(stream), 0u);
    EXPECT_EQ(lone.texts, (std::vector<std::string>{"INT:9", "MEM:0h55"}));
}

TEST_F(BinaryReaderTest, RecordTypesAndIdsAreChecked) {
    // Each spoilt field gives its own result code. The codes rise by one in the order the fields
    // are written, from 0x30080 for the module type to 0x30087 for the code id.
    struct Case {
        void (*spoil)(Module&);
        mivResult expected;
    } cases[] = {
        {[](Module& m) { m.moduleType = 2; }, 0x30080},
        {[](Module& m) { m.moduleId = 3; }, 0x30081},
        {[](Module& m) { m.headerType = 0; }, 0x30082},
        {[](Module& m) { m.headerId = 2; }, 0x30083},
        {[](Module& m) { m.namesType = 5; }, 0x30084},
        {[](Module& m) { m.namesId = 0; }, 0x30085},
        {[](Module& m) { m.codeType = 7; }, 0x30086},
        {[](Module& m) { m.codeId = 0xFFFF; }, 0x30087},
    };
    for (const Case& c : cases) {
        ScriptedInterpreter fresh;
        mivBinaryReader runner;
        runner.SetInterpreter(&fresh);
        Module m;
        m.code = Int8(1);
        c.spoil(m);
        qelRecordStream stream;
        AppendModule(stream, m);
        EXPECT_EQ(runner.ReadAndRun(stream), c.expected);
        EXPECT_EQ(fresh.GetObjectStack().GetCount(), 0);  // nothing ran
    }
    // A damaged second module leaves the first one run.
    Module good, bad;
    good.code = Int8(1);
    bad.code = Int8(2);
    bad.codeType = 2;
    // Modules are read and run one at a time, so the good first module has already run before the
    // second's code type is refused.
    EXPECT_EQ(Run({good, bad}), 0x30086u);
    EXPECT_EQ(StackInts(), (std::vector<int32_t>{1}));
}

TEST_F(BinaryReaderTest, FieldsAndRecordsAddedByAWriterArePassedOver) {
    Module first, second;
    first.extraFields = true;
    first.names = "x";
    first.code = Cat({Int8(1), {0x06, 0x00}});
    second.extraFields = true;
    second.code = Int8(2);
    reader.traceFlag = 1;
    reader.runFlag = 0;
    ASSERT_EQ(Run({first, second}), 0u);
    // The extra fields and the extra record leave the trace unchanged, and the second module is
    // still found after the first module's unknown record.
    EXPECT_EQ(reader.texts, (std::vector<std::string>{"INT:1", "CMD:x", "INT:2"}));
}

TEST_F(BinaryReaderTest, DamagedItemsAreRefusedWithoutReadingPastTheCode) {
    struct Case {
        Bytes code;
        mivResult expected;
        // The number of items traced before the damaged one; no item is traced for the damaged one
        // itself.
        size_t itemsBefore;
    } cases[] = {
        {{0x21, 0x34}, mivBinaryReader::kDamaged, 0},              // INT cut off
        {{0x01}, mivBinaryReader::kDamaged, 0},                    // no payload at all
        {{0x01, 0x01, 0x62, 1, 2, 3, 4, 5, 6, 7}, mivBinaryReader::kDamaged, 1},  // DEC
        {{0x03, 0x05, 'a', 'b'}, mivBinaryReader::kDamaged, 0},    // STR beyond the code
        {{0x63, 0xFF, 0xFF, 0xFF, 0xFF}, mivBinaryReader::kDamaged, 0},  // huge STR
        {{0x0A, 0x04, 1, 2, 3}, mivBinaryReader::kDamaged, 0},     // MEM bytes beyond
        {{0x6A, 0xFF, 0xFF, 0xFF, 0xFF}, mivBinaryReader::kDamaged, 0},
        {{0x06, 0x01}, mivBinaryReader::kDamaged, 0},              // name index beyond
        {{0x66, 0xFF, 0xFF, 0xFF, 0xFF}, mivBinaryReader::kDamaged, 0},
        {{0x01, 0x02, 0xBE}, mivBinaryReader::kDamaged, 1},        // table index 62
        {{0xFF}, mivBinaryReader::kDamaged, 0},                    // label index 63
        {{0xBF}, mivBinaryReader::kDamaged, 0},                    // table index 63
        {{0xFE}, mivBinaryReader::kDamaged, 0},                    // label index 62
        {{0x69, 0x00, 0x00, 0x00, 0x80}, mivRC::BAD_MEM_VAL, 0},   // MEM capacity < 0
    };
    // Counts of 0xFFFFFFFF are refused just like counts one past the end. A negative MEM capacity
    // is the one row that gives BAD_MEM_VAL instead of kDamaged.
    for (const Case& c : cases) {
        RecordingReader fresh;
        Module m;
        m.names = "only";
        m.code = c.code;
        qelRecordStream stream;
        AppendModule(stream, m);
        fresh.traceFlag = 1;
        fresh.runFlag = 0;
        EXPECT_EQ(fresh.ReadAndRun(stream), c.expected) << c.code.size();
        EXPECT_EQ(fresh.items.size(), c.itemsBefore) << c.code.size();
    }
}

TEST_F(BinaryReaderTest, DamagedFramingIsRefused) {
    // A block count beyond its record.
    {
        qelRecordStream s;
        s.BeginRecord(1, 1);
        const uint32_t moduleStart = s.GetLength();
        s.BeginRecord(1, 1);
        uint32_t start = s.GetLength();
        s.PutShort(uint16_t{0}).PutShort(uint16_t{0});
        s.EndRecord(start);
        s.BeginRecord(1, 1);
        start = s.GetLength();
        s.PutInt(uint32_t{100});  // claims 100 bytes, holds none
        s.EndRecord(start);
        s.EndRecord(moduleStart);
        mivBinaryReader r;
        // The count of 100 is refused instead of being read past the end of the record.
        EXPECT_EQ(r.ReadAndRun(s), mivBinaryReader::kDamaged);
    }
    // A code header too short for its two fields.
    {
        qelRecordStream s;
        s.BeginRecord(1, 1);
        const uint32_t moduleStart = s.GetLength();
        s.BeginRecord(1, 1);
        // The header record ends right after it begins, so it holds neither of its two shorts.
        s.EndRecord(s.GetLength());
        s.EndRecord(moduleStart);
        mivBinaryReader r;
        EXPECT_EQ(r.ReadAndRun(s), mivBinaryReader::kDamaged);
    }
    // An inner record that reaches beyond the module record.
    {
        Module m;
        m.code = Int8(1);
        qelRecordStream s;
        AppendModule(s, m);
        uint8_t* bytes = s.GetBytes();
        uint32_t moduleSize;
        // The module's size is read from byte offset 4, lowered and written back.
        std::memcpy(&moduleSize, bytes + 4, 4);
        moduleSize -= 4;  // the code record now ends behind the module
        std::memcpy(bytes + 4, &moduleSize, 4);
        mivBinaryReader r;
        EXPECT_EQ(r.ReadAndRun(s), mivBinaryReader::kDamaged);
    }
    // A module without its code record.
    {
        qelRecordStream s;
        s.BeginRecord(1, 1);
        const uint32_t moduleStart = s.GetLength();
        s.BeginRecord(1, 1);
        const uint32_t start = s.GetLength();
        s.PutShort(uint16_t{0}).PutShort(uint16_t{0});
        s.EndRecord(start);
        s.EndRecord(moduleStart);
        mivBinaryReader r;
        // Only the header is written, so the names record is the first one missing and the result
        // reports that.
        EXPECT_EQ(r.ReadAndRun(s), mivBinaryReader::kNoNameTable);
    }
    // Nothing at all, and bytes behind the last module that are no record.
    {
        qelRecordStream empty;
        mivBinaryReader r;
        EXPECT_EQ(r.ReadAndRun(empty), mivBinaryReader::kNoModuleRecord);
        Module m;
        m.code = Int8(1);
        qelRecordStream s;
        AppendModule(s, m);
        // Three zero bytes after a valid module are refused rather than ignored; the same reader
        // is used again after its earlier failure.
        s.PutByte(uint8_t{0}).PutByte(uint8_t{0}).PutByte(uint8_t{0});
        EXPECT_EQ(r.ReadAndRun(s), mivBinaryReader::kDamaged);
    }
}

TEST_F(BinaryReaderTest, EveryTruncationIsRefusedOrEndsAtAModule) {
    Module first, second;
    first.names = "alpha\nbeta";
    first.code = Cat({Int8(1), {0x06, 0x01}, {0x03, 0x02, 'o', 'k'}, {0x0A, 0x02, 1, 2}});
    second.flags = mivBinaryReader::kUtf16Strings;
    second.code = Cat({{0x03, 0x01, 'w', 0}, {0x62, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}});
    qelRecordStream whole;
    AppendModule(whole, first);
    const uint32_t firstEnd = whole.GetLength();
    AppendModule(whole, second);
    const uint32_t total = whole.GetLength();
    // Every length from 0 up to one below the total is tried; a cut at 0 is an empty stream.
    for (uint32_t cut = 0; cut < total; ++cut) {
        // A copy of exactly cut bytes, so that nothing lies behind them.
        qelRecordStream part;
        part.Assign(whole.GetBytes(), cut, true);
        // The capacity equals the cut, so no bytes beyond it exist to be read.
        part.SetCapacity(cut);
        RecordingReader r;
        r.traceFlag = 1;
        r.runFlag = 0;
        const mivResult result = r.ReadAndRun(part);
        // A cut right after the first module is a whole stream. It succeeds with that module's
        // four items: INT, CMD "beta", STR "ok" and MEM.
        if (cut == firstEnd) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(r.items.size(), 4u);
        } else {
            EXPECT_TRUE(result == mivBinaryReader::kDamaged ||
                        result == mivBinaryReader::kNoModuleRecord)
                << cut << ": " << std::hex << result;
        }
    }
    RecordingReader r;
    r.traceFlag = 1;
    r.runFlag = 0;
    EXPECT_EQ(r.ReadAndRun(whole), 0u);
    EXPECT_EQ(r.items.size(), 6u);
    // The reader consumes the stream to its last byte: six items in all, with the second module's
    // STR and DEC after the first four.
    EXPECT_EQ(whole.GetReadOffset(), total);
}

TEST_F(BinaryReaderTest, DecodeItemsWorksOnACodeRecordAlone) {
    qelStringList names;
    names.SetDelimiters(u"\n");
    names.SetText(u"go");
    const uint8_t code[] = {0x01, 0x07, 0x06, 0x00};
    reader.traceFlag = 1;
    reader.runFlag = 0;
    // DecodeItems takes the code bytes and a names list directly, without record framing. The list
    // splits at newlines, so "go" is name 0.
    EXPECT_EQ(reader.DecodeItems(code, sizeof code, names, 0, 0), 0u);
    EXPECT_EQ(reader.texts, (std::vector<std::string>{"INT:7", "CMD:go"}));
    // A null pointer with zero length is an empty code and succeeds.
    EXPECT_EQ(reader.DecodeItems(nullptr, 0, names, 0, 0), 0u);
}

TEST_F(BinaryReaderTest, PackedCompiledCodeIsRecognisedAndRuns) {
    Module m;
    m.code = Cat({Int8(4), Int8(2)});
    mivSourceFile file;
    AppendModule(file, m);
    // The packed stream must still be recognised as compiled code.
    ASSERT_GE(qelPackedText::Pack(file), 0);
    ASSERT_EQ(file.DetectKind(), mivSourceFile::kCompiledCode);
    // The read offset is set back to 0 so the reader starts at the first record.
    file.SetReadOffset(0);
    reader.SetInterpreter(&interpreter);
    ASSERT_EQ(reader.ReadAndRun(file), 0u);
    EXPECT_EQ(StackInts(), (std::vector<int32_t>{4, 2}));
}

TEST_F(BinaryReaderTest, WidenAndKeepTextTerminateTheirCopies) {
    std::u16string work;
    const uint8_t single[] = {'a', 0x80, 0x9D};
    // WidenText maps through code page 1252: 0x80 becomes the euro sign, while 0x9D, which that
    // code page leaves undefined, stays U+009D.
    EXPECT_EQ(std::u16string(mivBinaryReader::WidenText(single, 3, work)), u"a\u20AC\u009D");
    const uint8_t wide[] = {0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
    // KeepText counts 16-bit units: 3 units are 'A' plus the surrogate pair of U+1F600. Building a
    // u16string from the returned pointer relies on the copy being terminated.
    EXPECT_EQ(std::u16string(mivBinaryReader::KeepText(wide, 3, work)), u"A\U0001F600");
    // Zero units give an empty text that is still terminated.
    EXPECT_EQ(std::u16string(mivBinaryReader::KeepText(wide, 0, work)), u"");
}

}  // namespace
