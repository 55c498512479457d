// Custom-command libraries: loading (command 163), freeing (command 164)
// and running their commands.
#include "commands/LibraryInvoker.h"

#include <cstdio>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "commands/CommandFrame.h"
#include "commands/FileCommands.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"

namespace {

constexpr uint32_t kMaxOrdinal = 65535;
// At most this many names are read from one mapping (a guard against an
// array without its terminator).
constexpr int32_t kMaxNames = 65535;
// The change tag of the wide-string interface, quoted by the message for
// libraries built with 8-bit strings.
constexpr char16_t kWideChangeTag[] = u"XMIVU16";
constexpr uint32_t kErrorBoxStyle = 0x42010;

// The command of an ordinal in a library, or null.
mivLibraryCommandFn FindCommand(void* handle, uint32_t ordinal) {
    if (ordinal == 0 || ordinal > kMaxOrdinal) return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "mivOrdinal_%u", static_cast<unsigned>(ordinal));
    return reinterpret_cast<mivLibraryCommandFn>(plat::FindLibrarySymbol(handle, name));
}

// The parameter words: the text cut at blanks.
std::vector<plat::String> SplitWords(const plat::String& text) {
    std::vector<plat::String> words;
    const std::u16string_view view = text.View();
    size_t i = 0;
    while (i < view.size()) {
        while (i < view.size() && view[i] == u' ') ++i;
        const size_t start = i;
        while (i < view.size() && view[i] != u' ') ++i;
        if (i > start) words.emplace_back(view.substr(start, i - start));
    }
    return words;
}

}  // namespace

[[nodiscard]] mivResult mivInvokeLibraryCommand(mivInterpreter& interpreter, uint32_t code,
                                  mivLibrarySlotTable& slots) {
    const uint32_t slot = mivLibrarySlotOf(code);
    const uint32_t ordinal = mivLibraryOrdinalOf(code);
    if (slot == 0 || slots.handles[slot] == nullptr) return mivRC::NO_LOADED_LIB;
    // The API object learns its interpreter from the first code that reaches
    // a loaded library (before the look-up: it is the same interpreter
    // whether or not the ordinal is exported).
    if (slots.api.interpreter == nullptr) slots.api.interpreter = &interpreter;
    const mivLibraryCommandFn command = FindCommand(slots.handles[slot], ordinal);
    if (command == nullptr) return mivRC::NO_LIB_ACCESS;
    mivLibraryApi* api = mivLibraryApiForVersion(static_cast<int32_t>(slots.versions[slot]), slots);
    mivResult result;
    ++slots.running[slot];
    try {
        result = command(api);
    } catch (...) {
        // A library must not throw; if it does, the command fails here.
        result = mivRC::GENERAL_ERR;
    }
    if (--slots.running[slot] == 0 && slots.freeAfterRun[slot] != nullptr) {
        // Freed while its command ran: its code is left only now.
        plat::FreeLibrary(slots.freeAfterRun[slot]);
        slots.freeAfterRun[slot] = nullptr;
    }
    if (result == mivRC::LIBERR &&
        interpreter.GetDictStack().FindDictEntry(std::u16string_view(kMivLibraryErrorHook)) != nullptr) {
        mivObject number;
        number.Set(mivCreate::INT, mivValue(static_cast<int32_t>(ordinal)));
        const mivResult rc = interpreter.GetObjectStack().Push(number);
        if (rc != mivRC::SUCCESS) return rc;
        mivObject hook;
        hook.Set(mivCreate::CMD, mivValue(kMivLibraryErrorHook));
        result = hook.Execute(interpreter);
    }
    return result;
}

// 163: STR library file name, STR parameter text -> SEQ ordinals, SEQ EXE
// commands, SEQ names, INT slot result.
[[nodiscard]] mivResult mivCmdLoadLibrary(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivLibrarySlotTable& slots = interpreter.GetLibrarySlots();

    mivObject parameters;
    mivResult rc = mivPopTyped(stack, parameters, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject fileName;
    rc = mivPopTyped(stack, fileName, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;

    const std::vector<plat::String> words = SplitWords(parameters.GetString());
    std::vector<const char16_t*> wordPointers;
    wordPointers.reserve(words.size() + 1);
    for (const plat::String& word : words) wordPointers.push_back(word.c_str());
    wordPointers.push_back(nullptr);

    std::vector<plat::String> names;
    std::vector<int32_t> ordinals;
    int32_t slotResult = -1;
    int32_t slot = 0;       // the slot the commands use
    int32_t takenSlot = 0;  // a slot given to a new library by this command
    bool isNew = false;

    // The reason of a failed load is left where file commands leave theirs.
    mivLastFileErrorText.Empty();
    void* handle = plat::LoadLibrary(fileName.GetString());
    if (handle == nullptr) mivLastFileErrorText = plat::GetLibraryError();
    // Releases the library when this command loaded it.
    auto release = [&] {
        if (isNew && handle != nullptr) plat::FreeLibrary(handle);
        if (takenSlot != 0) {
            slots.handles[takenSlot] = nullptr;
            slots.versions[takenSlot] = 0;
            takenSlot = 0;
        }
        handle = nullptr;
    };

    if (handle != nullptr) {
        for (int s = 1; s < mivLibrarySlotTable::kSlots; ++s) {
            if (slots.handles[s] == handle) {
                slot = s;
                break;
            }
        }
        if (slot != 0) {
            // Already in the table: the load only took one more reference.
            plat::FreeLibrary(handle);
            slotResult = 0;
        } else {
            isNew = true;
        }

        auto mapping = reinterpret_cast<mivGetCCMappingFn>(
            plat::FindLibrarySymbol(handle, "mivGetCCMapping"));
        if (mapping == nullptr) {
            mivLastFileErrorText = plat::GetLibraryError();
            release();
            interpreter.LibraryNotLoaded(mivLastFileErrorText);
            return mivRC::NOT_LIB;
        }
        static const char16_t* const kNoNames[] = {nullptr};
        static const int32_t kNoOrdinals[] = {0};
        const char16_t* const* nameArray = kNoNames;
        const int32_t* ordinalArray = kNoOrdinals;
        int32_t version;
        try {
            version = mapping(&nameArray, &ordinalArray, wordPointers.data(), 0, 0, 0);
        } catch (...) {
            release();
            return mivRC::GENERAL_ERR;
        }
        if (nameArray == nullptr) nameArray = kNoNames;
        if (ordinalArray == nullptr) ordinalArray = kNoOrdinals;

        // A library built with 8-bit strings: its first name's second byte
        // is not zero.
        if (nameArray[0] != nullptr && (nameArray[0][0] & 0xFF00u) != 0) {
            release();
            plat::String text(u"mivGetCCMapping() in '");
            text += fileName.GetString();
            text += u"' must be compiled with wide character (Unicode) strings. Use the Unicode "
                    u"versions of 'ExternMIVLib_1.h' and 'axAppXMIVPars_1.h'. The Unicode versions "
                    u"contain the modification '(";
            text += kWideChangeTag;
            text += u") Conversion of XMIV to Unicode.'. The previous (non-Unicode) versions of "
                    u"'ExternMIVLib_1.h' and 'axAppXMIVPars_1.h' are obsolete.";
            plat::ShowMessageBox(text, plat::GetApplicationName(), kErrorBoxStyle);
            return mivRC::GENERAL_ERR;
        }

        if (version > MIVLIB_INTERFACE_VERSION || version < 0) {
            // A negative version is no version at all: refused the same way.
            release();
            slotResult = -3;
            mivLastFileErrorText =
                version < 0
                    ? plat::String::Format(u"%s: interface version %d is not valid",
                                           fileName.GetString(), version)
                    : plat::String::Format(u"%s: interface version %d is not supported (at most %d)",
                                           fileName.GetString(), version, MIVLIB_INTERFACE_VERSION);
        } else {
            // The names up to the null and the ordinals up to the 0; a name
            // whose ordinal is outside 1..65535 is left out.
            for (int32_t i = 0; i < kMaxNames && nameArray[i] != nullptr && ordinalArray[i] != 0; ++i) {
                const int32_t ordinal = ordinalArray[i];
                if (ordinal < 1 || static_cast<uint32_t>(ordinal) > kMaxOrdinal) continue;
                names.emplace_back(nameArray[i]);
                ordinals.push_back(ordinal);
            }
            if (isNew) {
                for (int s = 1; s < mivLibrarySlotTable::kSlots; ++s) {
                    if (slots.handles[s] == nullptr && slots.freeAfterRun[s] == nullptr) {
                        slot = takenSlot = s;
                        break;
                    }
                }
                if (slot == 0) {
                    release();
                    names.clear();
                    ordinals.clear();
                    slotResult = -2;
                } else {
                    slots.handles[slot] = handle;
                    slots.versions[slot] = static_cast<uint32_t>(version);
                    slotResult = slot;
                }
            }
        }
        if (slotResult < 0) {
            names.clear();
            ordinals.clear();
        }
    }

    // The first of equal names wins.
    std::unordered_set<std::u16string_view> seen;
    mivObject ordinalSeq, commandSeq, nameSeq;
    mivMakeSequence(ordinalSeq);
    mivMakeSequence(commandSeq);
    mivMakeSequence(nameSeq);
    for (size_t i = 0; i < names.size(); ++i) {
        if (!seen.insert(names[i].View()).second) continue;
        mivAppendInt(*ordinalSeq.GetSequence(), ordinals[i]);
        mivObject command;
        command.Set(mivCreate::EXE,
                    mivValue(0x80000000u | (static_cast<uint32_t>(slot) << 24) |
                             (static_cast<uint32_t>(ordinals[i]) & 0xFFFFFFu)));
        command.SetAction(mivAction::EXINTR);
        commandSeq.GetSequence()->MoveIn(command);
        mivObject name;
        name.SetString(mivCreate::STR, names[i]);
        nameSeq.GetSequence()->MoveIn(name);
    }
    rc = stack.Push(ordinalSeq);
    if (rc == mivRC::SUCCESS) rc = stack.Push(commandSeq);
    if (rc == mivRC::SUCCESS) rc = stack.Push(nameSeq);
    if (rc == mivRC::SUCCESS) rc = mivPushInt(stack, slotResult);
    if (rc != mivRC::SUCCESS) release();
    if (!mivLastFileErrorText.IsEmpty()) interpreter.LibraryNotLoaded(mivLastFileErrorText);
    return rc;
}

// 164: INT slot number -> nothing.
[[nodiscard]] mivResult mivCmdFreeLibrary(mivAppInterpreter& interpreter) {
    int32_t slot = 0;
    const mivResult rc = mivPopInt(interpreter.GetObjectStack(), slot);
    if (rc != mivRC::SUCCESS) return rc;
    mivLibrarySlotTable& slots = interpreter.GetLibrarySlots();
    if (slot >= 1 && slot < mivLibrarySlotTable::kSlots && slots.handles[slot] != nullptr) {
        // A command of the library that is running (it ran the script that
        // frees it) still returns into its code: unloaded after it.
        if (slots.running[slot] != 0) slots.freeAfterRun[slot] = slots.handles[slot];
        else plat::FreeLibrary(slots.handles[slot]);
        slots.handles[slot] = nullptr;
        slots.versions[slot] = 0;
    }
    return 0;
}
