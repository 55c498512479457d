// The custom-command library slots of the application interpreter, the
// invoker that runs a library command, and the loading and freeing of
// libraries (built-in commands 163 and 164, declared in commands/Commands.h).
//
// A library command code is 0x80000000 | slot << 24 | ordinal: the slot
// (1..127) in bits 24 to 30, the ordinal in the low 24 bits. Slot 0 is never
// used. A library is an ELF shared object exporting "mivGetCCMapping"; the
// command of ordinal n (1..65535) is its symbol "mivOrdinal_n"
// (include/xmiv/mivlib.h).
#pragma once

#include <cstdint>

#include "commands/LibraryApi.h"
#include "engine/ResultCodes.h"
#include "include/xmiv/mivlib.h"
#include "platform/Library.h"

class mivInterpreter;

// The host application's callback (built-in command 165).
using mivHostCallback = int (*)(void*);

struct mivLibrarySlotTable {
    static constexpr int kSlots = 128;
    void* handles[kSlots] = {};      // library handles; slot 0 unused
    uint32_t versions[kSlots] = {};  // interface versions (signed values as their bits)
    // Commands of each slot's library running now (a command may run script
    // text, which may free the library), and a library that command 164
    // freed while one of them ran: it is unloaded once the last of them has
    // returned, and its slot is not given to another library before.
    uint32_t running[kSlots] = {};
    void* freeAfterRun[kSlots] = {};
    // The one API object of the interpreter: its table installed here,
    // version and interpreter filled when it is handed out.
    mivLibraryApi api{};
    mivHostCallback hostCallback = nullptr;
    void* hostArgument = nullptr;

    mivLibrarySlotTable() noexcept { api.ops = &mivLibraryApiOperations; }
    mivLibrarySlotTable(const mivLibrarySlotTable&) = delete;
    mivLibrarySlotTable& operator=(const mivLibrarySlotTable&) = delete;
};

// Slot and ordinal of a library command code.
inline uint32_t mivLibrarySlotOf(uint32_t code) noexcept { return (code >> 24) & 0x7Fu; }
inline uint32_t mivLibraryOrdinalOf(uint32_t code) noexcept { return code & 0x00FFFFFFu; }

// The name of the script's error hook for library commands.
inline constexpr char16_t kMivLibraryErrorHook[] = u"_@LIB@_ERRCMD";

// Runs the library command of a code with bit 31 set. An empty slot gives
// NO_LOADED_LIB; an ordinal the library does not export (or outside
// 1..65535) gives NO_LIB_ACCESS. A LIBERR result runs the error hook when
// the script defines one, with the ordinal as an INT on the object stack;
// the hook's result then replaces LIBERR.
[[nodiscard]] mivResult mivInvokeLibraryCommand(mivInterpreter& interpreter, uint32_t code,
                                  mivLibrarySlotTable& slots);

// Command 163 leaves the reason why a library could not be used in
// mivLastFileErrorText (commands/FileCommands.h), where file commands leave
// theirs, and empties it when the library loads: the loader's own text for
// a missing file, a file that is no shared object or a symbol the library
// needs that nothing defines (slot result -1), for a library without
// "mivGetCCMapping" (NOT_LIB), and a note of the interface version for a
// library newer than this system (slot result -3). A shell copies it into
// its run log.

// Unloads every library of slots 1..127 and empties the slots. Inline: an
// interpreter destroyed without having loaded a library runs no code of the
// library loader.
inline void mivFreeLibrarySlots(mivLibrarySlotTable& table) noexcept {
    for (int slot = 1; slot < mivLibrarySlotTable::kSlots; ++slot) {
        if (table.handles[slot] != nullptr) plat::FreeLibrary(table.handles[slot]);
        table.handles[slot] = nullptr;
        table.versions[slot] = 0;
    }
}

