/*
 * Implements message lookup and freeing for the platform's base and text exceptions.
 */
#include "platform/Exception.h"

namespace plat {

Exception::~Exception() = default;

bool Exception::GetErrorMessage(String& message) const {
    message.Empty();
    return false;
}

void Exception::Delete() noexcept {
    if (autoDelete_) delete this;
}

bool TextException::GetErrorMessage(String& message) const {
    message = message_;
    // An empty stored text reports false, like an exception with no message.
    return !message_.IsEmpty();
}

}  // namespace plat
