/* A desktop module that someone else left in a folder the tests make a
 * program or host enter: loading it says so on standard output. A program
 * must never load it: its own module lies beside its own file. */
#include <stdint.h>
#include <stdio.h>

__attribute__((constructor)) static void Loaded(void) {
    fputs("planted desktop module loaded\n", stdout);
    fflush(stdout);
}

__attribute__((visibility("default"))) const void* xmivDesktopModule(uint32_t version) {
    (void)version;
    return NULL;
}
