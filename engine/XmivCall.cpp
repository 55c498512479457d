// Recognition of the run-time library's call routine and its helpers (see
// engine/XmivCall.h). A body is compared through a text that spells out
// every element: type, action and value, sequences with their elements.
#include "engine/XmivCall.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "engine/Sequence.h"

namespace {

// The shapes of the routines' bodies as lib/xmiv-runtime.miv builds them.
constexpr std::u16string_view kCallShape =
    u"(4,4,[(5,3,[(8,1,121)(8,1,104)(8,1,111)(1,4,4)(11,5,7)(8,1,105)])(5,3,[(1,4,196612)(1,4,17)(8,1,122)])(5,3,[(8,1,144)(8,1,104)(8,1,111)(1,4,2)(11,5,7)(8,1,105)])(5,3,[(1,4,196612)(1,4,17)(8,1,122)])])(8,1,126)(1,4,8)(3,4,)(8,1,108)(3,4,@:~f)(8,1,107)(6,2,@:~f)(1,4,1)(8,1,142)(8,1,111)(8,1,110)(8,4,107)(8,1,131)(8,1,100)(6,2,@:~f)(1,4,2)(8,1,142)(8,1,111)(8,1,110)(1,4,1)(1,4,0)(1,4,10274)(8,1,122)(8,1,101)(4,4,[])(8,1,111)(1,4,10280)(8,1,122)(1,4,3)(8,1,124)(8,1,110)(1,4,1)(8,1,124)";
// Its two elements are the first two of kCallShape, because the call routine writes out the same
// check.
constexpr std::u16string_view kNeedFunctionShape =
    u"(4,4,[(5,3,[(8,1,121)(8,1,104)(8,1,111)(1,4,4)(11,5,7)(8,1,105)])(5,3,[(1,4,196612)(1,4,17)(8,1,122)])(5,3,[(8,1,144)(8,1,104)(8,1,111)(1,4,2)(11,5,7)(8,1,105)])(5,3,[(1,4,196612)(1,4,17)(8,1,122)])])(8,1,126)";
// These five elements are also the last five of kCallShape, the dictionary taken off after a call.
constexpr std::u16string_view kLeaveShape = u"(1,4,3)(8,1,124)(8,1,110)(1,4,1)(8,1,124)";
constexpr std::u16string_view kDeepCopyShape = u"(1,4,10277)(8,1,122)";
constexpr std::u16string_view kSizeShape = u"(1,4,10291)(8,1,122)";
constexpr std::u16string_view kEnterDataShape =
    u"(4,4,[(5,3,[(6,2,@:~IsData)(8,1,137)])(5,3,[(1,4,196612)(1,4,17)(8,1,122)])])(8,1,126)(1,4,1)(8,1,142)(8,1,111)(8,1,110)(8,1,125)";
// A name inside a body is spelled as its text, e.g. the CMD @:~Enter gives (6,2,@:~Enter), so a
// body that runs a helper under another name never matches.
constexpr std::u16string_view kDoDataShape = u"(6,2,@:~Enter)(8,1,125)(6,2,@:~Leave)";
constexpr std::u16string_view kDoDataNShape =
    u"(1,4,1)(3,4,@:~path)(8,1,108)(6,2,@:~Enter)(5,4,[(8,1,125)(6,2,@:~Enter)])(8,1,131)(8,1,125)(1,4,3)(8,1,124)(3,4,@:~path)(1,4,140)(8,1,122)(8,1,119)(1,4,1)(8,1,124)";
constexpr std::u16string_view kIncrementShape =
    u"(8,1,113)(8,1,125)(8,1,104)(8,1,111)(1,4,1)(8,1,111)(11,5,1)(8,1,105)(8,1,111)(1,4,130)(8,1,122)(8,1,106)";
// Differs from kIncrementShape only in the operator value, 2 (SUB) in place of 1 (ADD).
constexpr std::u16string_view kDecrementShape =
    u"(8,1,113)(8,1,125)(8,1,104)(8,1,111)(1,4,1)(8,1,111)(11,5,2)(8,1,105)(8,1,111)(1,4,130)(8,1,122)(8,1,106)";
constexpr std::u16string_view kIsDataShape =
    u"(4,4,[(5,3,[(8,1,121)(8,1,104)(8,1,111)(1,4,4)(11,5,7)(8,1,105)])(5,3,[(1,4,0)])(5,3,[(8,1,144)(8,1,104)(8,1,111)(1,4,1)(11,5,7)(8,1,105)])(5,3,[(1,4,0)])(5,3,[(1,4,1)(8,1,142)(8,1,121)(8,1,111)(8,1,110)(8,1,104)(8,1,111)(1,4,12)(11,5,6)(8,1,105)])])(8,1,126)";

constexpr std::u16string_view kNeedContainerShape =
    u"(4,4,[(5,3,[(8,1,121)(8,1,104)(8,1,111)(4,4,[(1,4,4)(1,4,5)(1,4,14)])(11,5,7)(8,1,105)])(5,3,[(1,4,196612)(1,4,17)(8,1,122)])])(8,1,126)";
constexpr std::u16string_view kAppendShape =
    u"(6,2,@:~NeedContainer)(8,1,104)(1,4,3)(1,4,1)(8,1,117)(11,5,1)(8,1,105)(1,4,10300)(8,1,122)";

constexpr std::u16string_view kPathShape =
    u"(4,4,[(5,3,[(8,1,121)(8,1,104)(8,1,111)(1,4,1)(11,5,6)(8,1,105)])(5,3,[(8,1,100)(8,1,111)(8,1,101)])])(8,1,126)";
constexpr std::u16string_view kFieldsShape =
    u"(8,1,144)(1,4,1)(1,4,1)(5,4,[(1,4,2)(8,1,114)(8,1,142)(8,1,111)(8,1,110)(8,1,104)(8,1,111)(4,4,[(8,1,106)])(11,5,6)(8,1,105)(4,4,[(5,3,[])(5,3,[(8,4,107)(8,1,111)(8,1,143)])(5,3,[(8,1,110)])])(8,1,126)])(8,1,128)";
constexpr std::u16string_view kGetElementShape = u"(8,1,111)(6,2,@:~Path)(8,1,111)(1,4,10280)(8,1,122)";

// Bounds the text of a body that cannot be one of the routines.
constexpr size_t kMaxShape = 1024;
// Depth 0 is a top-level element; sequences nested up to four levels below it are spelled, deeper
// ones empty the result.
constexpr int kMaxDepth = 4;

// Digits are gathered least significant first and then reversed: 122 collects 2, 2, 1 and appends
// "122". The do-while still writes "0" for zero, and 24 places hold any 64-bit value.
void AppendNumber(std::u16string& out, uint64_t value) {
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out += digits[--n];
}

// Appends the object's spelling; false once the text would pass the bound.
bool AppendShape(const mivObject& object, std::u16string& out, int depth) {
    // The length is tested before each element is appended, so the text can pass kMaxShape by one
    // element's spelling before the next call fails.
    if (out.size() > kMaxShape || depth > kMaxDepth) return false;
    const uint8_t type = object.GetType();
    out += u'(';
    AppendNumber(out, type);
    out += u',';
    AppendNumber(out, object.QueryAction());
    out += u',';
    switch (type) {
    case mivType::INT:
    case mivType::CMDI:
    case mivType::OPRI:
    case mivType::EXE:
    case mivType::MARK:
    case mivType::NUL: AppendNumber(out, object.GetUInt()); break;
    case mivType::STR:
    case mivType::CMD:
    case mivType::OPR: out += object.GetString().View(); break;
    case mivType::SEQ:
    case mivType::PROC: {
        // An empty sequence spells as "[]", as in the (4,4,[]) of kCallShape.
        const mivSequence& s = *object.GetSequence();
        out += u'[';
        for (int32_t i = 0; i < s.GetCount(); ++i)
            if (!AppendShape(*s.At(i), out, depth + 1)) return false;
        out += u']';
        break;
    }
    // None of the shapes contains '?', so a body holding any of the other types never matches.
    default: out += u'?'; break;
    }
    out += u')';
    return true;
}

}  // namespace

// Elements are spelled back to back with no separator; if any one fails, the whole result is
// empty.
std::u16string mivRoutineShape(const mivSequence& body) {
    std::u16string out;
    for (int32_t i = 0; i < body.GetCount(); ++i)
        if (!AppendShape(*body.At(i), out, 0)) return std::u16string();
    return out;
}

namespace {

// Whether an object is of the type, the action and the value.
bool IsElement(const mivObject& object, uint8_t type, uint8_t action, uint32_t value) {
    // GetUInt is compared for every type, so this test is used only on INT and CMDI elements.
    return object.GetType() == type && object.QueryAction() == action && object.GetUInt() == value;
}

// "@:~ExitDo" and "@:~DoNext": the code, 17 and CUSTOM (the INTs pushed, the
// intrinsic run), compared element by element (bodies of three elements
// are common: nothing is spelled out for them).
mivRoutine ReturnCodeRoutine(const mivSequence& body) {
    constexpr uint8_t kPush = 4;  // an INT's own action
    constexpr uint8_t kRun = 1;   // an intrinsic's
    constexpr uint32_t kCustom = 122;
    constexpr uint32_t kReturnCode = 17;
    // Elements 1 and 2 are common to both routines and are tested first; element 0 then tells
    // EXITDO from DONEXT. The caller guarantees three elements.
    if (!IsElement(*body.At(1), mivType::INT, kPush, kReturnCode) ||
        !IsElement(*body.At(2), mivType::CMDI, kRun, kCustom))
        return mivRoutine::kNone;
    if (IsElement(*body.At(0), mivType::INT, kPush, mivRC::EXITDO)) return mivRoutine::kExitDo;
    if (IsElement(*body.At(0), mivType::INT, kPush, mivRC::DONEXT)) return mivRoutine::kDoNext;
    return mivRoutine::kNone;
}

}  // namespace

mivRoutine mivRecognizeRoutine(const mivSequence& body) {
    // Only bodies of the routines' sizes are spelled out.
    const int32_t count = body.GetCount();
    if (count == 3) {
        const mivRoutine code = ReturnCodeRoutine(body);
        // A return-code match, or a first element that is no command, ends the test without
        // building any text; kDoDataShape is the only three-element shape that starts with a CMD.
        if (code != mivRoutine::kNone || body.At(0)->GetType() != mivType::CMD) return code;
        const std::u16string shape = mivRoutineShape(body);
        return shape == kDoDataShape ? mivRoutine::kDoData : mivRoutine::kNone;
    }
    // Each size accepted here is that of a shape: 2 (NeedFunction, DeepCopy, Size, IsData,
    // NeedContainer), 5 (Leave, GetElement, Fields), 7 (EnterData), 9 (Append), 12 (Increment,
    // Decrement), 15 (DoDataN) and 34 (the call routine).
    if (count != mivCallRoutine::kCount && count != 2 && count != 5 && count != 7 && count != 9 &&
        count != 12 && count != 15)
        return mivRoutine::kNone;
    const std::u16string shape = mivRoutineShape(body);
    // An empty text means too deep or too long; no shape is empty, so this only skips the
    // comparisons.
    if (shape.empty()) return mivRoutine::kNone;
    if (shape == kCallShape) return mivRoutine::kCall;
    if (shape == kNeedFunctionShape) return mivRoutine::kNeedFunction;
    if (shape == kLeaveShape) return mivRoutine::kLeave;
    if (shape == kDeepCopyShape) return mivRoutine::kDeepCopy;
    if (shape == kSizeShape) return mivRoutine::kSize;
    if (shape == kEnterDataShape) return mivRoutine::kEnterData;
    if (shape == kIsDataShape) return mivRoutine::kIsData;
    if (shape == kDoDataNShape) return mivRoutine::kDoDataN;
    if (shape == kIncrementShape) return mivRoutine::kIncrement;
    if (shape == kDecrementShape) return mivRoutine::kDecrement;
    if (shape == kNeedContainerShape) return mivRoutine::kNeedContainer;
    if (shape == kAppendShape) return mivRoutine::kAppend;
    if (shape == kGetElementShape) return mivRoutine::kGetElement;
    if (shape == kFieldsShape) return mivRoutine::kFields;
    return mivRoutine::kNone;
}

// kPathShape also has two elements, but mivRecognizeRoutine never compares it, so a path helper
// reads as kNone there and is known only here.
bool mivIsPathHelper(const mivSequence& body) {
    return body.GetCount() == 2 && mivRoutineShape(body) == kPathShape;
}
