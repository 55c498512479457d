// The library API object: the one object through which custom-command
// libraries and host applications work on a running application
// interpreter (its stacks and dictionaries, intrinsic and dictionary
// commands, scripts held in MEM buffers and files, and the parameter
// objects of commands/Params.h). Its layout and its table of 36 operations
// are those of include/xmiv/mivlib.h; every operation runs on the
// interpreter's thread and lets no exception out.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "include/xmiv/mivlib.h"

struct mivLibrarySlotTable;
class mivInterpreter;

// The table of operations (an object rather than a function that answers
// it, so that building an interpreter runs no code of the library API).
extern const mivLibraryApiOps mivLibraryApiOperations;

// Which callers the operations of the API object and of the parameter
// objects (commands/Params.h) serve, for a library that serves one thread
// only. While `allowed` answers false, an operation touches nothing: it
// calls `refuse` (which may not throw) and answers `code` where it answers
// a result code, else its failure value (0, null or nothing done).
struct mivLibraryApiCallerCheck {
    bool (*allowed)() noexcept;
    void (*refuse)() noexcept;
    mivResultCode code;
};
// Sets the check (null: every caller is served, the default). The check
// must outlive every call; set it before any other thread can call.
void mivSetLibraryApiCallerCheck(const mivLibraryApiCallerCheck* check) noexcept;

// The check in force (null: none); set only through the function above.
inline std::atomic<const mivLibraryApiCallerCheck*> mivLibraryApiCallerCheckInForce{nullptr};

// An operation of the API object or of a parameter object behind the
// caller check. AnswersCode: the operation answers a result code (by
// default, any operation answering an mivResultCode; pass false for an
// operation that answers a plain uint32_t value).
template <class F>
struct mivOperationResult;
template <class R, class... A>
struct mivOperationResult<R (*)(A...)> {
    using type = R;
};
template <auto Op,
          bool AnswersCode =
              std::is_same_v<typename mivOperationResult<decltype(Op)>::type, mivResultCode>>
struct mivCallerChecked;
template <class R, class... A, R (*Op)(A...), bool AnswersCode>
struct mivCallerChecked<Op, AnswersCode> {
    static R Call(A... args) {
        const mivLibraryApiCallerCheck* check =
            mivLibraryApiCallerCheckInForce.load(std::memory_order_acquire);
        if (check != nullptr && !check->allowed()) [[unlikely]] {
            check->refuse();
            if constexpr (AnswersCode)
                return check->code;
            else
                return R();
        }
        return Op(args...);
    }
};
template <auto Op,
          bool AnswersCode =
              std::is_same_v<typename mivOperationResult<decltype(Op)>::type, mivResultCode>>
inline constexpr auto mivChecked = &mivCallerChecked<Op, AnswersCode>::Call;

// The API object of the slot table for an interface version: for version 1
// the table's object (its version set to 1), for any other version null.
mivLibraryApi* mivLibraryApiForVersion(int32_t version, mivLibrarySlotTable& slots) noexcept;

// The interpreter the API object works on (null until it is given one).
mivInterpreter* mivLibraryApiInterpreter(const mivLibraryApi& api) noexcept;
