// The debug slot: the one process-wide place through which the engine
// reports what it does to a debugger (the debug dialog).
//
// The slot is empty unless debugging is on; every report site tests the
// pointer once and does nothing more when it is null:
//
//     if (mivDebugHooks* debug = mivDebugSlot) debug->OnAction(object, mivDebugAction::CREA);
//
// The abort flag is a plain field of the interface, so the abort checks of
// push, pop and execution cost one load once the pointer is known.
#pragma once

#include <cstdint>

#include "engine/ResultCodes.h"

class mivObject;
class mivCompileContext;
class mivInclusionTable;

// Action codes of the per-action report.
namespace mivDebugAction {
inline constexpr int32_t ERROR_REPORT = -1;  // notify action of an error report
inline constexpr int32_t CREA = 1;           // object creation
inline constexpr int32_t EXEC = 2;           // execution
inline constexpr int32_t PUSH = 3;           // push onto an object stack
inline constexpr int32_t PULL = 4;           // pop from an object stack
inline constexpr int32_t BREAK = 10;         // break or error message ("*** BREAK")
}  // namespace mivDebugAction

// What the engine asks of a debugger. The debug dialog implements it; tests
// install recorders of their own.
class mivDebugHooks {
public:
    virtual ~mivDebugHooks() = default;

    // The per-action report (codes above). May pause in a message loop and
    // may set the abort flag meanwhile.
    virtual void OnAction(const mivObject& object, int32_t action) = 0;

    // Call depth: +1 when a named dictionary entry or a linked name starts
    // executing, -1 when it returns.
    virtual void AddDepth(int32_t delta) { (void)delta; }
    // Shows a result code.
    virtual void SetReturnCode(mivResult code) { (void)code; }
    // Forwards an object and an action (-1: error report) to the trace viewer.
    virtual void NotifyAction(const mivObject& object, int32_t action) {
        (void)object;
        (void)action;
    }
    // Sets or clears the paused state and clears the silent state; returns
    // the previous paused state.
    virtual bool SetPaused(bool paused) {
        (void)paused;
        return false;
    }
    // Silent: no tracing and no pausing.
    virtual void SetSilent(bool silent) { (void)silent; }
    // The call depth at which a skip ends; -1 for none.
    virtual void SetSkipDepth(int32_t depth) { (void)depth; }
    // True when silent, not paused and no skip depth is set.
    virtual bool IsRunningSilently() const { return false; }
    // A compilation starts a source: its inclusion table and its text, with
    // the debug source index they get.
    virtual void ReportInclusions(const mivInclusionTable* table, int32_t sourceIndex) {
        (void)table;
        (void)sourceIndex;
    }
    virtual void ReportSource(const char16_t* text, int32_t sourceIndex) {
        (void)text;
        (void)sourceIndex;
    }
    // The compile context used for line look-ups and typed commands.
    virtual void SetCompiler(mivCompileContext* compiler) { (void)compiler; }

    // While set, pushes, pops and executions answer ABORT. The shell clears
    // it when its outermost run returns, so the next script is not aborted.
    bool IsAborting() const noexcept { return abort_; }
    void SetAbort(bool abort) noexcept { abort_ = abort; }

private:
    bool abort_ = false;
};

// The slot itself: null unless debugging is on.
inline mivDebugHooks* mivDebugSlot = nullptr;

// Empties (or fills) the slot for a scope and restores the previous content;
// used where code must run without debugging and by tests.
class mivScopedDebugSlot {
public:
    explicit mivScopedDebugSlot(mivDebugHooks* hooks) noexcept : saved_(mivDebugSlot) {
        mivDebugSlot = hooks;
    }
    ~mivScopedDebugSlot() { mivDebugSlot = saved_; }
    mivScopedDebugSlot(const mivScopedDebugSlot&) = delete;
    mivScopedDebugSlot& operator=(const mivScopedDebugSlot&) = delete;

private:
    mivDebugHooks* saved_;
};

// True when a debugger is present and has asked to abort; the check of
// push, pop and execution.
inline bool mivDebugAbortRequested() noexcept {
    const mivDebugHooks* debug = mivDebugSlot;
    return debug != nullptr && debug->IsAborting();
}
