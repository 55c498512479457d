// The binary code writer: the bytes of the format's worked examples, every
// item kind, refused names, and round trips through the binary code reader
// (token by token, and whole scripts run from text and from compiled code).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/BinaryWriter.h"
#include "compiler/CompilerTranslator.h"
#include "commands/AppInterpreter.h"
#include "engine/BinaryReader.h"
#include "engine/DebugSlot.h"
#include "engine/ObjectStack.h"
#include "engine/ObjectText.h"
#include "engine/Translator.h"
#include "foundation/ByteBuffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Token {
    uint32_t code;
    mivValue value;
};

// Copies the writer's current output out of its record stream, so the bytes stay valid after the
// writer is gone.
Bytes Output(const aBinaryWriter& w) {
    const qelRecordStream* s = w.GetOutput();
    return Bytes(s->GetBytes(), s->GetBytes() + s->GetLength());
}

// A fresh writer per call, so no name index or earlier module can leak into the result.
Bytes Module(const std::vector<Token>& tokens) {
    aBinaryWriter w;
    w.BeginModule();
    for (const auto& t : tokens) w.PutToken(t.code, t.value);
    w.EndModule();
    return Output(w);
}

// The item bytes of a module without names (code record at offset 32).
Bytes Items(const std::vector<Token>& tokens) {
    // The item count sits 8 bytes into the code record (32 + 8 = 40) and the items start after its
    // 12-byte head (32 + 12 = 44); a token that adds a name would shift both offsets, so this only
    // fits name-free tokens.
    Bytes m = Module(tokens);
    uint32_t count = 0;
    std::memcpy(&count, m.data() + 40, 4);
    return Bytes(m.begin() + 44, m.begin() + 44 + count);
}

// For tokens whose value is an address (names, strings, doubles, byte buffers) rather than a
// number.
mivValue Ptr(const void* p) { return mivValue(p); }

// The three items match the single-item cases below: INT 7 as 0x01 0x07, the CMD name as 0x06 with
// name index 0, and OPRI 1 as 0x80; the total length 0x38 in the module header is the vector's 56
// bytes.
TEST(BinaryWriterTest, WorkedExampleOfFiftySixBytes) {
    const Bytes expected = {0x01, 0x00, 0x01, 0x00, 0x38, 0x00, 0x00, 0x00,  // module
                            0x01, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x00, 0x00,  // code header
                            0x01, 0x00, 0x00, 0x00,                          //
                            0x01, 0x00, 0x01, 0x00, 0x0E, 0x00, 0x00, 0x00,  // name table
                            0x02, 0x00, 0x00, 0x00, 0x58, 0x0A, 0x00, 0x00,  //
                            0x01, 0x00, 0x01, 0x00, 0x11, 0x00, 0x00, 0x00,  // code
                            0x05, 0x00, 0x00, 0x00, 0x01, 0x07, 0x06, 0x00, 0x80,
                            0x00, 0x00, 0x00};
    EXPECT_EQ(Module({{mivCreate::INT, mivValue(7)},
                      {mivCreate::CMD, Ptr(u"X")},
                      {mivCreate::OPRI, mivValue(1u)}}),
              expected);
}

// With no names and no items, four parts remain: the 8-byte module head, then three 12-byte
// records (code header, empty name table, empty code record), so 8 + 12 * 3 = 44 = 0x2C.
TEST(BinaryWriterTest, EmptyModuleIsFortyFourBytes) {
    const Bytes expected = {0x01, 0x00, 0x01, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                            0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                            0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                            0x00, 0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Module({}), expected);
}

// The code byte holds the kind in bits 0-3 and the value byte count minus 1 in bits 5-6: INT 300
// is 0x21 (kind 1, two bytes) followed by 300 little-endian (0x2C 0x01), and INT -1 needs all four
// bytes (0x61). A zero value still takes one value byte.
TEST(BinaryWriterTest, ItemBytesOfEveryKind) {
    const double zero = 0.0;
    const double one = 1.0;
    qelByteBuffer mem;
    mem.AppendBytes("abc", 3);
    struct Case {
        const char* what;
        Token token;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"INT 7", {mivCreate::INT, mivValue(7)}, {0x01, 0x07}},
        {"INT 300", {mivCreate::INT, mivValue(300)}, {0x21, 0x2C, 0x01}},
        {"INT 0", {mivCreate::INT, mivValue(0)}, {0x01, 0x00}},
        {"INT 0x10000", {mivCreate::INT, mivValue(0x10000)}, {0x41, 0x00, 0x00, 0x01}},
        {"INT -1", {mivCreate::INT, mivValue(-1)}, {0x61, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"DEC 0.0", {mivCreate::DEC, Ptr(&zero)}, {0x02, 0x00, 0x00}},
        {"DEC 1.0",
         {mivCreate::DEC, Ptr(&one)},
         {0x62, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {"STR Hi", {mivCreate::STR, Ptr(u"Hi")}, {0x03, 0x02, 0x48, 0x00, 0x69, 0x00}},
        {"STR empty", {mivCreate::STR, Ptr(u"")}, {0x03, 0x00}},
        {"ADD performed", {mivCreate::OPRI, mivValue(1u)}, {0x80}},
        {"ADD as value", {mivCreate::OPRI_LABEL, mivValue(1u)}, {0xC0}},
        {"COMBINE performed", {mivCreate::OPRI, mivValue(14u)}, {0x8D}},
        {"START_SEQ performed", {mivCreate::CMDI, mivValue(100u)}, {0x8E}},
        {"START_SEQ as value", {mivCreate::CMDI_LABEL, mivValue(100u)}, {0xCE}},
        {"GET_CUR_ACT performed", {mivCreate::CMDI, mivValue(147u)}, {0xBD}},
        {"MRK 2", {mivCreate::MARK, mivValue(2u)}, {0x28}},
        {"MRK 0", {mivCreate::MARK, mivValue(0u)}, {0x08}},
        {"NUL", {mivCreate::NUL, mivValue(0u)}, {0x0B}},
        {"MEM 50000", {mivCreate::MEM, mivValue(50000u)}, {0x29, 0x50, 0xC3}},
        {"MEM literal", {mivCreate::MEM_TAKEOVER, Ptr(&mem)}, {0x0A, 0x03, 'a', 'b', 'c'}},
        {"EXE 256", {mivCreate::EXE, mivValue(256u)}, {0x2C, 0x00, 0x01}},
        {"unknown code", {77, mivValue(5)}, {}},
        {"SEQ code", {mivCreate::SEQ, mivValue(0)}, {}},
    };
    // Each case is a module of its own; the unknown code 77 and the SEQ code give an empty item
    // list, meaning the writer drops them and leaves the item count at 0.
    for (const auto& c : cases) EXPECT_EQ(Items({c.token}), c.bytes) << c.what;
}

// CMD and OPR share one name index, and names compare case-sensitively: "abc" gets 0, "x" 1, and
// "Abc" a new index 2; the label forms reuse the indexes already given.
TEST(BinaryWriterTest, NamesAreStoredOnceInOrderOfFirstUse) {
    Bytes m = Module({{mivCreate::CMD, Ptr(u"abc")},
                      {mivCreate::OPR, Ptr(u"x")},
                      {mivCreate::CMD, Ptr(u"abc")},
                      {mivCreate::CMD_LABEL, Ptr(u"x")},
                      {mivCreate::OPR_LABEL, Ptr(u"Abc")}});
    // Names text "abc\nx\nAbc\n" (10 bytes), then 2 padding bytes.
    uint32_t n = 0;
    // The name table record starts at 20, so its byte count is at 20 + 8 = 28 and the names start
    // at 32.
    std::memcpy(&n, m.data() + 28, 4);
    ASSERT_EQ(n, 10u);
    EXPECT_EQ(std::string(m.begin() + 32, m.begin() + 42), "abc\nx\nAbc\n");
    EXPECT_EQ(m[42], 0);
    EXPECT_EQ(m[43], 0);
    // 32 + 10 name bytes + 2 padding bytes = 44, which is why the code record starts there and its
    // items start at 44 + 12 = 56.
    EXPECT_EQ(m[44], 1);  // code record type at offset 44
    const Bytes items(m.begin() + 56, m.begin() + 56 + 10);
    EXPECT_EQ(items, (Bytes{0x06, 0x00, 0x07, 0x01, 0x06, 0x00, 0x04, 0x01, 0x05, 0x02}));
    // Every record is padded, so the module as a whole ends on a 4-byte boundary.
    EXPECT_EQ(m.size() % 4, 0u);
}

TEST(BinaryWriterTest, ThreeByteNameTableGetsOnePaddingByte) {
    Bytes m = Module({{mivCreate::CMD, Ptr(u"ab")}});
    // "ab\n" is 3 bytes, so the name table spans offsets 20 to 34 and one zero byte fills it up to
    // 36.
    EXPECT_EQ(m[24], 0x0F);  // name table record size 8 + 4 + 3
    EXPECT_EQ(m[35], 0);     // padding
    EXPECT_EQ(m[36], 1);     // code record begins at the next multiple of 4
}

TEST(BinaryWriterTest, NamesThatCannotBeStoredAreRefused) {
    // Refused names include one with a unit above Latin-1 (U+0100 and U+20AC), one with a line
    // feed that would break the line-per-name table, and the empty name.
    for (const char16_t* bad : {u"\u0100abc", u"a\nb", u"", u"x\u20ACy"}) {
        aBinaryWriter w;
        w.BeginModule();
        w.PutToken(mivCreate::CMD, Ptr(u"ok"));
        w.PutToken(mivCreate::CMD, Ptr(bad));
        w.PutToken(mivCreate::CMD, Ptr(u"later"));
        w.EndModule();
        EXPECT_TRUE(w.HasRefusedName());
        // The name reported is the bad one, not the valid "later" that follows it in the same
        // module.
        EXPECT_EQ(w.RefusedName(), plat::String(bad));
        // A new module starts clean.
        w.BeginModule();
        // U+00E9 fits in one byte, so it is stored and nothing is reported.
        w.PutToken(mivCreate::CMD, Ptr(u"\u00E9t\u00E9"));  // Latin-1 letters are fine
        w.EndModule();
        EXPECT_FALSE(w.HasRefusedName());
    }
}

// The first module has a name and a multi-byte INT; the second must be exactly the empty module,
// with neither name nor item carried over.
TEST(BinaryWriterTest, EachModuleReplacesThePreviousOne) {
    aBinaryWriter w;
    w.BeginModule();
    w.PutToken(mivCreate::CMD, Ptr(u"first"));
    w.PutToken(mivCreate::INT, mivValue(123456));
    w.EndModule();
    w.BeginModule();
    w.EndModule();
    EXPECT_EQ(Output(w).size(), 44u);
    EXPECT_EQ(Output(w), Module({}));
}

// Records every item the reader decodes, as text.
class Recorder : public mivBinaryReader {
public:
    void TraceText(const plat::String& text) override { texts.push_back(text.ToUtf8()); }
    // Integer-valued codes go through AsUInt, so a negative INT appears as its unsigned value; DEC
    // is read through its double pointer, MEM_TAKEOVER as raw bytes, NUL as empty, and every other
    // code as UTF-16 name or string text.
    void TraceItem(uint32_t code, mivValue value) override {
        codes.push_back(code);
        if (code == mivCreate::INT || code == mivCreate::MARK || code == mivCreate::EXE ||
            code == mivCreate::MEM || code == mivCreate::CMDI || code == mivCreate::OPRI ||
            code == mivCreate::CMDI_LABEL || code == mivCreate::OPRI_LABEL)
            values.push_back(std::to_string(value.AsUInt()));
        else if (code == mivCreate::DEC)
            values.push_back(std::to_string(*value.As<const double>()));
        else if (code == mivCreate::MEM_TAKEOVER) {
            const auto* b = value.As<const qelByteBuffer>();
            values.push_back(std::string(reinterpret_cast<const char*>(b->GetBytes()),
                                         b->GetLength()));
        } else if (code == mivCreate::NUL)
            values.push_back("");
        else
            values.push_back(plat::String(value.As<const char16_t>()).ToUtf8());
    }
    std::vector<std::string> texts;
    std::vector<uint32_t> codes;
    std::vector<std::string> values;
};

// The reader has no interpreter here; the values cover the widest cases: a negative INT, a decimal
// near the double range, a string with a character outside the 16-bit range, a Latin-1 name, MEM
// 0x7FFFFFFF and EXE at the three-byte maximum 0xFFFFFF.
TEST(BinaryWriterTest, ReaderGivesBackEveryTokenInOrder) {
    const double pi = 3.25;
    const double negative = -1e300;
    qelByteBuffer mem;
    mem.AppendBytes("\x00\x01\xFF", 3);
    const std::vector<Token> tokens = {
        {mivCreate::INT, mivValue(-123456789)}, {mivCreate::DEC, Ptr(&pi)},
        {mivCreate::DEC, Ptr(&negative)},       {mivCreate::STR, Ptr(u"caf\u00E9 \u03A9 \U0001F600")},
        {mivCreate::CMD, Ptr(u"name")},          {mivCreate::OPR, Ptr(u"op")},
        {mivCreate::CMD_LABEL, Ptr(u"name")},    {mivCreate::OPR_LABEL, Ptr(u"\u00FFx")},
        {mivCreate::CMDI, mivValue(120u)},       {mivCreate::CMDI_LABEL, mivValue(147u)},
        {mivCreate::OPRI, mivValue(14u)},        {mivCreate::OPRI_LABEL, mivValue(6u)},
        {mivCreate::MARK, mivValue(7u)},         {mivCreate::MEM, mivValue(0x7FFFFFFFu)},
        {mivCreate::MEM_TAKEOVER, Ptr(&mem)},    {mivCreate::NUL, mivValue(0u)},
        {mivCreate::EXE, mivValue(0xFFFFFFu)},
    };
    const std::vector<std::string> expectedValues = {
        std::to_string(static_cast<uint32_t>(-123456789)),
        std::to_string(pi),
        std::to_string(negative),
        "caf\u00E9 \u03A9 \U0001F600",
        "name",
        "op",
        "name",
        "\u00FFx",
        "120",
        "147",
        "14",
        "6",
        "7",
        "2147483647",
        std::string("\x00\x01\xFF", 3),
        "",
        "16777215"};
    Bytes m = Module(tokens);
    qelRecordStream stream;
    stream.AppendBytes(m.data(), static_cast<uint32_t>(m.size()));
    Recorder reader;
    // Set so that the reader reports decoded items to TraceItem; without it the recorded codes
    // would not match the tokens.
    reader.traceFlag = 1;
    ASSERT_EQ(reader.ReadAndRun(stream), 0u);
    ASSERT_EQ(reader.codes.size(), tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(reader.codes[i], tokens[i].code) << i;
    EXPECT_EQ(reader.values, expectedValues);
}

// ---- whole scripts: run from text and from compiled code ----

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The object stack as text, top last.
std::string StackText(mivInterpreter& in) {
    qelByteBuffer out;
    mivDumpStack(in, out, in.GetObjectStack());
    // The dump is UTF-16, so its byte length is halved to get the unit count.
    return plat::String(out.GetText(), static_cast<int>(out.GetLength() / 2)).ToUtf8();
}

struct RunResult {
    mivResult result = 0;
    std::string stack;
};

// The reference path: the text is compiled and run directly by an interpreter, and the result and
// the final stack are kept for comparison.
RunResult RunText(const plat::String& text) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivAppInterpreter interpreter;
    mivTranslator translator;
    translator.SetInterpreter(&interpreter);
    RunResult r;
    r.result = translator.Compile(text.c_str());
    r.stack = StackText(interpreter);
    return r;
}

// The compiler translator forwards each token to the binary writer between BeginModule and
// EndModule; a refused name would drop a name from the table, so the test fails on one rather than
// comparing broken code.
Bytes CompileText(const plat::String& text, mivResult* result = nullptr) {
    aCompilerTranslator translator;
    aCompilerBinaryWriter writer;
    translator.ForwardTo(&writer);
    writer.BeginModule();
    const mivResult r = translator.Compile(text.c_str());
    writer.EndModule();
    if (result != nullptr) *result = r;
    EXPECT_FALSE(writer.HasRefusedName());
    return Output(writer);
}

// The same interpreter type, fed by the binary reader, so any difference in the stack dump comes
// from the encoding round trip.
RunResult RunCompiled(const Bytes& code) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivAppInterpreter interpreter;
    mivBinaryReader reader;
    reader.SetInterpreter(&interpreter);
    qelRecordStream stream;
    stream.AppendBytes(code.data(), static_cast<uint32_t>(code.size()));
    RunResult r;
    r.result = reader.ReadAndRun(stream);
    r.stack = StackText(interpreter);
    return r;
}

// Between them they cover numbers at their range limits, strings, labels of commands and
// operators, dictionaries, nested lists, loops, comments and code blocks with conditions.
const char* const kScripts[] = {
    "1; 2; &add 3.5 \"text\" `cmd_label `&add_label;",
    "new_dict \"d\" 10; x := 5; y := [ x , x ]; y; x;",
    "[ 1 , 2 , [ \"a\" , \"b\" ] ];",
    "[ do_for { } 1 1 10 ]; size;",
    "\"caf\u00e9 \u03a9\"; \"\"; -7; -2147483648; 65536; 1e-300;",
    "[* a comment *] ( 10 < 20 ); ( 2 + 3 );",
    "new_dict \"f\" 10; f := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , { `pop , 7 } ] }; f 1; f 5;",
};

TEST(BinaryWriterTest, ScriptsRunTheSameFromTextAndFromCompiledCode) {
    for (const char* script : kScripts) {
        const plat::String text = plat::String::FromUtf8(script);
        const RunResult direct = RunText(text);
        mivResult compileResult = 1;
        const Bytes code = CompileText(text, &compileResult);
        ASSERT_EQ(compileResult, 0u) << script;
        const RunResult compiled = RunCompiled(code);
        // Both paths could fail alike and still match, so the direct run is also required to
        // succeed and leave something on the stack.
        EXPECT_EQ(compiled.result, direct.result) << script;
        EXPECT_EQ(compiled.stack, direct.stack) << script;
        EXPECT_EQ(direct.result, 0u) << script;
        EXPECT_FALSE(direct.stack.empty()) << script;
    }
}

TEST(BinaryWriterTest, ExampleScriptsRunTheSameFromCompiledCode) {
    const char* source = std::getenv("XMIV_SOURCE_DIR");
    // The examples directory is found through the source directory in the environment; the count
    // check below fails if it holds no .miv file.
    ASSERT_NE(source, nullptr);
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(source) / "examples")) {
        const auto ext = e.path().extension();
        if (ext != ".miv") continue;
        // The ten-million-step loop is a benchmark, not a test.
        if (e.path().filename() == "bench_loop.miv") continue;
        const plat::String text = plat::String::FromUtf8(Slurp(e.path()));
        const RunResult direct = RunText(text);
        const RunResult compiled = RunCompiled(CompileText(text));
        EXPECT_EQ(compiled.result, direct.result) << e.path();
        EXPECT_EQ(compiled.stack, direct.stack) << e.path();
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// Compiling the same text twice must give identical bytes, so the output cannot depend on
// addresses or on state left from an earlier compile.
TEST(BinaryWriterTest, CompiledCodeIsStable) {
    for (const char* script : kScripts) {
        const plat::String text = plat::String::FromUtf8(script);
        EXPECT_EQ(CompileText(text), CompileText(text)) << script;
    }
}

}  // namespace
