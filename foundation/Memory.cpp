/*
 * Wraps malloc, calloc and realloc with a test counter that makes the next calls fail on purpose.
 * It also installs a new-handler that, when memory runs out, asks the user to retry or abort. A
 * static object installs the handler during static initialization. A refusal in RetryOrThrow
 * throws a heap-allocated qelFatalError, while NewHandler throws qelMemoryRefused. Accepting waits
 * kRetryWaitMs and returns, so the caller tries again.
 */
#include "foundation/Memory.h"

#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "foundation/FatalError.h"
#include "platform/Clock.h"
#include "platform/LargeBlocks.h"
#include "platform/MessageBox.h"

const char16_t qelMemoryAlert::kPromptText[] =
    u"        *** OUT  OF  MEMORY ***\n\nClick RETRY button to retry in 10 seconds\n"
    u"Click CANCEL button to ABORT";
const char16_t qelMemoryAlert::kCaption[] = u"Memory Alert";

qelMemoryAlert::~qelMemoryAlert() = default;

bool qelMemoryAlert::AskRetry() const {
    int answer = plat::ShowMessageBox(plat::String(kPromptText), plat::String(kCaption),
                                      plat::MB_RETRYCANCEL | plat::MB_ICONHAND | plat::MB_SYSTEMMODAL);
    if (answer != plat::IDRETRY) return false;
    // The pause comes before the true answer, so the caller's retry happens after the wait.
    plat::Sleep(kRetryWaitMs);
    return true;
}

namespace {

// Number of upcoming Try* calls that fail; each Try* function takes one before touching the
// allocator.
int g_injectedFailures = 0;
bool g_inNewHandler = false;

bool TakeInjectedFailure() noexcept {
    if (g_injectedFailures <= 0) return false;
    --g_injectedFailures;
    return true;
}

// The library installs its new-handler while it is being constructed.
struct NewHandlerInstaller {
    NewHandlerInstaller() noexcept { qelMemory::InstallNewHandler(); }
} g_installer;

}  // namespace

void* qelMemory::TryAlloc(size_t size) noexcept {
    if (TakeInjectedFailure()) return nullptr;
    // A zero size is raised to 1 so even an empty request yields a real block of its own.
    void* block = std::malloc(size == 0 ? 1 : size);
    // A large block is about to be filled: large pages make that cheaper.
    if (size >= plat::kLargeBlockBytes) plat::AdviseLargeBlock(block, size);
    return block;
}

void* qelMemory::TryAllocZeroed(size_t size) noexcept {
    if (TakeInjectedFailure()) return nullptr;
    return std::calloc(1, size == 0 ? 1 : size);
}

void* qelMemory::TryRealloc(void* block, size_t size) noexcept {
    if (TakeInjectedFailure()) return nullptr;
    // Passing 1 instead of 0 keeps realloc resizing the block rather than possibly freeing it.
    void* resized = std::realloc(block, size == 0 ? 1 : size);
    if (size >= plat::kLargeBlockBytes) plat::AdviseLargeBlock(resized, size);
    return resized;
}

void qelMemory::ReturnFreePages() noexcept {
#if defined(__GLIBC__)
    // Gives free heap pages back to the system; on other libraries this does nothing.
    malloc_trim(0);
#endif
}

// Negative counts are clamped to 0.
void qelMemory::InjectFailures(int count) noexcept { g_injectedFailures = count < 0 ? 0 : count; }

int qelMemory::PendingFailures() noexcept { return g_injectedFailures; }

void qelMemory::RetryOrThrow() {
    qelMemoryAlert alert;
    if (!alert.AskRetry()) throw new qelFatalError(qelErrMemoryRefused, 0, plat::String());
}

void qelMemory::InstallNewHandler() noexcept {
    if (std::get_new_handler() != &qelMemory::NewHandler) std::set_new_handler(&qelMemory::NewHandler);
}

void qelMemory::NewHandler() {
    // Showing the prompt allocates too; a refusal there must not call this
    // handler again without end.
    if (g_inNewHandler) throw std::bad_alloc();
    struct Flag {
        Flag() { g_inNewHandler = true; }
        ~Flag() { g_inNewHandler = false; }
    } flag;
    qelMemoryAlert alert;
    // Returning normally makes operator new try the allocation again.
    if (!alert.AskRetry()) throw qelMemoryRefused();
}
