/* Loaded into a program before everything else (LD_PRELOAD) by the tests of
 * interrupted saves: right after the program's first write into the file
 * whose name (without folder) XMIV_INTERRUPT_WRITE_TO gives, the program
 * sends itself SIGINT, as a Ctrl-C that comes in the middle of that save,
 * or the signal whose number XMIV_INTERRUPT_SIGNAL gives. Every other write
 * goes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef ssize_t (*WriteFn)(int, const void*, size_t);

static volatile sig_atomic_t g_sent = 0;

static int NamesTheFile(int fd, const char* name) {
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    const char* base = strrchr(path, '/');
    base = base != NULL ? base + 1 : path;
    return strcmp(base, name) == 0;
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* buffer, size_t count) {
    static WriteFn real = NULL;
    if (real == NULL) real = (WriteFn)dlsym(RTLD_NEXT, "write");
    const ssize_t n = real(fd, buffer, count);
    const int savedErrno = errno;
    const char* name = getenv("XMIV_INTERRUPT_WRITE_TO");
    if (!g_sent && n > 0 && name != NULL && name[0] != '\0' && NamesTheFile(fd, name)) {
        g_sent = 1;
        const char* number = getenv("XMIV_INTERRUPT_SIGNAL");
        const int which = number != NULL && number[0] != '\0' ? atoi(number) : SIGINT;
        raise(which);
    }
    errno = savedErrno;
    return n;
}
