// The allocation rule of the system: allocate, and when memory is refused ask
// the user through the "Memory Alert" prompt whether to wait and retry or to
// give up with a fatal error (code 1). Exhausted memory is never reported as
// a null result.
//
// The same rule covers operator new: a new-handler shows the same prompt,
// so operator new retries after the wait; on Cancel it throws
// qelMemoryRefused, a std::bad_alloc, as the standard asks of a new-handler
// (new (std::nothrow) then answers null). The guarded entries of the system
// turn a qelMemoryRefused into the fatal error code 1.
#pragma once

#include <cstddef>
#include <new>

// The exception of an operator new whose failure the user did not retry.
class qelMemoryRefused : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "memory refused"; }
};

// A guard that every allocation loop constructs before its first attempt;
// AskRetry shows the prompt.
class qelMemoryAlert {
public:
    qelMemoryAlert() = default;
    virtual ~qelMemoryAlert();

    // Shows the prompt (no owner, error icon, Retry and Cancel,
    // system-modal). Retry: waits 10 seconds and answers true; any other
    // answer: false.
    bool AskRetry() const;

    static const char16_t kPromptText[];
    static const char16_t kCaption[];
    static constexpr unsigned kRetryWaitMs = 10000;
};

// The platform allocator behind the allocation loops, with a seam that makes
// attempts fail (tests exercise the retry and cancel paths with it).
class qelMemory {
public:
    // One attempt each; null when refused (or when a failure is injected).
    // A size of 0 is taken as 1.
    static void* TryAlloc(size_t size) noexcept;
    static void* TryAllocZeroed(size_t size) noexcept;
    static void* TryRealloc(void* block, size_t size) noexcept;

    // Gives the pages of freed heap blocks back to the system (glibc keeps
    // them otherwise, and they stay resident). For callers that have just
    // let go of a large block, such as a container whose storage moved.
    static void ReturnFreePages() noexcept;

    // The next `count` attempts of the three operations above fail.
    static void InjectFailures(int count) noexcept;
    static int PendingFailures() noexcept;

    // The prompt-and-decide step of every allocation loop: returns after the
    // user chose Retry (and the wait); throws qelFatalError code 1 otherwise.
    static void RetryOrThrow();

    // Installs NewHandler as the standard library's new-handler (once; it is
    // also installed during static construction of the library).
    static void InstallNewHandler() noexcept;
    // The new-handler: the prompt; Retry returns so operator new tries
    // again, Cancel throws qelMemoryRefused. A failure while the prompt
    // itself is being shown throws std::bad_alloc instead of recursing.
    static void NewHandler();
};
