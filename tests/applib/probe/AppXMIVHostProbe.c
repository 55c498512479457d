#define _GNU_SOURCE
/* A host for the tests of how libAppXMIV.so fails: loads the library given
 * as the first argument with dlopen and plays the scenario named by the
 * second, printing what it sees on standard output, one fact a line.
 * Scripts and the loader script come from the working folder. */
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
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

static xmivSettings Settings(uint32_t flags, const char16_t* const* scripts);

/* The "nested" scenario: the callback calls xmivSetAppXMIV again, with a
 * script that calls back again. */
static int nesting, nestDepth, nestDeepest, nestCalls, nestBound = -1;

static int32_t Callback(void* argument) {
    (void)argument;
    if (!nesting || nestDepth == nestBound) return 0;
    static const char16_t* const back[] = {u"back.miv", NULL};
    ++nestCalls;
    if (++nestDepth > nestDeepest) nestDeepest = nestDepth;
    xmivSettings s = Settings(XMIV_NO_LOADER | XMIV_SILENT, back);
    setApp(1, Callback, &s);
    --nestDepth;
    return s.result;
}

/* The ASCII text of an environment variable as UTF-16 (NULL when unset);
 * two variables at most. */
static const char16_t* EnvText(const char* name) {
    static char16_t texts[2][256];
    static int used;
    const char* text = getenv(name);
    if (text == NULL || strlen(text) >= 256 || used == 2) return NULL;
    char16_t* out = texts[used++];
    for (size_t i = 0; text[i] != 0; ++i) out[i] = (char16_t)(unsigned char)text[i];
    return out;
}

/* XMIV_PROBE_LOG names another library log. */
static const char16_t* LogName(void) {
    static int looked;
    static const char16_t* name;
    if (!looked) {
        looked = 1;
        name = EnvText("XMIV_PROBE_LOG");
    }
    return name != NULL ? name : u"library.log";
}

static xmivSettings Settings(uint32_t flags, const char16_t* const* scripts) {
    xmivSettings s;
    memset(&s, 0, sizeof s);
    s.result = 12345;
    s.flags = flags;
    s.scripts = scripts;
    s.logFile = LogName();
    return s;
}

static void Start(xmivSettings* s, const char* what) {
    mivLibraryApi* api = setApp(1, Callback, s);
    printf("%s: api %s, result 0x%08X\n", what, api ? "yes" : "null", (unsigned)s->result);
    fflush(stdout);
}

/* ---- calls from a second thread ---- */

static volatile int stop;
static const char16_t* otherLog;
static int otherRounds;
static unsigned otherResult;

static void* OtherThread(void* argument) {
    const int rounds = *(const int*)argument;
    static const char16_t* const scripts[] = {u"two.miv", NULL};
    for (int i = 0; i < rounds || (rounds < 0 && !stop); ++i) {
        xmivSettings s = Settings(XMIV_NO_LOADER, scripts);
        /* The library log of the loading thread's call, unless
         * XMIV_PROBE_OTHER_LOG names one. */
        s.logFile = otherLog;
        mivLibraryApi* api = setApp(1, Callback, &s);
        if (api != NULL) otherResult = 0xDEADu;
        else otherResult = (unsigned)s.result;
        processError(0x00030004u);
        setDebug(1);
        showAbout();
        release();
        ++otherRounds;
    }
    return NULL;
}

/* A thread of the "thread-texts" scenario: calls that the library refuses
 * (the refusal's texts made and released in the library on this thread),
 * then it ends. */
static void* RefusedThread(void* argument) {
    (void)argument;
    static const char16_t* const scripts[] = {u"two.miv", NULL};
    for (int i = 0; i < 10; ++i) {
        xmivSettings s = Settings(XMIV_NO_LOADER, scripts);
        setApp(1, Callback, &s);
        processError(0x00030004u);
    }
    return NULL;
}

static void RunOther(int rounds, pthread_t* thread) {
    static int n;
    n = rounds;
    pthread_create(thread, NULL, OtherThread, &n);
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
    LogName();
    otherLog = EnvText("XMIV_PROBE_OTHER_LOG");
    static const char16_t* const missing[] = {u"missing.miv", NULL};
    static const char16_t* const two[] = {u"two.miv", NULL};
    static const char16_t* const greet[] = {u"greet.xmiv", NULL};

    if (strcmp(scenario, "unreadable") == 0 || strcmp(scenario, "unreadable-silent") == 0) {
        /* A listed script that cannot be read. */
        const uint32_t silent = strcmp(scenario, "unreadable-silent") == 0 ? XMIV_SILENT : 0;
        xmivSettings s = Settings(XMIV_NO_LOADER | silent, missing);
        Start(&s, "unreadable");
        processError((mivResultCode)s.result);
    } else if (strcmp(scenario, "loader") == 0 || strcmp(scenario, "loader-silent") == 0) {
        /* The loader script of the working folder, then one XMIV script. */
        const uint32_t silent = strcmp(scenario, "loader-silent") == 0 ? XMIV_SILENT : 0;
        xmivSettings s = Settings(silent, greet);
        s.loaderArgument = u"";
        Start(&s, "loader");
    } else if (strcmp(scenario, "general") == 0) {
        /* A code of a family without a message text. */
        xmivSettings s = Settings(XMIV_NO_LOADER, NULL);
        Start(&s, "general");
        processError(0x00050007u);
    } else if (strcmp(scenario, "heap") == 0) {
        /* Failing calls, one after another: the heap in use after a first
         * round and after many more. */
        const int rounds = argc > 3 ? atoi(argv[3]) : 2000;
        size_t before = 0;
        for (int i = 0; i < 100 + rounds; ++i) {
            if (i == 100) before = mallinfo2().uordblks;
            xmivSettings s = Settings(XMIV_SILENT, greet);
            s.logFile = NULL;
            if (setApp(1, Callback, &s) != NULL || s.result == 0) {
                printf("heap: call %d did not fail\n", i);
                break;
            }
            release();
        }
        const size_t after = mallinfo2().uordblks;
        printf("heap: %ld bytes more after %d calls\n", (long)after - (long)before, rounds);
    } else if (strcmp(scenario, "reload") == 0) {
        /* The library unloaded and loaded again, a run each time: the heap
         * in use after a first round and after many more. */
        const int rounds = argc > 3 ? atoi(argv[3]) : 200;
        size_t before = 0;
        dlclose(library);
        for (int i = 0; i < 10 + rounds; ++i) {
            if (i == 10) before = mallinfo2().uordblks;
            void* again = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
            if (again == NULL) {
                printf("dlopen: %s\n", dlerror());
                return 2;
            }
            xmivSetAppXMIVFn set = (xmivSetAppXMIVFn)dlsym(again, "xmivSetAppXMIV");
            xmivReleaseFn end = (xmivReleaseFn)dlsym(again, "xmivRelease");
            xmivSettings s = Settings(XMIV_NO_LOADER | XMIV_SILENT, two);
            s.logFile = NULL;
            if (set(1, Callback, &s) == NULL) printf("reload: load %d failed\n", i);
            end();
            dlclose(again);
        }
        const size_t after = mallinfo2().uordblks;
        printf("reload: %ld bytes more after %d loads\n", (long)after - (long)before, rounds);
        library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (library == NULL) return 2;
        release = (xmivReleaseFn)dlsym(library, "xmivRelease");
    } else if (strcmp(scenario, "thread-texts") == 0) {
        /* Threads that call the library and end, eight at a time, as many
         * waves as argv[3] says: the heap in use after the first wave and
         * after the others. Every thread allocates from the main arena, so
         * that the heap's figures count what the threads leave. */
        mallopt(M_ARENA_MAX, 1);
        const int waves = argc > 3 ? atoi(argv[3]) : 40;
        xmivSettings s = Settings(XMIV_NO_LOADER, two);
        Start(&s, "main");
        size_t before = 0;
        for (int wave = 0; wave < waves; ++wave) {
            pthread_t threads[8];
            for (int i = 0; i < 8; ++i) pthread_create(&threads[i], NULL, RefusedThread, NULL);
            for (int i = 0; i < 8; ++i) pthread_join(threads[i], NULL);
            if (wave == 0) before = mallinfo2().uordblks;
        }
        const size_t after = mallinfo2().uordblks;
        printf("thread-texts: %ld bytes more after %d threads\n", (long)after - (long)before, 8 * (waves - 1));
    } else if (strcmp(scenario, "thread") == 0) {
        /* The loading thread starts; a second thread calls every export. */
        xmivSettings s = Settings(XMIV_NO_LOADER, two);
        Start(&s, "main");
        pthread_t thread;
        RunOther(1, &thread);
        pthread_join(thread, NULL);
        printf("other: result 0x%08X after %d round(s)\n", otherResult, otherRounds);
        s = Settings(XMIV_NO_LOADER, two);
        Start(&s, "main again");
    } else if (strcmp(scenario, "threads") == 0) {
        /* Both threads call at once, many times. */
        pthread_t thread;
        RunOther(-1, &thread);
        int failures = 0;
        for (int i = 0; i < 300; ++i) {
            xmivSettings s = Settings(XMIV_NO_LOADER, two);
            s.logFile = NULL;
            if (setApp(1, Callback, &s) == NULL) ++failures;
            release();
        }
        stop = 1;
        pthread_join(thread, NULL);
        printf("main: %d failure(s); other: result 0x%08X, %s\n", failures, otherResult,
               otherRounds > 0 ? "called" : "never called");
    } else if (strcmp(scenario, "nested") == 0) {
        /* Start-up runs nested in one another by the callback, as deep as
         * argv[3] says or without end on the host's side; a hang ends with
         * SIGALRM. */
        static const char16_t* const back[] = {u"back.miv", NULL};
        if (argc > 3) nestBound = atoi(argv[3]);
        alarm(120);
        nesting = 1;
        xmivSettings s = Settings(XMIV_NO_LOADER | XMIV_SILENT, back);
        Start(&s, "nested");
        printf("nested: %d callback(s), %d deep\n", nestCalls, nestDeepest);
    } else if (strcmp(scenario, "moved") == 0 && argc > 3) {
        /* The host changes its current folder (argv[3]) after loading the
         * library by a relative name, then shows the about box. */
        if (chdir(argv[3]) != 0) return 5;
        showAbout();
        printf("about shown\n");
    } else {
        return 4;
    }
    release();
    printf("done\n");
    fflush(stdout);
    return 0;
}
