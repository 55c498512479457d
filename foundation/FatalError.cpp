/*
 * Builds and shows a fatal error's display text. The positive form of the code is looked up in a
 * message catalogue at a process-wide library path, the error's one argument is put into that
 * text, and the cause's message or the system error's text is appended. GetMessageText fills
 * displayText, Report runs it before showing the box, and GetErrorMessage only hands back what the
 * last build left, so it stays empty until one has run. The destructor ends the owned cause.
 */
#include "foundation/FatalError.h"

#include <cstdlib>

#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "platform/MessageTexts.h"
#include "platform/Program.h"

namespace {

// A function-local static is constructed on first use, so the path can be read or set even during
// another static object's initialisation.
plat::String& MessageLibraryPathSlot() {
    static plat::String path;
    return path;
}

constexpr int kMaxSystemTextUnits = 999;

// Caps system and cause texts at 999 units: a 1200-unit text keeps its first 999.
plat::String Limited(plat::String text) {
    if (text.GetLength() > kMaxSystemTextUnits) text = text.Left(kMaxSystemTextUnits);
    return text;
}

}  // namespace

qelFatalError::qelFatalError() noexcept : plat::Exception(true) {}

qelFatalError::qelFatalError(int32_t errorCode, uint32_t systemErrorCode,
                             const plat::String& text, plat::Exception* causeException)
    : plat::Exception(true),
      code(errorCode),
      systemError(systemErrorCode),
      messageText(text),
      cause(causeException) {}

qelFatalError::~qelFatalError() {
    if (cause != nullptr) cause->Delete();
}

void qelFatalError::Raise(int32_t errorCode, uint32_t systemErrorCode, const plat::String& text,
                          plat::Exception* causeException) {
    throw new qelFatalError(errorCode, systemErrorCode, text, causeException);
}

plat::String qelFatalError::GetMessageLibraryPath() { return MessageLibraryPathSlot(); }

void qelFatalError::SetMessageLibraryPath(const plat::String& path) {
    MessageLibraryPathSlot() = path;
}

bool qelFatalError::GetMessageText() {
    try {
        // The absolute value in unsigned arithmetic: the most negative code
        // has no positive counterpart in 32 bits.
        const uint32_t number =
            code < 0 ? 0u - static_cast<uint32_t>(code) : static_cast<uint32_t>(code);
        const plat::String catalogue = plat::LookupMessageText(MessageLibraryPathSlot(), number);
        // The catalogue text is data: only its "%s" takes the argument.
        const plat::String formatted =
            plat::SubstituteMessageArgument(catalogue, messageText.Text());

        plat::String text;
        // Code -5 with the text "Disk full" gives "Disk full\n". Code 10, or code 0 with an empty
        // text, takes the numbered form, e.g. "Application Error (10): ...\n".
        if (code <= 0 && !formatted.IsEmpty()) {
            text = formatted + u"\n";
        } else {
            text = plat::String::Format(u"Application Error (%u): %s\n", number, formatted);
        }

        // A cause wins over systemError: when both are set, only the cause's message can be
        // appended. If that message is empty, nothing is appended.
        if (cause != nullptr) {
            plat::String causeText;
            if (cause->GetErrorMessage(causeText) && !causeText.IsEmpty()) {
                text += u"\nSystem Error: ";
                text += Limited(causeText);
            }
        } else if (systemError != 0) {
            const plat::String systemText = Limited(plat::SystemErrorText(systemError));
            if (!systemText.IsEmpty()) {
                // %0.8X pads to eight hex digits: 5 prints as 00000005.
                text += plat::String::Format(u"\nSystem Error (%0.8X): ", systemError);
                text += systemText;
            } else {
                text += plat::String::Format(u"\nSystem Error: %0.8X", systemError);
            }
        }
        displayText = text;
    } catch (...) {
        // Building a text never throws: keep at least the number.
        displayText.Empty();
    }
    return true;
}

void qelFatalError::Report() {
    GetMessageText();
    try {
        plat::ShowMessageBox(displayText, plat::GetApplicationName(),
                             plat::MB_OK | plat::MB_ICONSTOP);
    } catch (...) {
    }
}

bool qelFatalError::GetErrorMessage(plat::String& message) const {
    message = displayText;
    // False until GetMessageText or Report has filled the text.
    return !displayText.IsEmpty();
}
