#define _GNU_SOURCE
/* A host that hands the library API object to a second thread: loads the
 * library given as the first argument, starts it on the loading thread,
 * puts known objects on its stacks and makes parameter objects, then calls
 * each of the 36 operations from a second thread and prints one line per
 * operation, "NAME answer holder", where answer is the operation's answer
 * in hex ("-" for none) and holder tells whether the holder it was given
 * is null or set afterwards ("-" when it takes none). Back on the loading
 * thread it prints what the stacks then hold, "stack: ..." and
 * "dicts: ...", and whether the operations still work there. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "xmiv/appxmiv.h"

static mivLibraryApi* api;
static const mivLibraryApiOps* ops;
/* Made on the loading thread; the other thread may only fail to touch them. */
static mivDictParam* dict;
static mivMemParam* mem;
static mivSeqParam* seq;
static mivParam* any;
static mivStringParam* text;

static int32_t Callback(void* argument) {
    (void)argument;
    return 0;
}

static const char* Held(const void* holder) { return holder != NULL ? "set" : "null"; }

static void Line(const char* name, unsigned answer, const char* holder) {
    printf("%s 0x%08X %s\n", name, answer, holder);
}

static void* OtherThread(void* argument) {
    (void)argument;
    uint8_t type = 0;
    double d = 0;
    int32_t i = 0;
    Line("CountToMark", (unsigned)ops->CountToMark(api, 0), "-");
    Line("StackCount", (unsigned)ops->StackCount(api, 1, 1), "-");
    Line("ExecuteCode", ops->ExecuteCode(api, 1), "-");
    Line("ExecuteName", ops->ExecuteName(api, u"pop"), "-");
    Line("RunMem", ops->RunMem(api, mem), "-");
    Line("RunFile", ops->RunFile(api, u"two.miv"), "-");
    mivDictParam* d1 = NULL;
    Line("GetDictionary", (unsigned)ops->GetDictionary(api, &d1, u"userdict", 1), Held(d1));
    mivDictParam* d2 = NULL;
    Line("GetDictionaryAlt", (unsigned)ops->GetDictionaryAlt(api, &d2, u"pop", 1), Held(d2));
    Line("TopType", ops->TopType(api, &type), "-");
    Line("ApiForLibrary", ops->ApiForLibrary(api, NULL, 1) != NULL ? 1u : 0u, "-");
    mivDictParam* nd = NULL;
    ops->NewDictParam(api, &nd);
    Line("NewDictParam", 0, Held(nd));
    mivMemParam* nm = NULL;
    ops->NewMemParam(api, &nm);
    Line("NewMemParam", 0, Held(nm));
    mivSeqParam* ns = NULL;
    ops->NewSeqParam(api, &ns);
    Line("NewSeqParam", 0, Held(ns));
    mivParam* np = NULL;
    ops->NewParam(api, &np);
    Line("NewParam", 0, Held(np));
    mivStringParam* nt = NULL;
    ops->NewStringParam(api, &nt);
    Line("NewStringParam", 0, Held(nt));
    Line("DropObjects", ops->DropObjects(api, 1), "-");
    mivDictParam* pd = NULL;
    Line("PopDict", ops->PopDict(api, &pd, 1), Held(pd));
    mivMemParam* pm = NULL;
    Line("PopMem", ops->PopMem(api, &pm), Held(pm));
    mivSeqParam* ps = NULL;
    Line("PopSeq", ops->PopSeq(api, &ps, MIVLIB_SEQ), Held(ps));
    mivParam* pa = NULL;
    Line("PopAny", ops->PopAny(api, &pa), Held(pa));
    mivStringParam* pt = NULL;
    Line("PopString", ops->PopString(api, &pt, MIVLIB_STR), Held(pt));
    Line("PopDec", ops->PopDec(api, &d), "-");
    Line("PopInt", ops->PopInt(api, &i, MIVLIB_INT), "-");
    Line("PushString", ops->PushString(api, u"x", MIVLIB_STR), "-");
    Line("PushDict", ops->PushDict(api, dict, 1), "-");
    Line("PushMem", ops->PushMem(api, mem), "-");
    Line("PushSeq", ops->PushSeq(api, seq, MIVLIB_SEQ), "-");
    Line("PushAny", ops->PushAny(api, any), "-");
    Line("PushText", ops->PushText(api, text, MIVLIB_STR), "-");
    Line("PushDec", ops->PushDec(api, 2.5), "-");
    Line("PushInt", ops->PushInt(api, 9, MIVLIB_INT), "-");
    ops->DeleteDict(api, &dict);
    Line("DeleteDict", 0, Held(dict));
    ops->DeleteMem(api, &mem);
    Line("DeleteMem", 0, Held(mem));
    ops->DeleteSeq(api, &seq);
    Line("DeleteSeq", 0, Held(seq));
    ops->DeleteAny(api, &any);
    Line("DeleteAny", 0, Held(any));
    ops->DeleteString(api, &text);
    Line("DeleteString", 0, Held(text));
    fflush(stdout);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("dlopen: %s\n", dlerror());
        return 2;
    }
    xmivSetAppXMIVFn setApp = (xmivSetAppXMIVFn)dlsym(library, "xmivSetAppXMIV");
    xmivReleaseFn release = (xmivReleaseFn)dlsym(library, "xmivRelease");
    if (!setApp || !release) return 3;

    xmivSettings s;
    memset(&s, 0, sizeof s);
    s.flags = XMIV_NO_LOADER;
    s.logFile = u"library.log";
    api = setApp(1, Callback, &s);
    if (api == NULL) {
        printf("api null, result 0x%08X\n", (unsigned)s.result);
        return 4;
    }
    ops = api->ops;

    /* Known stacks: INT 7 on 3.5 on the object stack; the dictionary count. */
    ops->NewDictParam(api, &dict);
    ops->NewMemParam(api, &mem);
    ops->NewSeqParam(api, &seq);
    ops->NewParam(api, &any);
    ops->NewStringParam(api, &text);
    const int32_t dicts = ops->StackCount(api, 0, 0);
    if (ops->PushDec(api, 3.5) != 0 || ops->PushInt(api, 7, MIVLIB_INT) != 0) return 5;

    pthread_t thread;
    pthread_create(&thread, NULL, OtherThread, NULL);
    pthread_join(thread, NULL);

    /* The loading thread finds everything as it left it. */
    int32_t top = 0;
    double below = 0;
    const mivResultCode r1 = ops->PopInt(api, &top, MIVLIB_INT);
    const mivResultCode r2 = ops->PopDec(api, &below);
    printf("stack: 0x%08X %d 0x%08X %.1f\n", r1, top, r2, below);
    printf("dicts: %s\n", ops->StackCount(api, 0, 0) == dicts ? "as before" : "changed");
    printf("params: %s\n", dict && mem && seq && any && text ? "all held" : "some freed");
    ops->DeleteDict(api, &dict);
    ops->DeleteMem(api, &mem);
    ops->DeleteSeq(api, &seq);
    ops->DeleteAny(api, &any);
    ops->DeleteString(api, &text);
    release();
    printf("done\n");
    fflush(stdout);
    return 0;
}
