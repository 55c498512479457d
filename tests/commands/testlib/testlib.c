/* A small custom-command library for the tests of the library interface.
 *
 * Its mapping depends on the parameter words of the load:
 *   "version=N"  answer interface version N (default 1)
 *   "narrow"     answer a first name whose second byte is not zero
 *   "none"       store no lists at all
 * Commands (ordinal: name):
 *   1 "PushSum"    pops two INT and pushes their sum
 *   2 "Fail"       returns LIBERR
 *   3 "Dup"        pushes INT 3 (the mapping names "Dup" again with 5)
 *   4 "Words"      pushes the words of the last mapping call as STR, then
 *                  their count as INT
 *   5 (second "Dup") pushes INT 5
 *   6 "ApiIsNull"  returns 0x30999 when it got no API object, else 0
 *   7 "Params"     pops a STR, appends "!" through a string parameter,
 *                  pushes it back
 *   9 "Missing"    is named but not exported
 * Commands reached by their code only (not in the mapping):
 *  10  pops a STR of script text, runs it through RunMem from a new MEM
 *      parameter (UTF-16 bytes), then pushes the parameter's length
 *  11  pops a STR path and runs that script file through RunFile; with an
 *      INT 0 on top instead, calls RunFile and RunMem with null arguments
 */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "xmiv/mivlib.h"

#define EXPORT __attribute__((visibility("default")))

static const char16_t kPushSum[] = u"PushSum";
static const char16_t kFail[] = u"Fail";
static const char16_t kDup[] = u"Dup";
static const char16_t kWords[] = u"Words";
static const char16_t kApiIsNull[] = u"ApiIsNull";
static const char16_t kParams[] = u"Params";
static const char16_t kMissing[] = u"Missing";
static const char16_t kNarrow[] = u"\x4142Narrow";

static const char16_t* const kNames[] = {kPushSum, kFail, kDup,    kWords,  kDup,
                                         kApiIsNull, kParams, kMissing, NULL};
static const int32_t kOrdinals[] = {1, 2, 3, 4, 5, 6, 7, 9, 0};
static const char16_t* const kNarrowNames[] = {kNarrow, NULL};
static const int32_t kNarrowOrdinals[] = {1, 0};

#define MAX_WORDS 8
#define MAX_WORD 32
static char16_t gWords[MAX_WORDS][MAX_WORD];
static int32_t gWordCount = 0;

static int WordIs(const char16_t* word, const char* ascii) {
    size_t i = 0;
    for (; ascii[i] != 0; ++i)
        if (word[i] != (char16_t)ascii[i]) return 0;
    return word[i] == 0;
}

static int WordStarts(const char16_t* word, const char* ascii) {
    for (size_t i = 0; ascii[i] != 0; ++i)
        if (word[i] != (char16_t)ascii[i]) return 0;
    return 1;
}

EXPORT int32_t mivGetCCMapping(const char16_t* const** names, const int32_t** ordinals,
                               const char16_t* const* words, int32_t zero1, int32_t zero2,
                               int32_t zero3) {
    (void)zero1;
    (void)zero2;
    (void)zero3;
    int32_t version = 1;
    int narrow = 0, none = 0;
    gWordCount = 0;
    if (words != NULL) {
        for (int32_t i = 0; words[i] != NULL; ++i) {
            const char16_t* w = words[i];
            if (gWordCount < MAX_WORDS) {
                size_t n = 0;
                while (w[n] != 0 && n + 1 < MAX_WORD) {
                    gWords[gWordCount][n] = w[n];
                    ++n;
                }
                gWords[gWordCount][n] = 0;
                ++gWordCount;
            }
            if (WordIs(w, "narrow")) narrow = 1;
            if (WordIs(w, "none")) none = 1;
            if (WordStarts(w, "version=")) {
                const char16_t* d = w + 8;
                int sign = 1;
                version = 0;
                if (*d == u'-') {
                    sign = -1;
                    ++d;
                }
                while (*d >= u'0' && *d <= u'9') version = version * 10 + (*d++ - u'0');
                version *= sign;
            }
        }
    }
    if (none) return version;
    *names = narrow ? kNarrowNames : kNames;
    *ordinals = narrow ? kNarrowOrdinals : kOrdinals;
    return version;
}

EXPORT mivResultCode mivOrdinal_1(mivLibraryApi* api) {
    int32_t a = 0, b = 0;
    mivResultCode rc = api->ops->PopInt(api, &a, MIVLIB_INT);
    if (rc != MIVLIB_SUCCESS) return rc;
    rc = api->ops->PopInt(api, &b, MIVLIB_INT);
    if (rc != MIVLIB_SUCCESS) return rc;
    return api->ops->PushInt(api, (int32_t)((uint32_t)a + (uint32_t)b), MIVLIB_INT);
}

EXPORT mivResultCode mivOrdinal_2(mivLibraryApi* api) {
    (void)api;
    return MIVLIB_LIBERR;
}

EXPORT mivResultCode mivOrdinal_3(mivLibraryApi* api) { return api->ops->PushInt(api, 3, MIVLIB_INT); }

EXPORT mivResultCode mivOrdinal_4(mivLibraryApi* api) {
    for (int32_t i = 0; i < gWordCount; ++i) {
        mivResultCode rc = api->ops->PushString(api, gWords[i], MIVLIB_STR);
        if (rc != MIVLIB_SUCCESS) return rc;
    }
    return api->ops->PushInt(api, gWordCount, MIVLIB_INT);
}

EXPORT mivResultCode mivOrdinal_5(mivLibraryApi* api) { return api->ops->PushInt(api, 5, MIVLIB_INT); }

EXPORT mivResultCode mivOrdinal_6(mivLibraryApi* api) {
    return api == NULL ? 0x00030999u : MIVLIB_SUCCESS;
}

EXPORT mivResultCode mivOrdinal_7(mivLibraryApi* api) {
    mivStringParam* text = NULL;
    mivResultCode rc = api->ops->PopString(api, &text, MIVLIB_STR);
    if (rc == MIVLIB_SUCCESS) rc = text->ops->AppendChar(text, u'!');
    if (rc == MIVLIB_SUCCESS) rc = api->ops->PushText(api, text, MIVLIB_STR);
    api->ops->DeleteString(api, &text);
    return rc;
}


EXPORT mivResultCode mivOrdinal_10(mivLibraryApi* api) {
    mivStringParam* text = NULL;
    mivMemParam* mem = NULL;
    mivResultCode rc = api->ops->PopString(api, &text, MIVLIB_STR);
    if (rc == MIVLIB_SUCCESS) {
        api->ops->NewMemParam(api, &mem);
        mem->ops->SetBytes(mem, text->ops->GetText(text), text->ops->GetLength(text) * 2);
        rc = api->ops->RunMem(api, mem);
        if (rc == MIVLIB_SUCCESS) rc = api->ops->PushInt(api, mem->ops->GetLength(mem), MIVLIB_INT);
    }
    api->ops->DeleteMem(api, &mem);
    api->ops->DeleteString(api, &text);
    return rc;
}

EXPORT mivResultCode mivOrdinal_11(mivLibraryApi* api) {
    uint8_t type = 0;
    mivResultCode rc = api->ops->TopType(api, &type);
    if (rc != MIVLIB_SUCCESS) return rc;
    if (type == MIVLIB_INT) {
        int32_t ignored = 0;
        rc = api->ops->PopInt(api, &ignored, MIVLIB_INT);
        if (rc == MIVLIB_SUCCESS) rc = api->ops->RunFile(api, NULL);
        if (rc == MIVLIB_SUCCESS) rc = api->ops->RunFile(api, u"");
        if (rc == MIVLIB_SUCCESS) rc = api->ops->RunMem(api, NULL);
        return rc;
    }
    mivStringParam* path = NULL;
    rc = api->ops->PopString(api, &path, MIVLIB_STR);
    if (rc == MIVLIB_SUCCESS) rc = api->ops->RunFile(api, path->ops->GetText(path));
    api->ops->DeleteString(api, &path);
    return rc;
}
