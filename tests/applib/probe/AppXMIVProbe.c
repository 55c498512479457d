/*
 * Loads the library named by the first argument, resolves its five exports and plays the scenario
 * named by the second, printing one fact a line. A single xmivSettings record is built once and
 * reused by every call in a scenario. Start passes that record to xmivSetAppXMIV with Callback and
 * prints whether an API came back and what result the record holds afterwards. Each scenario that
 * ends normally is followed by xmivRelease, then dlclose unless XMIV_PROBE_KEEP is set. Exit
 * codes: 2 for missing arguments or a failed dlopen, 3 for a missing export, 4 for an unknown
 * scenario.
 */
#define _DEFAULT_SOURCE
/* A host for the tests of libAppXMIV.so: loads the library given as the
 * first argument with dlopen and plays the scenario named by the second,
 * printing what it sees on standard output, one fact a line. Scripts and
 * the loader script come from the working folder. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "xmiv/appxmiv.h"

static xmivSetAppXMIVFn setApp;
static xmivReleaseFn release;
static xmivProcessMIVErrorFn processError;
static xmivSetDebugFn setDebug;
static xmivShowAboutFn showAbout;
static int calls;

/* Counts every call, whatever the argument. With a non-null API it returns PushInt's result for
   42, cast to int32_t; without one it returns 0. */
static int32_t Callback(void* argument) {
    mivLibraryApi* api = (mivLibraryApi*)argument;
    ++calls;
    printf("callback %s\n", api != NULL ? "with api" : "without api");
    fflush(stdout);
    return api != NULL ? (int32_t)api->ops->PushInt(api, 42, MIVLIB_INT) : 0;
}

/* The record may be NULL, as in the "null" scenario; the printed result is then 0. */
static void Start(int32_t version, xmivSettings* settings, const char* what) {
    mivLibraryApi* api = setApp(version, Callback, settings);
    printf("%s: api %s, result 0x%08X\n", what, api ? "yes" : "null",
           settings ? (unsigned)settings->result : 0u);
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("dlopen: %s\n", dlerror());
        return 2;
    }
    setApp = (xmivSetAppXMIVFn)dlsym(library, "xmivSetAppXMIV");
    release = (xmivReleaseFn)dlsym(library, "xmivRelease");
    processError = (xmivProcessMIVErrorFn)dlsym(library, "xmivProcessMIVError");
    setDebug = (xmivSetDebugFn)dlsym(library, "xmivSetDebug");
    showAbout = (xmivShowAboutFn)dlsym(library, "xmivShowAbout");
    if (!setApp || !release || !processError || !setDebug || !showAbout) return 3;

    const char* scenario = argv[2];
    xmivSettings s;
    memset(&s, 0, sizeof s);
    /* Preset so that a call which leaves the result untouched shows 0x00003039 rather than 0. */
    s.result = 12345;
    s.logFile = u"library.log";
    /* XMIV_PROBE_LOG names another log file (ASCII). */
    static char16_t logName[256];
    const char* logText = getenv("XMIV_PROBE_LOG");
    /* Only texts under 256 bytes are taken, so the zero left in the static array ends the name.
       Each byte becomes one unit, so a byte of 0xE9 gives U+00E9. */
    if (logText != NULL && strlen(logText) < 256) {
        for (size_t i = 0; logText[i] != 0; ++i) logName[i] = (char16_t)(unsigned char)logText[i];
        s.logFile = logName;
    }
    static const char16_t* const two[] = {u"one.miv first", u"call.miv", NULL};
    static const char16_t* const failing[] = {u"one.miv", u"fail.miv", u"two.miv", NULL};
    static const char16_t* const debug[] = {u"debug.xmiv", NULL};
    static const char16_t* const exiting[] = {u"one.miv", u"exit.miv", u"two.miv", NULL};
    static const char16_t* const second[] = {u"two.miv", NULL};

    /* Later calls in a scenario reuse the same record, so the flags, scripts and result written by
       an earlier call carry over. In "v2", for example, the version 1 call keeps the flags and the
       result left by the version 2 call, and only its scripts are cleared. */
    if (strcmp(scenario, "v1") == 0) {
        s.loaderArgument = u"arg";
        s.scripts = two;
        Start(1, &s, "v1");
        printf("calls %d\n", calls);
    } else if (strcmp(scenario, "v2") == 0) {
        s.scripts = two;
        Start(2, &s, "v2");
        s.scripts = NULL;
        Start(1, &s, "then v1");
    } else if (strcmp(scenario, "null") == 0) {
        Start(1, NULL, "null record");
    } else if (strcmp(scenario, "noloader") == 0) {
        s.flags = XMIV_NO_LOADER | 0x80000000u | 0x100u;  /* only bits 0..3 are taken */
        s.scripts = two;
        Start(1, &s, "no loader");
    } else if (strcmp(scenario, "debug") == 0) {
        s.flags = XMIV_NO_LOADER | XMIV_DEBUG;
        s.scripts = debug;
        Start(1, &s, "debug");
        release();
        s.flags = XMIV_NO_LOADER;
        Start(1, &s, "no debug");
        setDebug(0x101);  /* low byte 1: on */
        release();
        setDebug(0);
    } else if (strcmp(scenario, "exclusive") == 0) {
        s.flags = XMIV_NO_LOADER | XMIV_EXCLUSIVE;
        /* The second exclusive start comes after a release; the plain start that follows comes
           with no release in between. */
        Start(1, &s, "exclusive");
        release();
        Start(1, &s, "exclusive again");
        s.flags = XMIV_NO_LOADER;
        Start(1, &s, "plain");
    } else if (strcmp(scenario, "hold") == 0) {
        /* Holds the exclusive instance until the file "release.now" appears. */
        s.flags = XMIV_NO_LOADER | XMIV_EXCLUSIVE;
        Start(1, &s, "holding");
        /* Checks up to 2000 times, 10 ms apart, so it waits about 20 seconds at most before going
           on to the release. */
        for (int i = 0; i < 2000; ++i) {
            FILE* f = fopen("release.now", "r");
            if (f != NULL) {
                fclose(f);
                break;
            }
            usleep(10000);
        }
    } else if (strcmp(scenario, "plain") == 0) {
        s.flags = XMIV_NO_LOADER;
        Start(1, &s, "plain");
    } else if (strcmp(scenario, "fail") == 0) {
        s.flags = XMIV_NO_LOADER;
        s.scripts = failing;
        Start(1, &s, "fail");
        s.scripts = second;
        Start(1, &s, "after failure");
        release();
        s.scripts = second;
        Start(1, &s, "after release");
    } else if (strcmp(scenario, "silent") == 0) {
        s.flags = XMIV_NO_LOADER | XMIV_SILENT;
        s.scripts = failing;
        Start(1, &s, "silent");
    } else if (strcmp(scenario, "errors") == 0) {
        s.flags = XMIV_NO_LOADER;
        static const char16_t* const binary[] = {u"binary.bin", NULL};
        s.scripts = binary;
        Start(1, &s, "binary");
        processError(0x0000FFECu);
        processError(0);
        processError(0x8000FFFFu);
        processError(0x00030004u);
    } else if (strcmp(scenario, "exit") == 0) {
        s.flags = XMIV_NO_LOADER;
        s.scripts = exiting;
        Start(1, &s, "exit");
        /* This line is printed only if the process is still running after the script list that
           holds exit.miv. */
        printf("still here\n");
    } else if (strcmp(scenario, "about") == 0) {
        /* The about box is shown without any earlier xmivSetAppXMIV call. */
        showAbout();
        printf("about shown\n");
    } else {
        return 4;
    }
    release();
    /* XMIV_PROBE_KEEP keeps the library loaded (leak reports name its code). */
    if (getenv("XMIV_PROBE_KEEP") == NULL) dlclose(library);
    printf("done\n");
    return 0;
}
