// mivAppInterpreter: the interpreter of the application shells.
//
// Adds to mivInterpreter the built-in command dispatcher (ExecuteCustom: one
// switch over the code table MIV_BUILTIN_COMMANDS of commands/Commands.h,
// library codes to the invoker), the state records of the built-in
// commands, the custom-command library slot table with the library API
// object and the host callback, and the tolerance of the two language
// marker commands "@@MIV-V1@@" and "@@XMIV-V1@@".
//
// Command state records (GetCommandState / SetCommandState):
//   63        mivDateRecord*       (Set copies its 12 meaningful bytes)
//   64        uint8_t[16]          (a 16-byte time record; Set copies 16 bytes)
//   121..126  plat::String*        the field delimiter set (Set does nothing)
//   127       (Get null)           Set: the delimiter set takes *(plat::String*)
//   162       mivCompileContext*   Set stores the pointer
//   163, 164  mivLibrarySlotTable* (Set does nothing)
//   170       qelStringList*       Set replaces the list by a copy of the given one
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/LibraryInvoker.h"
#include "engine/Interpreter.h"
#include "foundation/StringList.h"
#include "platform/String.h"

// The base date of commands 61 and 63: a date value (days since the epoch
// of the date format, as a double) and a status (0 = valid).
struct mivDateRecord {
    double date = 0.0;
    int32_t status = 0;
    int32_t reserved = 0;
};

class mivAppInterpreter : public mivInterpreter {
public:
    // Marker commands that the source loader wraps around included texts.
    static constexpr std::u16string_view kMivMarker = u"@@MIV-V1@@";
    static constexpr std::u16string_view kXmivMarker = u"@@XMIV-V1@@";

    mivAppInterpreter();
    // Unloads the libraries still loaded in slots 1..127.
    ~mivAppInterpreter() override;

    void* GetCommandState(uint32_t code) override;
    void SetCommandState(uint32_t code, void* state) override;
    // The dispatcher: built-in commands and inline commands by code, codes
    // with bit 31 set to the library invoker, UNDEFINED_CUST for the rest.
    [[nodiscard]] mivResult ExecuteCustom(uint32_t code) override;
    // The dispatcher's command for `code` where it changes no name and
    // ExecuteCustom is this class's own (no subclass overrides it).
    [[nodiscard]] CustomCommand DirectCustom(uint32_t code) override;
    // The dispatcher's command for `code` where it changes no name, as
    // DirectCustom gives it, whether or not ExecuteCustom is overridden: for
    // a subclass whose override passes `code` to the dispatcher as it is.
    [[nodiscard]] static CustomCommand DispatcherCommand(uint32_t code) noexcept;
    // Accepts the two marker commands (result SUCCESS, true); any other
    // name keeps NO_DICT_ITEM (false).
    bool UnknownCommand(const mivObject& object, mivResult& result) override;

    // --- host application and libraries ---
    // Stores the host callback and its argument (null clears).
    void SetHostCallback(mivHostCallback callback, void* argument) noexcept {
        libraries_.hostCallback = callback;
        libraries_.hostArgument = argument;
    }
    mivHostCallback GetHostCallback() const noexcept { return libraries_.hostCallback; }
    void* GetHostArgument() const noexcept { return libraries_.hostArgument; }
    mivLibrarySlotTable& GetLibrarySlots() noexcept { return libraries_; }
    // Called by command 163 with the reason when a library cannot be used;
    // a shell writes it to its log. Nothing by default.
    virtual void LibraryNotLoaded(const plat::String& reason) { static_cast<void>(reason); }
    // Called by command 162 when a script file it ran ended with an error:
    // the path as given and the result; compiler is the compilation that
    // ran a text (its last error holds the place), null for compiled code.
    // A shell's report names the innermost failing script. Nothing by
    // default.
    virtual void ScriptFileFailed(const plat::String& path, mivResult result,
                                  const mivCompileContext* compiler) {
        static_cast<void>(path);
        static_cast<void>(result);
        static_cast<void>(compiler);
    }
    // Called by command 162 with the path of a script file it has read,
    // before running it: a shell whose log must never append to a file
    // its run reads notes it. Nothing by default.
    virtual void ScriptFileRead(const plat::String& path) { static_cast<void>(path); }
    mivLibraryApi& GetLibraryApi() noexcept { return libraries_.api; }

    // --- command state ---
    const plat::String& GetFieldDelimiters() const noexcept { return fieldDelimiters_; }
    qelStringList& GetStringList() noexcept { return stringList_; }

    // --- helpers of the inline commands ---
    // Pops the top of the object stack and executes it.
    [[nodiscard]] mivResult PopAndExecute();
    // Repeat clause of the do loop: executes the next object (it leaves the
    // count), then pops an INT limit, or a NULL for no limit (0x7FFFFFFF).
    [[nodiscard]] mivResult PopRepeatCount(uint32_t& limit);
    // For clause: pops the CMD naming the loop variable, then three times
    // executes the next object and pops an INT: from, to, step.
    [[nodiscard]] mivResult PopForRange(plat::String& name, int32_t& from, int32_t& to, int32_t& step);
    // With clause: pops the CMD naming the element variable, then a SEQ or
    // PROC; a PROC is executed and the SEQ or PROC it leaves is popped
    // instead. `holder` keeps the walked sequence alive for the loop.
    [[nodiscard]] mivResult PopWithSequence(plat::String& name, mivObject& holder);
    // While clause: pops the condition object.
    [[nodiscard]] mivResult PopWhileCondition(mivObject& condition);
    // The topmost entry with the name takes a copy of the object; without
    // one, an entry is added to the top dictionary (EMPTY_STACK when the
    // dictionary stack has no dictionary).
    [[nodiscard]] mivResult SetVariable(std::u16string_view name, const mivObject& value);
    // Copies the topmost entry with the name out when it holds an INT.
    bool GetIntVariable(std::u16string_view name, mivObject& out);
    // The inline commands' deep copy: containers, strings and buffers are
    // duplicated, procedures shared. Data nested deeper than
    // mivObject::kMaxNesting gives BAD_OBJ_VAL (destination unchanged).
    [[nodiscard]] mivResult DeepCopy(mivObject& destination, const mivObject& source);

private:
    plat::String fieldDelimiters_{u" "};
    mivDateRecord baseDate_;
    uint8_t timeRecord_[16] = {};
    qelStringList stringList_;
    mivCompileContext* compiler_ = nullptr;
    mivLibrarySlotTable libraries_;
};
