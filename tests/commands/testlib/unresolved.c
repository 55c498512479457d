/* A custom-command library that needs a symbol nothing defines: loading it
   with every symbol bound at once fails with the loader's reason. */
#include <stdint.h>

extern int32_t xmivTestSymbolNobodyDefines(void);

__attribute__((visibility("default"))) int32_t mivGetCCMapping(const void* names,
                                                              const void* ordinals,
                                                              const void* words, int32_t a,
                                                              int32_t b, int32_t c) {
    (void)names;
    (void)ordinals;
    (void)words;
    (void)a;
    (void)b;
    (void)c;
    return xmivTestSymbolNobodyDefines();
}
