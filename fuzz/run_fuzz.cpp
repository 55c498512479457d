// Fuzz target for MIV text compiled and run by the application interpreter
// with the built-in command library: whatever a script does with strings,
// sequences, dictionaries, buffers, numbers, fields, patterns and control
// flow must end with a result code or a fatal error, never with a crash, a
// read or write outside a buffer, undefined behaviour or a leak (reference
// cycles included: each input runs in an interpreter of its own, which
// reclaims them when it goes).
//
// The run is kept to the process: commands that touch files, folders,
// processes, the console, dialogs, libraries or the host, or that sleep,
// are refused (they answer GENERAL_ERR). It is kept short: after 20000
// actions, or once more than 64 MiB are allocated, the debug slot's abort
// flag ends it. Executions nest at most 1000 deep.
//
// Input: the text, one byte one character (bytes 0x80..0xFF are Latin-1).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "foundation/FatalError.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"

namespace {

// Commands that reach outside the process or wait.
bool Refused(uint32_t code) {
    if ((code & 0x80000000u) != 0) return true;  // library commands
    switch (code) {
    case 1:    // debug break
    case 6:    // sleep
    case 18:   // beep
    case 150:  // read file
    case 151:  // write file
    case 153:  // set the current folder
    case 155:  // path exists
    case 156:  // console
    case 157:
    case 158:
    case 159:  // list a folder
    case 160:  // programs
    case 161:
    case 162:
    case 163:  // libraries
    case 164:
    case 165:  // the host
    case 170:  // dialogs and boxes
    case 171:
    case 172:
    case 180:
    case 181:
    case 200:  // create a folder
    case 202:  // long path
    case 203:  // unique file name
    case 220:  // copy, rename, delete, attributes and times
    case 221:
    case 222:
    case 223:
        return true;
    default:
        return false;
    }
}

class FuzzInterpreter : public mivAppInterpreter {
public:
    mivResult ExecuteCustom(uint32_t code) override {
        if (Refused(code)) return mivRC::GENERAL_ERR;
        return mivAppInterpreter::ExecuteCustom(code);
    }
};

// Ends the run past the action or memory budget.
class Budget : public mivDebugHooks {
public:
    void OnAction(const mivObject&, int32_t) override {
        if (++actions_ > 20000 || __sanitizer_get_current_allocated_bytes() > (64u << 20))
            SetAbort(true);
    }

private:
    uint32_t actions_ = 0;
};

// Answers every box with Cancel, showing nothing.
class QuietBoxes : public plat::MessageBoxService {
public:
    int Show(const plat::String&, const plat::String&, uint32_t) override { return plat::IDCANCEL; }
};

}  // namespace

// One allocation larger than 256 MiB fails (malloc answers null, which the
// system's allocation loop turns into its fatal error 1 once the Memory
// Alert is cancelled) instead of mapping that much between two budget
// checks; the address sanitizer reads these options at start.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));

    static QuietBoxes boxes;
    plat::ScopedMessageBoxService quiet(&boxes);
    Budget budget;
    mivScopedDebugSlot slot(&budget);
    {
        FuzzInterpreter in;
        in.SetMaxDepth(1000);
        mivObject globals;
        globals.Set(mivCreate::DICT, mivValue(0u));
        Check(in.GetDictStack().Push(globals) == mivRC::SUCCESS);
        mivCompileContext context;
        context.SetInterpreter(&in);
        qelGuardedEntry([&] {
            const uint32_t result = context.Compile(text.c_str());
            // A result code, or one of the control codes a script may leave.
            (void)result;
        }, [](qelFatalError&) {});
        Check(context.inclusions.GetCount() == 0);
        Check(context.currentParseList == nullptr);
    }
    return 0;
}
