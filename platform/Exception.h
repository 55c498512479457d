// Base class of the platform's exceptions (file errors and the like). They
// are created on the heap, thrown by pointer and ended by the catcher with
// Delete(), which frees only exceptions marked auto-delete: a shared,
// long-lived exception record is thrown without being freed.
#pragma once

#include "platform/String.h"

namespace plat {

class Exception {
public:
    explicit Exception(bool autoDelete = true) noexcept : autoDelete_(autoDelete) {}
    virtual ~Exception();

    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;

    // The exception's own message; false (and an empty text) when it has
    // none. Never throws.
    virtual bool GetErrorMessage(String& message) const;

    bool IsAutoDelete() const noexcept { return autoDelete_; }
    void SetAutoDelete(bool autoDelete) noexcept { autoDelete_ = autoDelete; }

    // Ends the exception: frees it when it is marked auto-delete.
    void Delete() noexcept;

private:
    bool autoDelete_;
};

// A platform exception that carries a fixed message text.
class TextException : public Exception {
public:
    explicit TextException(String message, bool autoDelete = true)
        : Exception(autoDelete), message_(std::move(message)) {}
    bool GetErrorMessage(String& message) const override;

private:
    String message_;
};

}  // namespace plat
