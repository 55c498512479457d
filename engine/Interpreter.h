// mivInterpreter: the owner of all run-time state of MIV execution.
//
// It holds the object stack the commands work on, the operator and
// dictionary stacks, the attached-procedure tables, the dictionary link
// table, the failed-objects stack and the current source position. The
// compilers hand every object they produce to its run entry (Run), which
// builds the object and executes it at once (mivObject::Execute). Execution
// calls back into the interpreter for command codes (ExecuteCustom) and for
// names that no dictionary defines (UnknownCommand).
//
// This base class answers UNDEFINED_CUST for every command code and treats
// an unknown name as fatal (qelFatalError code 18); mivAppInterpreter
// (commands/AppInterpreter.h) adds the built-in command dispatcher.
//
// Debugging: the interpreter reports to whatever the debug slot holds
// (engine/DebugSlot.h). The constructor leaves the slot as it is: a shell
// fills it with the debug dialog (engine/DebugDialog.h) when debugging is
// switched on. An empty slot costs one pointer test per hook.
//
// Bounds that keep scripts from taking the process down:
//   - nesting of executions is limited (SetMaxDepth, kDefaultMaxDepth);
//     past it the execution answers kTooDeep (GENERAL_ERR) and the run ends
//     with that error. Procedure bodies called from bodies run as frames of
//     one execution loop (engine/ThreadedBody.h), so their nesting costs
//     memory, not native stack; the executions that do nest in C++ (an
//     intrinsic or command running further objects, a name naming a name)
//     are limited further to kMaxNativeDepth, so they cannot overflow the
//     native stack;
//   - the failed-objects stack keeps at most kMaxFailedObjects copies; when
//     it is full the oldest copy is dropped for each new one.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Control.h"
#include "engine/CycleCollector.h"
#include "engine/Dictionary.h"
#include "engine/LinkTable.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "engine/ThreadedBody.h"
#include "foundation/Object.h"
#include "platform/String.h"

class mivCompileContext;

// The interpreter's object and operator stacks: object stacks with no
// behaviour of their own.
class mivOperandStack : public mivObjectStack {};
class mivOperatorStack : public mivObjectStack {};
// The attached-procedure tables A and B.
class mivAttachedProcTable : public mivSequence {};

class mivInterpreter : public qelObject {
public:
    // Bit 0 of the flags: an error has been reported (reported once).
    static constexpr uint32_t kErrorReportedFlag = 0x00000001;
    // Nesting bound of executions (each nested procedure body, dictionary
    // entry, intrinsic or command that executes further objects is one
    // level). A frame of the execution loop costs about 90 bytes, so the
    // default bound keeps a runaway recursion to some tens of megabytes (a
    // script's recursion through a name and a condition takes four levels
    // per call).
    static constexpr int32_t kDefaultMaxDepth = 1000000;
    // Bound of the levels that nest in C++ (see the file comment); a
    // script's recursion through them goes two to four levels per call.
    // They also stop while less than a quarter of the thread's native
    // stack (at least kMinStackReserve, at most half the stack:
    // plat::StackReserve) is left, whatever their count.
    static constexpr int32_t kMaxNativeDepth = 6000;
    static constexpr uintptr_t kMinStackReserve = 512 * 1024;
    // What an execution answers past the nesting bound.
    static constexpr mivResult kTooDeep = mivRC::GENERAL_ERR;
    // Bound of the failed-objects stack between dumps.
    static constexpr int32_t kMaxFailedObjects = 1000;
    // Block size of the object stack.
    static constexpr uint32_t kObjectStackBlock = 100;

    // Which stack the stack intrinsics work on (ASK_STACK / SET_STACK).
    enum StackId : int32_t { kObjectStackId = 1, kOperatorStackId = 2, kDictStackId = 3 };

    mivInterpreter();
    ~mivInterpreter() override;
    mivInterpreter(const mivInterpreter&) = delete;
    mivInterpreter& operator=(const mivInterpreter&) = delete;

    // --- extension points ---
    // The state record a built-in command keeps in the interpreter; the
    // base has none (null).
    virtual void* GetCommandState(uint32_t code);
    // Stores a command state; the base does nothing.
    virtual void SetCommandState(uint32_t code, void* state);
    // Hands the inclusion table / the source text being compiled to the
    // debugger in the debug slot, with the debug source index.
    virtual void ReportInclusions(const void* inclusionTable);
    virtual void ReportSource(const plat::String* sourceText);
    // Runs the command with this code; the base answers UNDEFINED_CUST.
    [[nodiscard]] virtual mivResult ExecuteCustom(uint32_t code);
    // A command that changes no name (CustomLeavesNamesAlone) as
    // ExecuteCustom runs it for `code`, as a function a caller may run in
    // its place, with the same effects (its run noted as the dispatcher
    // notes it); null where ExecuteCustom must run (the base, any other
    // code, a dispatcher overridden).
    using CustomCommand = mivResult (*)(mivInterpreter&);
    [[nodiscard]] virtual CustomCommand DirectCustom(uint32_t code);
    // Called when a CMD, OPR or STR name is in no dictionary (result holds
    // NO_DICT_ITEM and may be replaced). The base raises qelFatalError code
    // 18 with the name as its text. The return value is informative only.
    virtual bool UnknownCommand(const mivObject& object, mivResult& result);

    // --- run entry ---
    // Builds an object at the current source position from a creation code
    // and a value (mivObject::Set), executes it, reports an error to the
    // debugger and destroys the object. Answers the execution's code.
    [[nodiscard]] mivResult Run(uint8_t type, mivValue value);
    // Run for a text creation code (STR, CMD, OPR and their labels) from a
    // string with its length: the object shares the text, so zero units
    // inside it (the escape \0) are kept. Other codes run as Run with the
    // text's characters as the value.
    [[nodiscard]] mivResult RunText(uint8_t type, const plat::String& text);

    // Gives the interpreter the compile context that built-in command 162
    // runs code with (SetCommandState(162, ...)).
    void SetCompiler(mivCompileContext* compiler);

    // --- stacks and tables ---
    mivObjectStack& GetObjectStack() noexcept { return objectStack_; }
    mivObjectStack& GetOperatorStack() noexcept { return operatorStack_; }
    mivDictStack& GetDictStack() noexcept { return dictStack_; }
    mivObjectStack& GetFailedObjects() noexcept { return failedObjects_; }
    mivSequence& GetAttachedProcsA() noexcept { return aprocA_; }
    mivSequence& GetAttachedProcsB() noexcept { return aprocB_; }
    mivDictLinkTable& GetLinkTable() noexcept { return linkTable_; }
    // The stack the stack intrinsics work on.
    mivObjectStack& GetCurrentStack() noexcept { return *currentStack_; }
    StackId GetCurrentStackId() const noexcept;
    // False (nothing changed) for an id other than 1, 2, 3.
    bool SetCurrentStack(int32_t id) noexcept;

    // --- flags and position ---
    uint32_t GetFlags() const noexcept { return flags_; }
    void SetFlags(uint32_t flags) noexcept { flags_ = flags; }
    bool IsErrorReported() const noexcept { return (flags_ & kErrorReportedFlag) != 0; }
    void ClearErrorReported() noexcept { flags_ &= ~kErrorReportedFlag; }
    int32_t GetTextOffset() const noexcept { return textOffset_; }
    int32_t GetTokenLength() const noexcept { return tokenLength_; }
    int32_t GetSourceIndex() const noexcept { return sourceIndex_; }
    void SetPosition(int32_t textOffset, int32_t tokenLength, int32_t sourceIndex) noexcept {
        textOffset_ = textOffset;
        tokenLength_ = tokenLength;
        sourceIndex_ = sourceIndex;
    }
    void SetSourceIndex(int32_t sourceIndex) noexcept { sourceIndex_ = sourceIndex; }
    int32_t GetDebugSourceIndex() const noexcept { return debugSourceIndex_; }
    void SetDebugSourceIndex(int32_t index) noexcept { debugSourceIndex_ = index; }
    // The display budget of the object text functions.
    int32_t& DisplayCounter() noexcept { return displayCounter_; }

    // --- execution support ---
    // Nesting bound of executions (at least 16).
    void SetMaxDepth(int32_t depth) noexcept {
        const int32_t current = GetDepth();
        maxDepth_ = depth < 16 ? 16 : depth;
        depthRoom_ = maxDepth_ - current;
    }
    int32_t GetMaxDepth() const noexcept { return maxDepth_; }
    int32_t GetDepth() const noexcept { return maxDepth_ - depthRoom_; }
    // The levels that can still be entered before the nesting bound
    // (negative when the bound was lowered below the depth), as a reference
    // that follows the changes (for a caller that checks it often).
    const int32_t& DepthRoom() const noexcept { return depthRoom_; }
    // Enters one nesting level that nests in C++; false (and nothing
    // entered) past either bound.
    bool EnterLevel() noexcept {
        if (depthRoom_ <= 0 || !NativeRoom()) return false;
        EnterCheckedLevel();
        return true;
    }
    void LeaveLevel() noexcept {
        ++depthRoom_;
        --nativeDepth_;
    }
    // The native part of EnterLevel's bounds, for a caller that checks it
    // once for a stretch of work at one native depth and stack place (the
    // execution loop); EnterCheckedLevel then enters a level whose bounds
    // that caller has checked (NativeRoom, and GetDepth below GetMaxDepth).
    [[gnu::always_inline]] bool NativeRoom() noexcept {
        return nativeDepth_ < kMaxNativeDepth && !NativeStackLow();
    }
    void EnterCheckedLevel() noexcept {
        --depthRoom_;
        ++nativeDepth_;
    }
    // Counts levels that nest in C++ in the general run of a frame that
    // the execution loop runs in their place (the XMIV call routine's do
    // loop, engine/XmivCall.h), so that its runs meet the bound where the
    // general run does; false, with nothing counted, past kMaxNativeDepth.
    bool ChargeNativeLevels(int32_t n) noexcept {
        if (nativeDepth_ > kMaxNativeDepth - n) return false;
        nativeDepth_ += n;
        return true;
    }
    void ReleaseNativeLevels(int32_t n) noexcept { nativeDepth_ -= n; }
    // Enters / leaves the levels of a frame of the execution loop: as many
    // as the recursive run of the same execution enters (a body run through
    // a name is two: the name's and the body's).
    [[gnu::always_inline]] bool EnterFrameLevels(int32_t levels) noexcept {
        if (depthRoom_ < levels) return false;
        depthRoom_ -= levels;
        return true;
    }
    // EnterFrameLevels where the caller has seen the room for them.
    void EnterCheckedFrameLevels(int32_t levels) noexcept {
        assert(depthRoom_ >= levels);
        depthRoom_ -= levels;
    }
    void LeaveFrameLevels(int32_t levels) noexcept { depthRoom_ += levels; }
    // The frames of the execution loop (engine/Execute.cpp) and the states
    // of the control commands running in it.
    mivFrameStack& BodyFrames() noexcept { return frames_; }
    mivControlStack& Controls() noexcept { return controls_; }

    // The look-up key of a name: its hashes come from a small cache keyed
    // by the identity of the shared text, so a CMD executed again and again
    // is not hashed again. The key is valid until the next call.
    const mivNameKey& NameKeyOf(const plat::String& name) {
        const char16_t* chars = name.c_str();
        NameCacheSlot& slot = nameCache_[WayOf(chars)];
        if (slot.chars != chars) [[unlikely]] return NameKeyMiss(name);
        // The slot holds a reference to these very characters, so they
        // cannot have been freed and reused, and shared text is never
        // changed in place (copy-on-write): the hashes still hold.
        scratchKey_.text = name.View();
        scratchKey_.sum = slot.sum;
        scratchKey_.mix = slot.mix;
        return scratchKey_;
    }

    // The entry a name stands for on the dictionary stack: the newest entry
    // of the name in the topmost dictionary that has one; null for none.
    // The answer is kept per name (with the name's look-up key) and given
    // again while nothing that could change it has changed (see
    // NameCacheSlot); otherwise the stack is searched. Only for runs without
    // a debugger: the general paths search every time.
    // (The first slot of the name's set is checked here, the second and a
    // binding below the top level in FindNameEntryNext.)
    [[gnu::always_inline]] mivDictEntry* FindNameEntry(const plat::String& name) {
        const char16_t* chars = name.c_str();
        const NameCacheSlot& slot = nameCache_[SetIndex(chars)];
        if (TopBindingFound(slot, chars)) return slot.entry;
        return FindNameEntryNext(name);
    }

    // Pushes a deep copy of a failed object onto the failed-objects stack,
    // dropping the oldest copy when the bound is reached.
    void KeepFailedObject(const mivObject& object);

    // The name stamp of the execution loop's kept names (mivHeldName,
    // engine/ThreadedBody.h): moved on (MoveNameStamp) by the loop as it
    // starts and after anything it runs that may change what a name stands
    // for. Each interpreter takes its stamps from a range of its own
    // (mivNameStampSource), so a name kept under one interpreter's stamp is
    // not taken for another's.
    // A moved stamp is always one never given before (nameStamp_ may go
    // back to an earlier one, see SetNameStamp, so it is not counted up).
    uint64_t NameStamp() const noexcept { return nameStamp_; }
    void MoveNameStamp() noexcept { nameStamp_ = movedNameStamp_ = ++lastNameStamp_; }
    // The execution loop's push and pop of an XMIV call dictionary
    // (engine/XmivCall.h) give the stamp a value that stands for the state
    // they leave: one given before for that very state (a push of the same
    // dictionary, unchanged, onto the stack in the state of the stamp it
    // had then; a pop that gives back the state of the push's stamp) or a
    // new one (NewNameStamp).
    uint64_t NewNameStamp() noexcept { return ++lastNameStamp_; }
    void SetNameStamp(uint64_t stamp) noexcept { nameStamp_ = stamp; }
    // The entry of the name in the call dictionary on top found through the
    // dictionary's shape (see ShapeBoundEntry): a function's parameter or
    // local, found before in a call of the function, in this call's own
    // dictionary; null where the name's slot knows no such entry (or the
    // dictionary stack is the current stack).
    // (ShapeBoundEntry's steps, inline at the few places that read a local
    // this way, the older binding read only where the newer does not fit.)
    [[gnu::always_inline]] mivDictEntry* TopShapeEntry(const plat::String& name) const noexcept {
        const char16_t* chars = name.c_str();
        const uint32_t index = WayOf(chars);
        const NameCacheSlot& slot = nameCache_[index];
        if (slot.chars != chars || currentStack_ == &dictStack_) return nullptr;
        const uint64_t binding = slot.shapeBinding;
        if (binding == 0 && deepBindings_[index].olderShapeBinding == 0) return nullptr;
        const mivObject* top = dictStack_.TopRun(1);
        if (top == nullptr || top->GetType() != mivType::DICT) return nullptr;
        const mivDictionary* dictionary = top->GetDictionary();
        const uint64_t shape = dictionary->GetShape();
        if (shape == 0) return nullptr;
        if ((binding >> kShapeIndexBits) == shape)
            return dictionary->EntryAtInline(static_cast<int32_t>(binding & kShapeIndexMask));
        const uint64_t older = deepBindings_[index].olderShapeBinding;
        if ((older >> kShapeIndexBits) == shape)
            return dictionary->EntryAtInline(static_cast<int32_t>(older & kShapeIndexMask));
        return nullptr;
    }
    // The stamp's part of KeptOverCalls, inline.
    [[gnu::always_inline]] bool MayBeKeptOverCalls(uint64_t held) const noexcept { return held >= movedNameStamp_; }
    // The stamp of an entry found kept over calls (KeptOverCalls): it holds
    // at every depth of the calls until the stamp is next moved (never one
    // of the stamps given: those stay below the range's half).
    static constexpr uint64_t kOverCallsBit = uint64_t{1} << (kNameStampBits - 1);
    uint64_t OverCallsStamp() const noexcept { return movedNameStamp_ | kOverCallsBit; }
    // Whether an entry kept under the stamp `held` (this interpreter's)
    // still is what the name stands for because only the pushes and pops
    // of XMIV call dictionaries and of NEW_DICT's dictionaries, and the
    // entries added to them, have moved the stamp since: the stamps given
    // since the last MoveNameStamp are never below the stamp that move gave,
    // and those given before it never come back. `name`: the kept name,
    // none of whose entries may be in a call dictionary (neither among the
    // names of the call dictionaries made nor added to one since, nor a
    // name NoteStampedLocal noted).
    bool KeptOverCalls(uint64_t held, const plat::String& name) {
        if (held < movedNameStamp_ || held > lastNameStamp_ || currentStack_ == &dictStack_) return false;
        const uint32_t mix = NameKeyOf(name).mix;
        return !MayBeCallName(mix) && !mivMayBeCallEntryName(mix) && !MayBeStampedLocal(mix);
    }
    // Notes a name added to a NEW_DICT dictionary on top under a stamp of
    // its own (the execution loop's kAddEntry): false where it is new among
    // those (the caller moves the stamp on, so that no name kept over
    // calls is one of them).
    bool NoteStampedLocal(uint32_t mix) noexcept {
        if (MayBeStampedLocal(mix)) return true;
        const uint32_t a = mix & 255u;
        const uint32_t b = (mix >> 8) & 255u;
        stampedLocals_[a >> 6] |= uint64_t{1} << (a & 63);
        stampedLocals_[b >> 6] |= uint64_t{1} << (b & 63);
        return false;
    }

    // Whether ExecuteCustom serves the codes the run-time library's call
    // routine and "@:Dupl" use (10274, 10277, 10280) with the dispatcher's own commands: only
    // then may the execution loop do that routine's work itself
    // (engine/XmivCall.h).
    bool ServesLibraryCommands() const noexcept { return servesLibraryCommands_; }

    // The execution loop's push and pop of an XMIV call dictionary
    // (engine/XmivCall.h), between BeginCallDictChange and
    // EndCallDictChange: names bound below call dictionaries stay bound
    // across them (see DeepBinding). `names`: the entries' names of a
    // pushed dictionary (NoteCallDictNames, before the push).
    void BeginCallDictChange() noexcept {
        if (dictStack_.GetChangeCount() != explainedChanges_) ++bindingEpoch_;
    }
    void NoteCallDictNames(const mivDictionary& dictionary) noexcept;
    void EndCallDictChange() noexcept { explainedChanges_ = dictStack_.GetChangeCount(); }
    // The push and pop of a call dictionary, each between the two above:
    // the pop of the dictionary a push put on the stack, where nothing else
    // has changed the stack since, gives the stack back the state stamp it
    // had before the push (see stackStamp_), so the names bound before the
    // call stay bound after it. PushCallDictionary moves `dictionary` onto
    // the stack; PopCallDictionary moves the top into `taken`. (`inPlace`:
    // the bytes moved where they lie, the push into the room on top of the
    // stack's block, the pop into a NIL `taken` with the stack's in-place
    // pop ready; the object left NIL, as a move leaves it.)
    template <bool inPlace = false>
    [[nodiscard]] mivResult PushCallDictionary(mivObject& dictionary);
    template <bool inPlace = false>
    void PopCallDictionary(mivObject& taken);
    // A dictionary pushed onto the dictionary stack the general way (a DICT
    // run, NEW_DICT) while no debugger is attached, and the top dictionary
    // taken off again (POP on the dictionary stack, no cursor set, no
    // debugger): done as the call dictionaries' push and pop are (its
    // names noted and its entry changes counted, see DeepBinding), so the
    // names bound below it stay bound and those bound before its push are
    // bound again after its pop. A dictionary with many entries is pushed
    // plainly (noting its names would cost more than a search saves).
    [[nodiscard]] mivResult PushNotedDictionary(mivObject& dictionary);
    void DropTopDictionary();
    // NEW_DICT's dictionary made in the storage of the last one
    // DropTopDictionary took off that nothing else held (and kept, up to
    // kSpareDictionaries) (its entries gone,
    // see mivDictionary::EmptyForReuse), where that one's block capacity is
    // the one asked for (`capacity` as NEW_DICT pops it) and no debugger is
    // attached: a recursion that makes a dictionary per call allocates
    // none. False, with `made` untouched, where there is none to take.
    bool TakeSpareDictionary(mivObject& made, int32_t capacity, const plat::String& name);
    // NEW_DICT's work once it has popped its operands (capacity not below
    // 0): the dictionary made (TakeSpareDictionary, else a new one) and
    // pushed (PushNotedDictionary).
    [[nodiscard]] mivResult PushNewDictionary(int32_t capacity, const plat::String& name);

    // Custom commands that change no name (the dispatcher's commands over
    // numbers and texts, and 141, which pushes a copy of an entry's object
    // found by its text; commands/AppInterpreter.cpp): the dispatcher
    // counts its runs (NoteCustomRun) and notes a run of such a command
    // (NoteNamesLeftAlone). The execution loop keeps the name stamp over a
    // CUSTOM whose handler ran the dispatcher exactly once, for such a
    // command (LeftNamesAlone; an override that runs other commands or
    // scripts first counts more runs or notes none).
    // The codes of such commands in the built-in dispatcher's table
    // (commands/Commands.h): only they note their runs, for every argument.
    static constexpr bool CustomLeavesNamesAlone(uint32_t code) noexcept {
        switch (code) {
        case 30: case 31: case 32: case 36:                          // abs, min, max, modulo
        case 40: case 41: case 42: case 43: case 44: case 45:        // sin .. atan
        case 46: case 47: case 48: case 49: case 50: case 51:        // .. log, sqrt
        case 90: case 91: case 92: case 93: case 94: case 95:        // comparisons
        case 100: case 101: case 102: case 103: case 104: case 105:  // arithmetic, combine
        case 110: case 111: case 112: case 113: case 114: case 115:  // texts: substring ..
        case 116: case 117: case 118: case 119: case 120:            // .. length .. find
        case 129: case 130: case 131: case 132: case 133: case 134:  // conversions, spans
        case 141:                                                    // an entry's copy by its text
        case 10279: case 10291:                                      // a text's char, size
            return true;
        default: return false;
        }
    }
    uint64_t CustomRuns() const noexcept { return customRuns_; }
    uint64_t NoteCustomRun() noexcept { return ++customRuns_; }
    void NoteNamesLeftAlone(uint64_t run) noexcept { namesLeftAloneRun_ = run; }
    bool LeftNamesAlone(uint64_t runsBefore) const noexcept {
        return customRuns_ == runsBefore + 1 && namesLeftAloneRun_ == customRuns_;
    }

protected:
    void SetServesLibraryCommands(bool serves) noexcept { servesLibraryCommands_ = serves; }

private:
    // Dictionary levels (from the top) a bound name may be found at.
    static constexpr int32_t kMaxBoundLevels = 4;
    // stackState: the dictionary stack's change count in the low bits, the
    // levels above the entry's in the top two (a count never reaches them).
    static constexpr int kLevelShift = 62;
    static constexpr uint64_t kCountMask = (uint64_t{1} << kLevelShift) - 1;
    static_assert(kMaxBoundLevels <= 4);
    // stackState of a slot with no bound entry: no level above, and a count
    // never reached.
    static constexpr uint64_t kUnbound = kCountMask;
    // A name's cache slot: its look-up key, and the entry it was last found
    // at (FindNameEntry) with what that answer rests on. The answer holds
    // while
    //   - the dictionary stack's change count is the same: no push, pop,
    //     move or new storage, so the stack elements from the top down to
    //     the entry's level are still where they were (boundObject and the
    //     elements above it). Their contents may still have been replaced
    //     in place, hence:
    //   - the entry's level still holds a DICT of the same dictionary (the
    //     pointer is compared first, so the dictionary is read only while a
    //     stacked object holds it), and each level above holds no
    //     dictionary now or the one it held. A version is given to one
    //     dictionary only (versions come from one process-wide source), so
    //     an equal version is the same dictionary, even one made where a
    //     freed one was; and
    //   - each of those dictionaries has the same version (no entry added,
    //     removed, renamed or reordered, no InvalidateIndex) and change
    //     count (no change of count, storage or order through the bare
    //     chunked-array operations either): the search would pass the same
    //     entries, and the entry is still at its address.
    // The elements from the top down to the entry's level must lie side by
    // side in the stack's storage (a flat stack; a chunked one is searched).
    struct NameCacheSlot {
        // Read by every FindNameEntry hit.
        const char16_t* chars = nullptr;  // identity of the cached text
        // The stack's change count at binding in the low bits; the number
        // of levels above the entry's in the top two (kUnbound: none
        // bound). Equal to the change count alone only for an entry bound
        // on the top level, the case FindNameEntry checks inline.
        uint64_t stackState = kUnbound;
        const mivObject* boundObject = nullptr;  // the stack element of the entry's level
        mivDictionary* boundDict = nullptr;
        uint64_t boundVersion = 0;
        mivDictEntry* entry = nullptr;
        uint64_t boundChanges = 0;
        // The name's hashes (NameKeyOf).
        uint32_t sum = 0;
        uint32_t mix = 0;
        plat::String text;  // holds the text, so it is not reused
        // The levels above the entry's, from the one just above it up to
        // the top: version 0 (no dictionary ever has it) for a level that
        // held no dictionary.
        uint64_t aboveVersions[kMaxBoundLevels - 1] = {};
        uint64_t aboveChanges[kMaxBoundLevels - 1] = {};
        // The name found on the top level in a dictionary with a shape
        // (mivDictionary::GetShape): the shape in the high bits, the entry's
        // index in the low kShapeIndexBits (0: none). While the top of the
        // stack is a dictionary of that shape, the entry at that index is the
        // answer, whichever dictionary it is (the call dictionaries of a
        // function, one per depth of a recursion, share their shape).
        uint64_t shapeBinding = 0;
    };
    static constexpr int kShapeIndexBits = 24;
    static constexpr uint64_t kShapeIndexMask = (uint64_t{1} << kShapeIndexBits) - 1;
    // The shape binding of an entry at `index` of a dictionary of `shape`
    // (0 where the index does not fit).
    static uint64_t ShapeBindingOf(uint64_t shape, int32_t index) noexcept {
        return shape != 0 && static_cast<uint64_t>(index) <= kShapeIndexMask
                   ? shape << kShapeIndexBits | static_cast<uint64_t>(index)
                   : 0;
    }

    // 256 slots of 128 bytes, in 128 sets of two: room for the names of a
    // loop and of the run-time library routines its XMIV calls run. A
    // text's set comes from its address, so which names share a set
    // depends on where their texts lie; with two ways, two names of one set
    // no longer turn each other out on every pass (with one, a loop's
    // figures moved by a third with the memory layout alone).
    static constexpr uint32_t kNameCacheSize = 256;
    static constexpr uint32_t kNameCacheSets = kNameCacheSize / 2;
    static_assert(sizeof(NameCacheSlot) == 128);
    // The first slot of a text's set: a multiplicative hash of the text's
    // address (the top bits of the product depend on all the bits of the
    // 16-byte aligned address below them).
    static uint32_t SetIndex(const char16_t* chars) noexcept {
        const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(chars));
        return ((bits * 0x9E3779B1u) >> (32 - 7)) << 1;
    }
    static_assert(kNameCacheSets == 1u << 7);
    // The slot of the set that holds the text; the second slot when neither
    // does (the caller's compare then misses).
    [[gnu::always_inline]] uint32_t WayOf(const char16_t* chars) const noexcept {
        const uint32_t first = SetIndex(chars);
        return first + (nameCache_[first].chars != chars ? 1u : 0u);
    }
    // Whether the slot holds the text with its entry bound on the top level
    // of the stack as it is. One compare covers the stack's state and that
    // the entry was found on the top level (see stackState); the state's
    // stamp holds while the stack's change count is the one it was given at.
    [[gnu::always_inline]] bool TopBindingFound(const NameCacheSlot& slot, const char16_t* chars) const noexcept {
        if (slot.chars != chars || slot.stackState != stackStamp_ || dictStack_.GetChangeCount() != stampedChanges_)
            return false;
        const mivObject* held = slot.boundObject;
        const mivDictionary* dictionary = slot.boundDict;
        return held->GetType() == mivType::DICT && held->GetDictionary() == dictionary &&
               dictionary->GetVersion() == slot.boundVersion && dictionary->GetChangeCount() == slot.boundChanges;
    }
    // Whether a slot's entry bound below the top level still holds.
    inline bool DeepBindingHolds(const NameCacheSlot& slot) const noexcept;
    // Whether a slot's entry bound on the top level is still the answer
    // although the stack has changed: the top element is the one the entry's
    // dictionary was found at and holds that dictionary, unchanged (pushes
    // and pops that leave a call's kept dictionary where it was, as the
    // calls of a loop do).
    inline bool TopBindingHolds(const NameCacheSlot& slot) const noexcept;

    // A name bound below call dictionaries (those of XMIV calls made by the
    // execution loop, mivDictionary::callOwner): a recursion puts one on
    // the stack per call, and a search for a global name would pass them
    // all, so such a binding is checked without looking at the levels
    // above the entry's. The answer holds while
    //   - the dictionary stack has changed only by the execution loop's
    //     pushes and pops of call dictionaries since the binding (bindingEpoch_
    //     moves on with any other change: its change count is compared with
    //     explainedChanges_, and while the dictionary stack is the current
    //     stack its elements may be changed in place, so that is excluded,
    //     and making it current moves the epoch on), so the levels from the
    //     bottom to the entry's hold what they held and those pushed since
    //     are call dictionaries;
    //   - the name is not among the names of any call dictionary pushed so
    //     far (callNames_, a mask of two bits per name; a new name moves the
    //     epoch on) and no call dictionary's entries have changed
    //     (mivCallDictionaryEdits): the call dictionaries above the entry's
    //     level, then and now, do not have it;
    //   - the entry's dictionary and the other levels above it at the
    //     binding that are not call dictionaries (at most kMaxDeepOthers,
    //     found at their positions from the bottom) hold what they held
    //     (the same dictionaries, with their versions and change counts, or
    //     no dictionary). Only the slow path reads these.
    static constexpr int32_t kMaxDeepOthers = 3;
    struct DeepBinding {
        const char16_t* chars = nullptr;  // the slot's text when bound (null: none)
        uint64_t epoch = 0;
        uint64_t edits = 0;
        mivDictEntry* entry = nullptr;
        int32_t position = 0;  // of the entry's level, from the bottom
        int32_t others = 0;
        struct Level {
            int32_t position = 0;
            const mivDictionary* dict = nullptr;  // null: no dictionary
            uint64_t version = 0;
            uint64_t changes = 0;
        } levels[kMaxDeepOthers + 1];  // [0]: the entry's level
        // The slot's shape binding before its last one (a parameter's name
        // used by two functions, whose calls alternate), independent of
        // the fields above.
        uint64_t olderShapeBinding = 0;
    };
    // The entry a slot's shape bindings (NameCacheSlot::shapeBinding and
    // the older one) give with the stack as it is; null for none.
    [[gnu::always_inline]] mivDictEntry* ShapeBoundEntry(const NameCacheSlot& slot, uint64_t older) const noexcept {
        if ((slot.shapeBinding | older) == 0) return nullptr;
        const mivObject* top = dictStack_.TopRun(1);
        if (top == nullptr || top->GetType() != mivType::DICT) return nullptr;
        const mivDictionary* dictionary = top->GetDictionary();
        const uint64_t shape = dictionary->GetShape();
        if (shape == 0) return nullptr;
        if ((slot.shapeBinding >> kShapeIndexBits) == shape)
            return dictionary->EntryAt(static_cast<int32_t>(slot.shapeBinding & kShapeIndexMask));
        if ((older >> kShapeIndexBits) == shape)
            return dictionary->EntryAt(static_cast<int32_t>(older & kShapeIndexMask));
        return nullptr;
    }
    // Notes a shape binding of the slot (0: none), the one it replaces kept
    // as the older.
    static void NoteShapeBinding(NameCacheSlot& slot, DeepBinding& deep, uint64_t binding) noexcept {
        if (binding == 0 || binding == slot.shapeBinding) return;
        if ((binding >> kShapeIndexBits) != (slot.shapeBinding >> kShapeIndexBits))
            deep.olderShapeBinding = slot.shapeBinding;
        slot.shapeBinding = binding;
    }
    bool DeepCallBindingHolds(const DeepBinding& binding) const noexcept;
    // SetCurrentStack's notes on the dictionary stack: as it becomes
    // current, and as it stops being current (the epoch moves on unless it
    // holds what it held, less what explained pops took off).
    void SnapDictStack() noexcept;
    void LeaveDictStack() noexcept;
    // Whether a name's hash may be one of callNames_.
    bool MayBeStampedLocal(uint32_t mix) const noexcept {
        const uint32_t a = mix & 255u;
        const uint32_t b = (mix >> 8) & 255u;
        return ((stampedLocals_[a >> 6] >> (a & 63)) & 1u) != 0 &&
               ((stampedLocals_[b >> 6] >> (b & 63)) & 1u) != 0;
    }
    bool MayBeCallName(uint32_t mix) const noexcept {
        const uint32_t a = mix & 255u;
        const uint32_t b = (mix >> 8) & 255u;
        return ((callNames_[a >> 6] >> (a & 63)) & 1u) != 0 && ((callNames_[b >> 6] >> (b & 63)) & 1u) != 0;
    }
    // Whether the native stack of the calling thread is nearly used up
    // (less than the reserve left). The range is that of the thread the
    // interpreter last ran on, found again when it runs on another.
    [[gnu::always_inline]] bool NativeStackLow() noexcept {
        const uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (sp >= stackLow_ && sp < stackHigh_ && sp - stackLow_ >= stackReserve_) return false;
        return NativeStackLowSlow(sp);
    }
    bool NativeStackLowSlow(uintptr_t sp) noexcept;

    // The stamp of the dictionary stack's state (see stackStamp_).
    uint64_t StackStamp() noexcept {
        if (dictStack_.GetChangeCount() != stampedChanges_) {
            stampedChanges_ = dictStack_.GetChangeCount();
            stackStamp_ = nextStackStamp_++;
        }
        return stackStamp_;
    }

    // FindNameEntry past the inline check: a name in the second slot of its
    // set bound on the top level, or one bound below it (a routine of the
    // run-time library under the script's variables), checked in a small
    // function that needs no registers of its caller's kept; then
    // FindNameEntrySlow.
    [[gnu::noinline]] mivDictEntry* FindNameEntryNext(const plat::String& name);
    // The rest of FindNameEntry: the entry of a name bound on the top level
    // of a stack changed since, below call dictionaries or in the call
    // dictionary on top, or SearchName.
    mivDictEntry* FindNameEntrySlow(const plat::String& name);
    // Searches the dictionary stack for the name and binds it when it can.
    [[gnu::noinline]] mivDictEntry* SearchName(const plat::String& name);

    // Executes an object built by a run entry and reports its code to the
    // debugger.
    [[nodiscard]] mivResult RunObject(mivObject& object);

    // NameKeyOf for a name in neither slot of its set: gives it a slot of
    // the set (an empty one, else the two in turn), with what the kept
    // names hold for it, else hashed.
    const mivNameKey& NameKeyMiss(const plat::String& name);

    // The names turned out of their slots while their texts are held
    // elsewhere (a script with more names than the cache has slots): each
    // with its hashes and an entry bound on the top level, as its slot held
    // them. A name met again is answered from here while that binding holds
    // (on the conditions of NameCacheSlot), else bound in the dictionary on
    // top with the kept hashes, and only else given a slot back and
    // searched: it is not hashed again. Made once enough names have been
    // turned out (Interpreter.cpp).
    struct KeptNames;

    // Destroyed after every other member (it comes first): once the stacks
    // and tables have let go of what they held, the reference cycles left
    // behind are reclaimed.
    struct CycleReclaimer {
        CycleReclaimer() = default;
        CycleReclaimer(const CycleReclaimer&) = delete;
        CycleReclaimer& operator=(const CycleReclaimer&) = delete;
        ~CycleReclaimer() { mivCollectCycles(); }
    } cycleReclaimer_;

    // Fields. Members are destroyed in reverse order: the failed objects and
    // the link table go before the stacks above them, whose objects may
    // reach the link table's dictionaries when they are released.
    uint32_t flags_ = 0;
    mivObjectStack* currentStack_;
    mivOperandStack objectStack_;
    mivOperatorStack operatorStack_;
    mivDictStack dictStack_;
    mivAttachedProcTable aprocA_;
    mivAttachedProcTable aprocB_;
    mivDictLinkTable linkTable_;
    mivObjectStack failedObjects_;
    int32_t displayCounter_ = 0;
    int32_t textOffset_ = 0;
    int32_t tokenLength_ = 0;
    int32_t sourceIndex_ = -1;
    int32_t debugSourceIndex_ = -1;

    int32_t nativeDepth_ = 0;
    uintptr_t stackLow_ = 0;
    uintptr_t stackHigh_ = 0;
    uintptr_t stackReserve_ = 0;
    int32_t maxDepth_ = kDefaultMaxDepth;
    // The bound less the nesting depth (kept instead of the depth, so that
    // the checks of the hot paths are one compare).
    int32_t depthRoom_ = kDefaultMaxDepth;
    mivFrameStack frames_;
    mivControlStack controls_;
    NameCacheSlot nameCache_[kNameCacheSize];
    // Per set: the slot the next miss replaces when both are taken.
    uint8_t nextWay_[kNameCacheSets] = {};
    std::unique_ptr<KeptNames> keptNames_;
    mivNameKey scratchKey_{std::u16string_view()};
    bool servesLibraryCommands_ = false;
    uint64_t customRuns_ = 0;
    uint64_t namesLeftAloneRun_ = 0;
    uint64_t nameStamp_ = ++mivNameStampSource << kNameStampBits;
    uint64_t lastNameStamp_ = nameStamp_;
    uint64_t movedNameStamp_ = nameStamp_;  // the last MoveNameStamp's
    uint64_t bindingEpoch_ = 1;
    uint64_t explainedChanges_ = 0;
    uint64_t callNames_[4] = {};
    // The names NoteStampedLocal noted, two bits each (as callNames_).
    uint64_t stampedLocals_[4] = {};
    // The dictionaries the dictionary stack held (bottom first) when it
    // became the current stack (SnapDictStack; snapCount_ -1: none noted).
    static constexpr int32_t kSnapLevels = 64;
    int32_t snapCount_ = -1;
    const mivDictionary* snap_[kSnapLevels] = {};
    DeepBinding deepBindings_[kNameCacheSize];
    // The state of the dictionary stack, as the name bindings see it: a
    // stamp given to each state the stack is found in (a new one whenever
    // its change count has moved since the last stamp: stampedChanges_),
    // so one stamp stands for one state only: the same elements at the same
    // places (their contents may still have been replaced in place, which
    // the bindings check). The one way back to an earlier stamp is the pop
    // of a call dictionary (PopCallDictionary) that finds the stack in the
    // very state its push left (the push's stamp, with nothing changed
    // since) and the elements below where they were before the push.
    uint64_t stackStamp_ = 0;
    uint64_t stampedChanges_ = ~uint64_t{0};
    uint64_t nextStackStamp_ = 1;
    // A push of a call dictionary: the stamps before and after it, the
    // place of the top element before it, and the stack's count before it.
    struct CallPush {
        uint64_t before;
        uint64_t after;
        const mivObject* top;
        int32_t count;
    };
    // The pushes, the oldest first: callPushCount_ of them in the
    // callPushRoom_ places of callPushData_ (an array of its own rather than
    // a vector, so that the push's append stays inline: only
    // GrowCallPushes, when the room is used up, is a call).
    std::unique_ptr<CallPush[]> callPushData_;
    uint32_t callPushCount_ = 0;
    uint32_t callPushRoom_ = 0;
    void GrowCallPushes();
    // The pushes above the stack's count (their dictionaries gone since,
    // taken off another way) forgotten.
    [[gnu::always_inline]] void DropCallPushesFrom(int32_t count) noexcept {
        while (callPushCount_ != 0 && callPushData_[callPushCount_ - 1].count >= count) --callPushCount_;
    }
    // The stamp a push from a state (`before`) gave, with the place of the
    // element it pushed: a push from that state that puts its element
    // there again gives the same stamp (PushCallDictionary).
    struct CallPushMemo {
        uint64_t before = 0;
        uint64_t after = 0;
        const mivObject* top = nullptr;
    };
    static constexpr uint64_t kCallPushMemos = 64;
    CallPushMemo callPushMemo_[kCallPushMemos];
    // The dictionaries DropTopDictionary kept for TakeSpareDictionary, the
    // newest last (a recursion's calls drop as many as they nest in turn).
    static constexpr int32_t kSpareDictionaries = 16;
    mivObject spareDictionaries_[kSpareDictionaries];
    int32_t spareCount_ = 0;
};

// The push and pop of a call dictionary (see the declarations), inline in
// the execution loop's calls.
template <bool inPlace>
[[gnu::always_inline]] inline mivResult mivInterpreter::PushCallDictionary(mivObject& dictionary) {
    const int32_t count = dictStack_.GetCount();
    // Pushes whose dictionaries have gone since (taken off another way).
    DropCallPushesFrom(count);
    const uint64_t before = StackStamp();
    const mivObject* top = dictStack_.TopRun(1);
    mivResult result = mivRC::SUCCESS;
    if constexpr (inPlace) {
        auto* slot = static_cast<mivObject*>(dictStack_.TryPushStorage<true>());
        std::memcpy(static_cast<void*>(slot), static_cast<const void*>(&dictionary), sizeof(mivObject));
        new (&dictionary) mivObject();
        slot->ResetPosition();
    } else {
        result = dictStack_.Push(dictionary);
    }
    if (result != mivRC::SUCCESS || top == nullptr) return result;
    // A push from the same state that puts the new top where an earlier
    // one put it leaves the elements at the places that push left them
    // (only the top's content may differ, as a replacement in place would
    // leave it): the state takes that push's stamp again.
    const mivObject* pushed = dictStack_.TopRun(1);
    CallPushMemo& memo = callPushMemo_[before % kCallPushMemos];
    if (pushed != nullptr && memo.before == before && memo.top == pushed) {
        stackStamp_ = memo.after;
        stampedChanges_ = dictStack_.GetChangeCount();
    } else if (pushed != nullptr) {
        memo = {before, StackStamp(), pushed};
    }
    if (callPushCount_ == callPushRoom_) GrowCallPushes();
    callPushData_[callPushCount_++] = CallPush{before, StackStamp(), top, count};
    return result;
}

template <bool inPlace>
[[gnu::always_inline]] inline void mivInterpreter::PopCallDictionary(mivObject& taken) {
    const int32_t count = dictStack_.GetCount();
    DropCallPushesFrom(count);
    // The push of the top dictionary, if the stack is as it left it.
    bool back = false;
    CallPush push{};
    if (callPushCount_ != 0 && callPushData_[callPushCount_ - 1].count == count - 1) {
        push = callPushData_[--callPushCount_];
        back = push.after == StackStamp();
    }
    if constexpr (inPlace) {
        std::memcpy(static_cast<void*>(&taken), static_cast<const void*>(dictStack_.TopRun(1)), sizeof(mivObject));
        dictStack_.PopInPlace(1);
    } else {
        static_cast<void>(dictStack_.Pop(taken));
    }
    if (back && dictStack_.TopRun(1) == push.top) {
        stackStamp_ = push.before;
        stampedChanges_ = dictStack_.GetChangeCount();
    }
}

// Runs intrinsic command `code` (100..147; other codes do nothing and
// succeed) on the interpreter (engine/Intrinsics.cpp).
[[nodiscard]] mivResult mivExecuteIntrinsic(uint32_t code, mivInterpreter& interpreter);

// Whether SET_CUR_ACT may give the action to an object of the type:
// SUCCESS or BAD_OBJ_VAL (the custom-type handler decides for NIL and
// types above 16).
[[nodiscard]] mivResult mivCheckAction(uint8_t action, uint8_t type);

// Executes element `index` of a sequence in place. The element is looked up
// again after its action (the action may have changed the sequence), and
// the steps that need the object after the action are skipped when the
// sequence no longer has that element. The caller holds a reference on the
// sequence. An index beyond the current end does nothing and succeeds.
[[nodiscard]] mivResult mivExecuteElement(mivSequence& sequence, int32_t index, mivInterpreter& interpreter);

// Runs the elements of a sequence as a procedure body: holds a reference on
// the sequence meanwhile, executes each element in place up to the count
// taken at the start (stopping early at the current end), and consumes
// GO_END (a non-zero INT popped ends the body with SUCCESS).
[[nodiscard]] mivResult mivRunSequence(mivSequence& sequence, mivInterpreter& interpreter);
