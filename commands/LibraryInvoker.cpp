#include "commands/LibraryInvoker.h"

#include <dlfcn.h>

mivResult mivInvokeLibraryCommand(mivInterpreter& interpreter, uint32_t code,
                                  mivLibrarySlotTable& slots) {
    const uint32_t slot = mivLibrarySlotOf(code);
    if (slot == 0 || slots.handles[slot] == nullptr) return mivRC::NO_LOADED_LIB;
    if (slots.api.interpreter == nullptr) slots.api.interpreter = &interpreter;
    // Calling into a loaded library comes with the library loader; no
    // command of a library can be reached yet.
    return mivRC::NO_LIB_ACCESS;
}

void mivFreeLibrarySlots(mivLibrarySlotTable& slots) noexcept {
    for (int slot = 1; slot < mivLibrarySlotTable::kSlots; ++slot) {
        if (slots.handles[slot] != nullptr) dlclose(slots.handles[slot]);
        slots.handles[slot] = nullptr;
        slots.versions[slot] = 0;
    }
}
