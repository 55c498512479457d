#define _DEFAULT_SOURCE
/* A host for the tests of libAppXMIV.so whose standard output the test
 * closes early. It leaves SIGPIPE as a program gets it (default action:
 * end the process), loads the library given as the first argument, runs
 * the script many.miv of the working folder (which writes far more than a
 * pipe holds) and reports on standard error what it saw: the result code,
 * whether SIGPIPE is still unblocked and at its default action, and that
 * it is still alive. */
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "xmiv/appxmiv.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    xmivSetAppXMIVFn setApp = (xmivSetAppXMIVFn)dlsym(library, "xmivSetAppXMIV");
    xmivReleaseFn release = (xmivReleaseFn)dlsym(library, "xmivRelease");
    if (setApp == NULL || release == NULL) return 3;

    static const char16_t* const scripts[] = {u"many.miv", NULL};
    xmivSettings s;
    memset(&s, 0, sizeof s);
    s.flags = XMIV_NO_LOADER | XMIV_SILENT;
    s.scripts = scripts;
    s.logFile = u"library.log";
    mivLibraryApi* api = setApp(1, NULL, &s);
    fprintf(stderr, "api %s, result 0x%08X\n", api ? "yes" : "null", (unsigned)s.result);

    sigset_t mask;
    sigemptyset(&mask);
    sigprocmask(SIG_BLOCK, NULL, &mask);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigaction(SIGPIPE, NULL, &action);
    fprintf(stderr, "SIGPIPE %s, %s\n", sigismember(&mask, SIGPIPE) ? "blocked" : "unblocked",
            action.sa_handler == SIG_DFL ? "default action" : "changed action");
    release();
    fprintf(stderr, "host alive\n");
    return 0;
}
