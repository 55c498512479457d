/*
 * Extends the engine's interpreter with application state and helpers for the inline commands.
 * GetCommandState and SetCommandState let commands, by code number, reach the state they keep: a
 * base date, a time record, field delimiters, a compile context, loaded libraries and a string
 * list. ExecuteCustom maps a command code to its handler. Built-in library codes answer
 * UNDEFINED_CUST, inline codes go to the mivInline functions, and codes with bit 31 set go to the
 * loaded libraries. The Pop helpers take loop operands off the object stack in a fixed order, and
 * DeepCopy copies sequences and dictionaries level by level up to a depth limit.
 */
#include "engine/AppInterpreter.h"

#include <cstring>

#include "engine/Dictionary.h"
#include "engine/InlineCommands.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"

mivAppInterpreter::mivAppInterpreter() = default;

// SetCommandState has no case for 163 or 164, so commands change libraries_ only through the
// pointer that GetCommandState returns; the slots are given back here.
mivAppInterpreter::~mivAppInterpreter() { mivFreeLibrarySlots(libraries_); }

// ---------------------------------------------------------------------------
// Command state
// ---------------------------------------------------------------------------

void* mivAppInterpreter::GetCommandState(uint32_t code) {
    // The pointers lead straight into this interpreter's members, so a caller can read or change
    // the state in place. Codes 121 to 126 share one member, so all field commands see the same
    // delimiters. Any code not listed gets nullptr.
    switch (code) {
    case 63: return &baseDate_;
    case 64: return timeRecord_;
    case 121:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126: return &fieldDelimiters_;
    // compiler_ is itself a pointer, so the caller gets the context rather than the field's
    // address; it is whatever case 162 of SetCommandState last stored, null included.
    case 162: return compiler_;
    case 163:
    case 164: return &libraries_;
    case 170: return &stringList_;
    default: return nullptr;
    }
}

// A null state leaves the stored value alone for every code except 162, which stores whatever
// pointer it is given. Codes with no case are ignored.
void mivAppInterpreter::SetCommandState(uint32_t code, void* state) {
    switch (code) {
    case 63:
        // Copies exactly 12 bytes over baseDate_, so the caller's buffer must hold at least that
        // many.
        if (state != nullptr) std::memcpy(static_cast<void*>(&baseDate_), state, 12);
        break;
    case 64:
        // Copies the full size of timeRecord_, so the caller's buffer must be at least as large.
        if (state != nullptr) std::memcpy(timeRecord_, state, sizeof timeRecord_);
        break;
    case 127:
        // Code 127 writes the same fieldDelimiters_ that codes 121 to 126 read. The state must
        // point to a plat::String.
        if (state != nullptr) fieldDelimiters_ = *static_cast<const plat::String*>(state);
        break;
    // Only the pointer is stored, and this class never deletes it, so the context must stay alive
    // while it is in use here.
    case 162: compiler_ = static_cast<mivCompileContext*>(state); break;
    case 170:
        // A caller may hand back the very list it got from GetCommandState(170); skipping that
        // address keeps CopyAll from copying a list onto itself.
        if (state != nullptr && state != &stringList_)
            stringList_.CopyAll(*static_cast<qelStringList*>(state));
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Dispatcher
// ---------------------------------------------------------------------------

mivResult mivAppInterpreter::ExecuteCustom(uint32_t code) {
    // Inline codes are matched before the default, so their values must differ from every built-in
    // code listed here; a clash would be a duplicate case label and would not compile.
    switch (code) {
    // Commands of the built-in command library; each answers UNDEFINED_CUST
    // until its command is there.
    case 1:  // mivCmdDebugBreak
    case 2:  // mivCmdSeqInsertSeq
    case 3:  // mivCmdSeqExtract
    case 4:  // mivCmdLinkNames
    case 5:  // mivCmdUnlinkNames
    case 6:  // mivCmdSleep
    case 7:  // mivCmdRandom
    case 8:  // mivCmdMemGetChar
    case 9:  // mivCmdMemSetChar
    case 10:  // mivCmdMemGetByte
    case 11:  // mivCmdMemSetByte
    case 12:  // mivCmdMemGetInt16
    case 13:  // mivCmdMemSetInt16
    case 14:  // mivCmdMemGetInt32
    case 15:  // mivCmdMemSetInt32
    case 16:  // mivCmdListUndefinedNames
    case 17:  // mivCmdReturnCode
    case 18:  // mivCmdBeep
    case 19:  // mivCmdRandomize
    case 20:  // mivCmdRunProcBreakable
    case 21:  // mivCmdRunProcCatch
    case 22:  // mivCmdShift
    case 23:  // mivCmdMemGetDouble
    case 24:  // mivCmdMemSetDouble
    case 25:  // mivCmdMemGetFloat
    case 26:  // mivCmdMemSetFloat
    case 30:  // mivCmdAbs
    case 31:  // mivCmdMin
    case 32:  // mivCmdMax
    case 33:  // mivCmdSeqSum
    case 34:  // mivCmdSeqProduct
    case 35:  // mivCmdSeqAverage
    case 36:  // mivCmdModulo
    case 40:  // mivCmdSin
    case 41:  // mivCmdCos
    case 42:  // mivCmdTan
    case 43:  // mivCmdSinh
    case 44:  // mivCmdCosh
    case 45:  // mivCmdTanh
    case 46:  // mivCmdAsin
    case 47:  // mivCmdAcos
    case 48:  // mivCmdAtan
    case 49:  // mivCmdLog
    case 50:  // mivCmdLog10
    case 51:  // mivCmdSqrt
    case 60:  // mivCmdSecondsOfDay
    case 61:  // mivCmdDaysSinceBaseDate
    case 62:  // mivCmdTimeRecordDate
    case 63:  // mivCmdSetBaseDate
    case 64:  // mivCmdTimeRecord
    case 65:  // mivCmdTimeRecordTime
    case 66:  // mivCmdTickCount
    case 70:  // mivCmdSeqPushRange
    case 71:  // mivCmdSeqMap
    case 72:  // mivCmdSeqMapPairs
    case 73:  // mivCmdSeqFilter
    case 80:  // mivCmdSeqReduce
    case 81:  // mivCmdSeqCombineAll
    case 82:  // mivCmdSeqExpandTree
    case 83:  // mivCmdSeqFindRow
    case 84:  // mivCmdSeqZipApply
    case 85:  // mivCmdSeqSelectRows
    case 90:  // mivCmdIsEqual
    case 91:  // mivCmdIsNotEqual
    case 92:  // mivCmdIsLess
    case 93:  // mivCmdIsLessEqual
    case 94:  // mivCmdIsGreater
    case 95:  // mivCmdIsGreaterEqual
    case 100:  // mivCmdAdd
    case 101:  // mivCmdSub
    case 102:  // mivCmdMult
    case 103:  // mivCmdDiv
    case 104:  // mivCmdPower
    case 105:  // mivCmdCombine
    case 110:  // mivCmdStrBuild
    case 111:  // mivCmdStrScan
    case 112:  // mivCmdPatternFind
    case 113:  // mivCmdPatternCaptures
    case 114:  // mivCmdStrReplace
    case 115:  // mivCmdStrCut
    case 116:  // mivCmdStrLength
    case 117:  // mivCmdStrTrim
    case 118:  // mivCmdStrUpper
    case 119:  // mivCmdStrLower
    case 120:  // mivCmdStrFind
    case 121:  // mivCmdFieldCount
    case 122:  // mivCmdFieldReplace
    case 123:  // mivCmdFieldGet
    case 124:  // mivCmdFieldFind
    case 125:  // mivCmdFieldPosition
    case 126:  // mivCmdFieldDelete
    case 127:  // mivCmdSetFieldDelimiters
    case 128:  // mivCmdMemToStr
    case 129:  // mivCmdStrToInt
    case 130:  // mivCmdObjectNames
    case 131:  // mivCmdStrToDec
    case 132:  // mivCmdStrUnescape
    case 133:  // mivCmdStrCharAt
    case 134:  // mivCmdStrCharCount
    case 140:  // mivCmdDictFindByName
    case 141:  // mivCmdDictGetByName
    case 142:  // mivCmdDictListNames
    case 150:  // mivCmdReadFile
    case 151:  // mivCmdWriteFile
    case 152:  // mivCmdGetCurrentFolder
    case 153:  // mivCmdSetCurrentFolder
    case 154:  // mivCmdGetSpecialFolder
    case 155:  // mivCmdPathExists
    case 156:  // mivCmdConsoleReadLine
    case 157:  // mivCmdConsoleOpen
    case 158:  // mivCmdConsoleClose
    case 159:  // mivCmdListFolder
    case 160:  // mivCmdStartProgram
    case 161:  // mivCmdRunProgram
    case 162:  // mivCmdRunCode
    case 163:  // mivCmdLoadLibrary
    case 164:  // mivCmdFreeLibrary
    case 170:  // mivCmdDialogRun
    case 171:  // mivCmdDialogCreate
    case 172:  // mivCmdDialogControl
    case 180:  // mivCmdMessageBox
    case 181:  // mivCmdCheckFilePath
    case 190:  // mivCmdParseArguments
    case 200:  // mivCmdCreateFolder
    case 201:  // mivCmdGetTempFolder
    case 202:  // mivCmdGetLongPath
    case 203:  // mivCmdMakeUniqueFileName
    case 204:  // mivCmdCombinePath
    case 205:  // mivCmdSetExtension
    case 206:  // mivCmdGetFolderPart
    case 207:  // mivCmdGetExtension
    case 208:  // mivCmdGetFileName
    case 209:  // mivCmdGetBaseName
    case 210:  // mivCmdGetDrive
    case 211:  // mivCmdGetModuleFolder
    case 220:  // mivCmdCopyFile
    case 221:  // mivCmdMoveFile
    case 222:  // mivCmdDeleteFile
    case 223:  // mivCmdFileInfo
    case 230:  // mivCmdMemEncodeKind0
    case 231:  // mivCmdMemEncodeKind1
    case 232:  // mivCmdMemEncodeKind2
    case 233:  // mivCmdMemEncodeKind3
    case 234:  // mivCmdMemEncodeKind4
    case 235:  // mivCmdMemConvertText
    case 236:  // mivCmdMemTextQuery
    case 237:  // mivCmdMemPathText1
    case 238:  // mivCmdMemPathText2
    case 240:  // mivCmdMemReadChar
    case 241:  // mivCmdMemWriteChar
    case 242:  // mivCmdMemReadCodePoint
    case 243:  // mivCmdMemWriteCodePoint
    case 244:  // mivCmdMemReadWideString
    case 245:  // mivCmdMemWriteWideString
    case 246:  // mivCmdMemReadAnsiString
    case 247:  // mivCmdMemWriteAnsiString
        // Codes whose state GetCommandState serves (63, 64, 121 to 127, 162 to 164, 170) also land
        // here, so their state can be set and read although the commands themselves do not run
        // here.
        return mivRC::UNDEFINED_CUST;

    // Inline commands, served here.
    case mivInlineCode::HOST_CALLBACK: return mivInlineHostCallback(*this);
    case mivInlineCode::DO_LOOP: return mivInlineDoLoop(*this);
    case mivInlineCode::DEEP_COPY: return mivInlineDeepCopy(*this);
    case mivInlineCode::CHAR_GET: return mivInlineCharGet(*this);
    case mivInlineCode::ELEMENT_GET: return mivInlineElementGet(*this);
    case mivInlineCode::ELEMENT_INSERT: return mivInlineElementInsert(*this);
    case mivInlineCode::SEQUENCE_INSERT: return mivInlineSequenceInsert(*this);
    case mivInlineCode::CHAR_PUT: return mivInlineCharPut(*this);
    case mivInlineCode::ELEMENT_PUT: return mivInlineElementPut(*this);
    case mivInlineCode::SIZE: return mivInlineSize(*this);
    case mivInlineCode::DROP: return mivInlineDrop(*this);

    // Example: code 0x80000005 has bit 31 set and goes to the libraries, while code 5 is matched
    // by the built-in cases above.
    default:
        // Custom-command library commands: bit 31 set.
        if ((code & 0x80000000u) != 0) return mivInvokeLibraryCommand(*this, code, libraries_);
        return mivRC::UNDEFINED_CUST;
    }
}

// A CMD object named kMivMarker or kXmivMarker runs as a no-op with SUCCESS. Returning false
// reports that this hook did not handle the object.
bool mivAppInterpreter::UnknownCommand(mivObject& object, mivResult& result) {
    if (object.GetType() != mivType::CMD) return false;
    const std::u16string_view name = object.GetString().View();
    if (name != kMivMarker && name != kXmivMarker) return false;
    result = mivRC::SUCCESS;
    return true;
}

// ---------------------------------------------------------------------------
// Helpers of the inline commands
// ---------------------------------------------------------------------------

namespace {

// An empty stack passes Pop's result through. A non-INT object gives BAD_OBJ_TYPE, and it has
// already been removed from the stack.
mivResult PopIntFrom(mivObjectStack& stack, int32_t& out) {
    mivObject object;
    const mivResult result = stack.Pop(object);
    if (result != mivRC::SUCCESS) return result;
    if (object.GetType() != mivType::INT) return mivRC::BAD_OBJ_TYPE;
    out = object.GetInt();
    return mivRC::SUCCESS;
}

// Works like PopIntFrom, but takes a CMD object and returns its string as the name that
// PopForRange and PopWithSequence hand back.
mivResult PopName(mivObjectStack& stack, plat::String& name) {
    mivObject object;
    const mivResult result = stack.Pop(object);
    if (result != mivRC::SUCCESS) return result;
    if (object.GetType() != mivType::CMD) return mivRC::BAD_OBJ_TYPE;
    name = object.GetString();
    return mivRC::SUCCESS;
}

}  // namespace

// Runs the top object through its own Execute, so the helpers below can read what it leaves on the
// stack.
mivResult mivAppInterpreter::PopAndExecute() {
    mivObject object;
    const mivResult result = GetObjectStack().Pop(object);
    if (result != mivRC::SUCCESS) return result;
    return object.Execute(*this);
}

// The type is checked on Top before popping, so a wrong object stays on the stack. An INT becomes
// the limit, and NUL means no limit. Example: 10 gives limit 10, and null gives 2147483647.
mivResult mivAppInterpreter::PopRepeatCount(uint32_t& limit) {
    mivResult result = PopAndExecute();
    if (result != mivRC::SUCCESS) return result;
    mivObjectStack& stack = GetObjectStack();
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() != mivType::INT && top->GetType() != mivType::NUL) return mivRC::BAD_OBJ_TYPE;
    mivObject count;
    result = stack.Pop(count);
    if (result != mivRC::SUCCESS) return result;
    limit = count.GetType() == mivType::INT ? count.GetUInt() : 0x7FFFFFFFu;
    return mivRC::SUCCESS;
}

// Expects the name on top, then from, to and step below it, each an object that is executed and
// must leave an INT; the step is deepest. A failure returns at once, with the values read so far
// already written.
mivResult mivAppInterpreter::PopForRange(plat::String& name, int32_t& from, int32_t& to,
                                         int32_t& step) {
    mivObjectStack& stack = GetObjectStack();
    mivResult result = PopName(stack, name);
    if (result != mivRC::SUCCESS) return result;
    int32_t* const values[3] = {&from, &to, &step};
    for (int32_t* value : values) {
        if ((result = PopAndExecute()) != mivRC::SUCCESS) return result;
        if ((result = PopIntFrom(stack, *value)) != mivRC::SUCCESS) return result;
    }
    return mivRC::SUCCESS;
}

// Expects the name on top and a sequence under it. IsSequence also lets a PROC through; that
// procedure is run, and the sequence it leaves is popped into holder in its place.
mivResult mivAppInterpreter::PopWithSequence(plat::String& name, mivObject& holder) {
    mivObjectStack& stack = GetObjectStack();
    mivResult result = PopName(stack, name);
    if (result != mivRC::SUCCESS) return result;
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (!top->IsSequence()) return mivRC::BAD_OBJ_TYPE;
    if ((result = stack.Pop(holder)) != mivRC::SUCCESS) return result;
    if (holder.GetType() == mivType::PROC) {
        mivObject procedure;
        // Moving the procedure out first frees holder to receive the result without dropping the
        // procedure while it runs.
        procedure.TakeFrom(holder);
        if ((result = procedure.Execute(*this)) != mivRC::SUCCESS) return result;
        top = stack.Top();
        if (top == nullptr) return mivRC::EMPTY_STACK;
        if (!top->IsSequence()) return mivRC::BAD_OBJ_TYPE;
        if ((result = stack.Pop(holder)) != mivRC::SUCCESS) return result;
    }
    return mivRC::SUCCESS;
}

mivResult mivAppInterpreter::PopWhileCondition(mivObject& condition) {
    return GetObjectStack().Pop(condition);
}

// Overwrites the entry FindDictEntry finds anywhere in the dictionary stack; a name found nowhere
// is added to the top dictionary.
mivResult mivAppInterpreter::SetVariable(std::u16string_view name, const mivObject& value) {
    mivDictStack& dicts = GetDictStack();
    const mivNameKey key(name);
    if (mivDictEntry* entry = dicts.FindDictEntry(key)) {
        entry->object = value;
        return mivRC::SUCCESS;
    }
    return dicts.AddToTopDict(name, value);
}

// out is written only when the variable exists and holds an INT; otherwise it is left untouched.
bool mivAppInterpreter::GetIntVariable(std::u16string_view name, mivObject& out) {
    const mivDictEntry* entry = GetDictStack().FindDictEntry(mivNameKey(name));
    if (entry == nullptr || entry->object.GetType() != mivType::INT) return false;
    out = entry->object;
    return true;
}

// The copy is built in a temporary and moved in only on success, so a failure such as too deep a
// nesting leaves destination as it was.
mivResult mivAppInterpreter::DeepCopy(mivObject& destination, const mivObject& source) {
    if (&destination == &source) return mivRC::SUCCESS;
    mivObject copy;
    const mivResult result = DeepCopyLevel(copy, source, 0);
    if (result != mivRC::SUCCESS) return result;
    destination.TakeFrom(copy);
    return mivRC::SUCCESS;
}

mivResult mivAppInterpreter::DeepCopyLevel(mivObject& destination, const mivObject& source,
                                           int depth) {
    // The top object is depth 0, and each element or dictionary value is one deeper. Nesting past
    // kMaxCopyDepth fails here instead of recursing further.
    if (depth > mivObject::kMaxCopyDepth) return mivObject::kCopyTooDeep;
    switch (source.GetType()) {
    case mivType::SEQ: {
        const mivSequence& from = *source.GetSequence();
        const int32_t count = from.GetCount();
        mivObject made;
        // The new sequence is created with the source's count, then filled by MoveIn in the
        // source's order.
        made.Set(mivCreate::SEQ, mivValue(static_cast<uint32_t>(count)));
        mivSequence& to = *made.GetSequence();
        for (int32_t i = 0; i < count; ++i) {
            mivObject element;
            const mivResult result = DeepCopyLevel(element, *from.At(i), depth + 1);
            if (result != mivRC::SUCCESS) return result;
            to.MoveIn(element);
        }
        // The copy keeps the source's action, attached pair and position.
        made.StoreAction(source.QueryAction());
        made.SetAttachedProcs(source.GetAttachedProcs());
        made.SetPosition(source.GetTextOffset(), source.GetTokenLength(), source.GetSourceIndex());
        destination.TakeFrom(made);
        return mivRC::SUCCESS;
    }
    case mivType::DICT: {
        const mivDictionary& from = *source.GetDictionary();
        const int32_t count = from.GetCount();
        mivObject made;
        made.Set(mivCreate::DICT, mivValue(static_cast<uint32_t>(count)));
        mivDictionary& to = *made.GetDictionary();
        // Entry names are copied as they are; only the values are copied deeply, in the source's
        // entry order.
        to.name = from.name;
        for (int32_t i = 0; i < count; ++i) {
            const mivDictEntry& entry = *from.EntryAt(i);
            mivObject value;
            const mivResult result = DeepCopyLevel(value, entry.object, depth + 1);
            if (result != mivRC::SUCCESS) return result;
            to.AddMoved(entry.name.View(), value);
        }
        made.StoreAction(source.QueryAction());
        made.SetAttachedProcs(source.GetAttachedProcs());
        made.SetPosition(source.GetTextOffset(), source.GetTokenLength(), source.GetSourceIndex());
        destination.TakeFrom(made);
        return mivRC::SUCCESS;
    }
    case mivType::MEM:
        return destination.DeepCopy(source);
    default:
        // Procedures are shared; strings are copy-on-write, so a shared
        // text is as good as a new one; the rest are plain values.
        destination = source;
        return mivRC::SUCCESS;
    }
}
