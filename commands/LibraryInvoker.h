// The custom-command library slots of the application interpreter and the
// invoker that runs a library command.
//
// A library command code is 0x80000000 | slot << 24 | ordinal: the slot
// (1..127) in bits 24 to 30, the ordinal in the low 24 bits. Slot 0 is never
// used. Until custom-command libraries can be loaded every slot is empty and
// the invoker answers NO_LOADED_LIB.
#pragma once

#include <cstdint>

#include "engine/ResultCodes.h"

class mivInterpreter;

// The API object that custom-command libraries and the host application
// receive: its table of operations, the interface version in use and the
// interpreter. The interpreter's constructor installs only the table; the
// invoker and the library shell fill the other two.
struct mivLibraryApi {
    const void* operations = nullptr;
    uint32_t version = 0;
    mivInterpreter* interpreter = nullptr;
};

// The host application's callback (built-in command 165).
using mivHostCallback = int (*)(void*);

struct mivLibrarySlotTable {
    static constexpr int kSlots = 128;
    void* handles[kSlots] = {};     // module handles; slot 0 unused
    uint32_t versions[kSlots] = {};  // interface versions
    mivLibraryApi api;
    mivHostCallback hostCallback = nullptr;
    void* hostArgument = nullptr;
};

// Slot and ordinal of a library command code.
inline uint32_t mivLibrarySlotOf(uint32_t code) noexcept { return (code >> 24) & 0x7Fu; }
inline uint32_t mivLibraryOrdinalOf(uint32_t code) noexcept { return code & 0x00FFFFFFu; }

// Runs the library command of a code with bit 31 set. An empty slot gives
// NO_LOADED_LIB; a loaded library that does not export the ordinal gives
// NO_LIB_ACCESS.
mivResult mivInvokeLibraryCommand(mivInterpreter& interpreter, uint32_t code,
                                  mivLibrarySlotTable& slots);

// Unloads every library of slots 1..127 and empties the slots.
void mivFreeLibrarySlots(mivLibrarySlotTable& slots) noexcept;
