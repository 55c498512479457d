// The system's one exception class. It is raised only for conditions that
// end the current operation, always created with new, thrown by pointer,
// caught by pointer, reported exactly once and then ended with Delete().
// Ordinary failures of the engine travel as result codes instead.
//
//     auto* err = new qelFatalError(10, 0, path);
//     throw err;                         // or: qelFatalError::Raise(10, 0, path);
//
// Entry points that must not let an exception escape run their body through
// qelGuardedEntry (below).
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "foundation/FieldString.h"
#include "foundation/FilePath.h"
#include "foundation/Memory.h"
#include "platform/Exception.h"
#include "platform/String.h"

// Codes raised by the system.
enum qelFatalErrorCode : int32_t {
    qelErrMemoryRefused = 1,        // the user refused to retry an allocation
    qelErrFileOpen = 10,            // a file cannot be opened or created (text: path)
    qelErrFileWrite = 12,           // writing a file failed (text: path)
    qelErrFileRead = 13,            // reading a file failed or ended short (text: path)
    qelErrNotFound = 18,            // a named thing cannot be found (text: the name)
    qelErrSafeSaveCopy = 21,        // the safe save cannot make its copy (text: path)
    qelErrCreateFolder = 22,        // a folder cannot be created (text: folder)
    qelErrNoTempFolder = 24,        // the temporary folder cannot be found
    qelErrFilePathCheck = 33,       // a file-path check failed (text: path)
    qelErrDrawingObject = 50,       // a drawing object cannot be created
    qelErrPlatformCall = 51,        // a console/listing/attribute call failed
    qelErrPlatformException = 102,  // a guarded entry caught a platform exception
    qelErrForeignException = 103,   // a guarded entry caught any other exception
};

class qelFatalError : public plat::Exception {
public:
    // Code 0, no cause, empty texts; the raiser sets the fields.
    qelFatalError() noexcept;
    // Owns `cause` (ended with its Delete()).
    explicit qelFatalError(int32_t code, uint32_t systemError = 0,
                           const plat::String& messageText = plat::String(),
                           plat::Exception* cause = nullptr);
    ~qelFatalError() override;

    // Creates the error on the heap and throws it.
    [[noreturn]] static void Raise(int32_t code, uint32_t systemError = 0,
                                   const plat::String& messageText = plat::String(),
                                   plat::Exception* cause = nullptr);

    // Builds the display text into displayText and returns true. Never
    // throws.
    bool GetMessageText();
    // Builds the display text and shows it in a message box with the stop
    // icon and an OK button, captioned with the application's name. Never
    // throws.
    void Report();

    // The display text as the message of this exception.
    bool GetErrorMessage(plat::String& message) const override;

    // The message library's path: empty at start; an application shell sets
    // it to the MsgTexts file beside its program.
    static plat::String GetMessageLibraryPath();
    static void SetMessageLibraryPath(const plat::String& path);

    // Positive: the system's error numbers (qelFatalErrorCode); 0 or below
    // asks for a plain text. Its absolute value is the MsgTexts number.
    int32_t code = 0;
    // A platform (Windows-numbered) error code that the text explains; 0 for
    // none.
    uint32_t systemError = 0;
    // The one argument of the MsgTexts text (a path or a name).
    qelFieldString messageText;
    // Left empty by every raiser in the system.
    qelFilePath filePath;
    // Left 0 by every raiser in the system.
    int32_t extra = 0;
    // The caught platform exception this error stands for, or null; owned.
    plat::Exception* cause = nullptr;
    // Filled by GetMessageText.
    plat::String displayText;
};

// Runs body() so that no exception escapes. A qelFatalError thrown by the
// body is passed to onError (which reports it or takes its text) and then
// deleted; a platform exception becomes a qelFatalError of code 102 with it
// as the cause, any other exception one of code 103; either is passed to
// onError in the same way. Every failure reaches onError exactly once and
// the body runs at most once. Returns true when the body completed.
template <typename Body, typename OnError>
bool qelGuardedEntry(Body&& body, OnError&& onError) noexcept {
    int32_t pendingCode = 0;
    plat::Exception* pendingCause = nullptr;
    bool repeat;
    bool completed = false;
    do {
        repeat = false;
        try {
            if (pendingCode != 0) {
                plat::Exception* cause = pendingCause;
                pendingCause = nullptr;
                throw new qelFatalError(pendingCode, 0, plat::String(), cause);
            }
            std::forward<Body>(body)();
            completed = true;
        } catch (qelFatalError* err) {
            try {
                onError(*err);
            } catch (...) {
            }
            err->Delete();
        } catch (plat::Exception* platformError) {
            if (pendingCode == 0) {
                pendingCause = platformError;
                pendingCode = qelErrPlatformException;
                repeat = true;
            } else if (platformError != nullptr) {
                platformError->Delete();
            }
        } catch (const qelMemoryRefused&) {
            // operator new after the user cancelled the Memory Alert.
            if (pendingCode == 0) {
                pendingCode = qelErrMemoryRefused;
                repeat = true;
            }
        } catch (...) {
            if (pendingCode == 0) {
                pendingCode = qelErrForeignException;
                repeat = true;
            }
        }
    } while (repeat);
    return completed;
}

// Runs `body`; the exception it ends with, of any kind, comes back as a
// fatal error that the caller owns (a platform exception as code 102, any
// other as 103); nullptr when the body completed.
template <typename Body>
qelFatalError* qelCatchFatal(Body&& body) {
    try {
        std::forward<Body>(body)();
        return nullptr;
    } catch (qelFatalError* err) {
        return err;
    } catch (plat::Exception* e) {
        return new qelFatalError(qelErrPlatformException, 0, plat::String(), e);
    } catch (const qelMemoryRefused&) {
        return new qelFatalError(qelErrMemoryRefused);
    } catch (...) {
        return new qelFatalError(qelErrForeignException);
    }
}

// The same with the usual reaction: the error is reported with Report().
template <typename Body>
bool qelGuardedEntry(Body&& body) noexcept {
    return qelGuardedEntry(std::forward<Body>(body), [](qelFatalError& err) { err.Report(); });
}
