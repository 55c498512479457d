/* appxmiv.h: the interface of libAppXMIV.so, the XMIV engine for host
 * applications. It compiles as C (C11) and as C++.
 *
 * A host loads the library (dlopen or linking), fills an xmivSettings
 * record and calls xmivSetAppXMIV, which runs the loader script
 * "RunXMIV.xmiv" (or "RunXMIV.bmiv") found beside the host program, in the
 * current folder or in the LoadDir of "RunXMIV.ini" beside the host
 * program, then the listed scripts, and hands back the library API object
 * (include/xmiv/mivlib.h) through which the host works on the interpreter.
 * Scripts call the host back through built-in command 165, which runs the
 * callback given to xmivSetAppXMIV with the API object as its argument.
 *
 * Contract:
 *   - every function runs on the caller's thread; call them all from the
 *     thread that loaded the library. A call from another thread, to these
 *     functions or to the operations of the API object or of a parameter
 *     object, changes nothing, writes "Application Error (APPXMIV:23)"
 *     to the library log and
 *     answers 0x0000FFE9 where it answers a result code (in the result
 *     field for xmivSetAppXMIV), else 0, null or nothing;
 *   - no C++ exception leaves any of them;
 *   - when the load-time checks fail (they run when the library is
 *     loaded), every function is inert and xmivSetAppXMIV returns null;
 *   - a script that ends with EXIT_APP or ABORT, or xmivProcessMIVError
 *     called with one of those codes, releases the library and ENDS THE
 *     WHOLE HOST PROCESS (exit status 0 for EXIT_APP, 1 for ABORT); a host
 *     can see it only from the process's exit status;
 *   - texts are NUL-terminated UTF-16 (char16_t); a null pointer reads as an
 *     empty text.
 */
#ifndef XMIV_APPXMIV_H
#define XMIV_APPXMIV_H

#include <stddef.h>
#include <stdint.h>

#include "mivlib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of the settings record (only these four are taken). */
#define XMIV_NO_LOADER 0x1u /* run no loader script, only the listed scripts */
#define XMIV_DEBUG 0x2u     /* debugging on ("_DEBUG" defined, sources preferred) */
#define XMIV_EXCLUSIVE 0x4u /* one exclusive instance per user; others are refused */
#define XMIV_SILENT 0x8u    /* reported errors go to the log only, no message box */

/* The settings record a host passes to xmivSetAppXMIV. */
typedef struct xmivSettings {
    uint32_t unused;                 /* not read by the library */
    uint32_t flags;                  /* XMIV_* bits */
    const char16_t* incDirsFile;     /* inclusion-directories file; empty: IncDirs of RunXMIV.ini */
    const char16_t* definitions;     /* extra predefined symbols, blank-separated */
    const char16_t* loaderArgument;  /* pushed as a string before the loader script runs */
    const char16_t* const* scripts;  /* null-terminated array: "name argument text" each */
    const char16_t* logFile;         /* library log (UTF-16LE lines); empty: no log */
    int32_t result;                  /* out: 0, or the failing start-up run's result code */
} xmivSettings;

MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, unused) == 0, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, flags) == 4, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, incDirsFile) == 8, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, definitions) == 16, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, loaderArgument) == 24, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, scripts) == 32, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, logFile) == 40, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(offsetof(xmivSettings, result) == 48, "xmivSettings layout");
MIVLIB_STATIC_ASSERT(sizeof(xmivSettings) == 56, "xmivSettings layout");

/* Configures the library from the record (null: no flags, no scripts, no
 * log), runs the loader script and the listed scripts and returns the API
 * object of interface version `version`. Only version 1 gives one: with
 * another version the scripts run but no callback is registered and the
 * result is null. A failing run is reported (log, message box unless
 * XMIV_SILENT), its code stored in settings->result, and null returned; a
 * refused exclusive start returns null with result 0. A second call
 * releases the first one's settings when the first returned an object;
 * otherwise its script list adds to the first one's. */
mivLibraryApi* xmivSetAppXMIV(int32_t version, mivHostCallbackFn callback, xmivSettings* settings);

/* Undoes xmivSetAppXMIV: callback, flags and settings cleared, debugging
 * off. Loaded custom-command libraries, the stacks and an exclusive lock
 * stay. Unloading the library calls it too. */
void xmivRelease(void);

/* Reports a result code: its text goes to the library log and, unless
 * XMIV_SILENT, to a message box. 0 and quiet stops say nothing. EXIT_APP
 * (0x80030004) and ABORT (0x80030010) end the host process (see above). */
void xmivProcessMIVError(mivResultCode code);

/* Debugging on (non-zero low byte) or off. */
void xmivSetDebug(int32_t on);

/* Shows the about box. */
void xmivShowAbout(void);

/* The functions' types, for hosts that look them up with dlsym. */
typedef mivLibraryApi* (*xmivSetAppXMIVFn)(int32_t, mivHostCallbackFn, xmivSettings*);
typedef void (*xmivReleaseFn)(void);
typedef void (*xmivProcessMIVErrorFn)(mivResultCode);
typedef void (*xmivSetDebugFn)(int32_t);
typedef void (*xmivShowAboutFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* XMIV_APPXMIV_H */
