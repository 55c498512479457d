/*
 * Probes how the library's API object and its parameter objects answer when used from a thread
 * other than the one that created them. main fills the file-scope pointers, pushes a known state
 * and takes a snapshot with PrintParams. OtherThread then runs every stack operation, tries to
 * delete the shared objects, and only afterwards runs ParamOperations on the objects those
 * deletions were handed. After the join, main reads the same state back and prints it again. The
 * printed lines are the whole result, meant to be compared against expected output.
 */
#define _GNU_SOURCE
/* A host that hands the library API object to a second thread: loads the
 * library given as the first argument, starts it on the loading thread,
 * puts known objects on its stacks and makes parameter objects, then calls
 * each of the 36 operations from a second thread and prints one line per
 * operation, "NAME answer holder", where answer is the operation's answer
 * in hex ("-" for none) and holder tells whether the holder it was given
 * is null or set afterwards ("-" when it takes none). It then calls, the
 * same way, every operation of the parameter objects made on the loading
 * thread ("Str.NAME", "Mem.NAME", "Seq.NAME", "Dict.NAME", "Param.NAME").
 * Back on the loading thread it prints what the stacks then hold,
 * "stack: ..." and "dicts: ...", what the parameter objects hold before
 * and after ("before: ..." and "after: ..."), and whether the operations
 * still work there. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "xmiv/appxmiv.h"

/* Set once in main before the second thread is created; pthread_create orders those writes before
   the thread reads them, so no lock is used. */
static mivLibraryApi* api;
static const mivLibraryApiOps* ops;
/* Made on the loading thread; the other thread may only fail to touch them. */
static mivDictParam* dict;
static mivMemParam* mem;
static mivSeqParam* seq;
static mivParam* any;
/* text also serves as the path argument of the Mem file and path operations, so its current
   content is used as a name there. */
static mivStringParam* text;
/* Arguments that are not the object worked on (no object inside itself). */
static mivDictParam* dict2;
static mivSeqParam* seq2;

/* Handed to setApp as the library's callback; it ignores its argument and always answers 0. */
static int32_t Callback(void* argument) {
    (void)argument;
    return 0;
}

/* Looks only at whether the pointer is null after the call, not whether the object behind it can
   be used. */
static const char* Held(const void* holder) { return holder != NULL ? "set" : "null"; }

/* The answer is printed as eight hex digits, so a negative answer shows as its two's complement,
   e.g. -1 as 0xFFFFFFFF. */
static void Line(const char* name, unsigned answer, const char* holder) {
    printf("%s 0x%08X %s\n", name, answer, holder);
}

/* One line per parameter-object operation: A for an answer, V for none;
 * the H forms hand a fresh null holder h of type T. */
#define A(name, call) Line(name, (unsigned)(call), "-")
/* Reduces a pointer answer to 1 or 0, so addresses, which differ between runs, never reach the
   output. */
#define P(name, call) Line(name, (call) != NULL ? 1u : 0u, "-")
/* The do-while(0) wrapper lets the macro stand as one statement, even after an unbraced if. The
   answer column is always printed as 0. */
#define V(name, call)       \
    do {                    \
        call;               \
        Line(name, 0, "-"); \
    } while (0)
/* call refers to h by name, so each use gets its own null holder. The answer is stored before Held
   reads h, which fixes the order of the two reads. */
#define AH(name, T, call)                    \
    do {                                     \
        T* h = NULL;                         \
        const unsigned a = (unsigned)(call); \
        Line(name, a, Held(h));              \
    } while (0)
#define VH(name, T, call)       \
    do {                        \
        T* h = NULL;            \
        call;                   \
        Line(name, 0, Held(h)); \
    } while (0)

/* The output locals are zeroed only so the calls write into defined storage; their values are
   never printed, only each call's answer. */
static void ParamOperations(void) {
    uint8_t type = 0;
    double d = 0;
    int32_t i = 0;
    uint32_t u = 0;
    char bytes[16];

    /* Runs after OtherThread's delete calls, so every operation here is tried on whatever those
       deletions left in the shared pointers. */
    VH("Param.CopyOut", mivParam, any->ops->CopyOut(any, &h));
    VH("Param.DeepCopyOut", mivParam, any->ops->DeepCopyOut(any, &h));

    const mivStringParamOps* t = text->ops;
    A("Str.AppendText", t->AppendText(text, u"x", 0, -1));
    A("Str.AppendChar", t->AppendChar(text, 'y'));
    A("Str.AppendParam", t->AppendParam(text, text, 0, -1));
    A("Str.SetText", t->SetText(text, u"z", 0, -1));
    A("Str.SetParam", t->SetParam(text, text, 0, -1));
    A("Str.Delete", t->Delete(text, 0, 1));
    A("Str.Replace", t->Replace(text, u"a", u"q"));
    A("Str.GetCharAt", t->GetCharAt(text, 0));
    /* Only whether GetBuffer answered a buffer is printed, never its address or contents. */
    P("Str.GetBuffer", t->GetBuffer(text, 10));
    P("Str.GetText", t->GetText(text));
    A("Str.Insert", t->Insert(text, 0, u"w", 0, ' '));
    A("Str.GetLength", t->GetLength(text));
    A("Str.SetCharAt", t->SetCharAt(text, 'v', 0));
    V("Str.ReleaseBuffer", t->ReleaseBuffer(text, -1));
    V("Str.Trim", t->Trim(text, 'B', u"a"));
    A("Str.CountChars", t->CountChars(text));
    A("Str.UnitsOfChars", t->UnitsOfChars(text, &u, 0, 1));

    const mivMemParamOps* m = mem->ops;
    V("Mem.SetCapacity", m->SetCapacity(mem, 100));
    V("Mem.Append", m->Append(mem, mem));
    A("Mem.SetBOM", m->SetBOM(mem, 1));
    VH("Mem.ShareOut", mivMemParam, m->ShareOut(mem, &h));
    A("Mem.Convert", m->Convert(mem, 3));
    VH("Mem.CopyOut", mivMemParam, m->CopyOut(mem, &h));
    AH("Mem.GetText", mivStringParam, m->GetText(mem, &h));
    /* Copies at most the full 16-byte buffer; the bytes themselves are not used, only the count
       answered. */
    A("Mem.CopyBytes", m->CopyBytes(mem, bytes, (int32_t)sizeof bytes));
    P("Mem.GetData", m->GetData(mem));
    A("Mem.GetLength", m->GetLength(mem));
    A("Mem.GetLastError", m->GetLastError(mem));
    A("Mem.GetCapacity", m->GetCapacity(mem));
    A("Mem.AppendText", m->AppendText(mem, u"x", 0, -1));
    A("Mem.AppendString", m->AppendString(mem, text));
    V("Mem.InsertBytes", m->InsertBytes(mem, mem, 0, 0, 1));
    V("Mem.SetBytes", m->SetBytes(mem, "zz", 2));
    /* Uses the same file name that OtherThread passes to RunFile. */
    A("Mem.ReadFileText", m->ReadFileText(mem, u"two.miv", 0));
    A("Mem.ReadFile", m->ReadFile(mem, text, 0));
    A("Mem.Encoding", m->Encoding(mem, 2, 0));
    AH("Mem.InputPath", mivStringParam, m->InputPath(mem, &h, u"in.txt"));
    AH("Mem.InputPathParam", mivStringParam, m->InputPathParam(mem, &h, text));
    AH("Mem.OutputPath", mivStringParam, m->OutputPath(mem, &h, u"out.txt"));
    AH("Mem.OutputPathParam", mivStringParam, m->OutputPathParam(mem, &h, text));
    A("Mem.Reserve", m->Reserve(mem, 10));
    V("Mem.Fill", m->Fill(mem, 'z'));
    V("Mem.SetLength", m->SetLength(mem, 1));
    A("Mem.WriteFileText", m->WriteFileText(mem, u"w1.txt", 0, 0));
    A("Mem.WriteFile", m->WriteFile(mem, text, 0, 0));

    const mivSeqParamOps* q = seq->ops;
    /* Appends seq2 rather than seq, following the rule that no object is put inside itself. */
    V("Seq.Append", q->Append(seq, seq2, 1));
    VH("Seq.ShareOut", mivSeqParam, q->ShareOut(seq, &h));
    V("Seq.Clear", q->Clear(seq));
    A("Seq.Remove", q->Remove(seq, 0, 1));
    VH("Seq.CopyOut", mivSeqParam, q->CopyOut(seq, &h));
    AH("Seq.GetDict", mivDictParam, q->GetDict(seq, &h, 0));
    AH("Seq.GetMem", mivMemParam, q->GetMem(seq, &h, 0));
    AH("Seq.GetSeq", mivSeqParam, q->GetSeq(seq, &h, MIVLIB_SEQ, 0));
    AH("Seq.GetAny", mivParam, q->GetAny(seq, &h, 0));
    AH("Seq.GetString", mivStringParam, q->GetString(seq, &h, MIVLIB_STR, 0));
    A("Seq.GetDec", q->GetDec(seq, &d, 0));
    A("Seq.GetInt", q->GetInt(seq, &i, MIVLIB_INT, 0));
    A("Seq.GetType", q->GetType(seq, &type, 0));
    A("Seq.InsertString", q->InsertString(seq, u"s", -1, MIVLIB_STR));
    A("Seq.InsertDict", q->InsertDict(seq, dict, -1));
    A("Seq.InsertMem", q->InsertMem(seq, mem, -1));
    A("Seq.InsertSeq", q->InsertSeq(seq, seq2, -1, MIVLIB_SEQ));
    A("Seq.InsertAny", q->InsertAny(seq, any, -1));
    A("Seq.InsertStringParam", q->InsertStringParam(seq, text, -1, MIVLIB_STR));
    A("Seq.InsertDec", q->InsertDec(seq, 1.5, -1));
    A("Seq.InsertInt", q->InsertInt(seq, 4, -1, MIVLIB_INT));
    A("Seq.SetString", q->SetString(seq, u"s", MIVLIB_STR, 0));
    A("Seq.SetDict", q->SetDict(seq, dict, 0));
    A("Seq.SetMem", q->SetMem(seq, mem, 0));
    A("Seq.SetSeq", q->SetSeq(seq, seq2, MIVLIB_SEQ, 0));
    A("Seq.SetAny", q->SetAny(seq, any, 0));
    A("Seq.SetStringParam", q->SetStringParam(seq, text, MIVLIB_STR, 0));
    A("Seq.SetDec", q->SetDec(seq, 1.5, 0));
    A("Seq.SetInt", q->SetInt(seq, 4, MIVLIB_INT, 0));
    A("Seq.GetCount", q->GetCount(seq));

    const mivDictParamOps* k = dict->ops;
    VH("Dict.ShareOut", mivDictParam, k->ShareOut(dict, &h));
    V("Dict.Clear", k->Clear(dict));
    A("Dict.Remove", k->Remove(dict, 0));
    VH("Dict.CopyOut", mivDictParam, k->CopyOut(dict, &h));
    /* Hands the API object to a dictionary operation as well, so Execute is also reached from this
       thread. */
    A("Dict.Execute", k->Execute(dict, 0, api));
    A("Dict.FindIndex", k->FindIndex(dict, u"k", 1));
    A("Dict.GetFlags", k->GetFlags(dict));
    VH("Dict.GetName", mivStringParam, k->GetName(dict, &h));
    AH("Dict.GetEntryName", mivStringParam, k->GetEntryName(dict, &h, 0));
    AH("Dict.GetDict", mivDictParam, k->GetDict(dict, 0, &h));
    AH("Dict.GetMem", mivMemParam, k->GetMem(dict, 0, &h));
    AH("Dict.GetSeq", mivSeqParam, k->GetSeq(dict, 0, &h, MIVLIB_SEQ));
    AH("Dict.GetAny", mivParam, k->GetAny(dict, 0, &h));
    AH("Dict.GetString", mivStringParam, k->GetString(dict, 0, &h, MIVLIB_STR));
    A("Dict.GetDec", k->GetDec(dict, 0, &d));
    A("Dict.GetInt", k->GetInt(dict, 0, &i, MIVLIB_INT));
    A("Dict.GetType", k->GetType(dict, &type, 0));
    A("Dict.InsertString", k->InsertString(dict, u"n", u"s", MIVLIB_STR, -1));
    /* dict2 rather than dict, for the same no-self-insertion reason as seq2 above. */
    A("Dict.InsertDict", k->InsertDict(dict, u"n", dict2, -1));
    A("Dict.InsertMem", k->InsertMem(dict, u"n", mem, -1));
    A("Dict.InsertSeq", k->InsertSeq(dict, u"n", seq, MIVLIB_SEQ, -1));
    A("Dict.InsertAny", k->InsertAny(dict, u"n", any, -1));
    A("Dict.InsertStringParam", k->InsertStringParam(dict, u"n", text, MIVLIB_STR, -1));
    A("Dict.InsertDec", k->InsertDec(dict, u"n", 1.5, -1));
    A("Dict.InsertInt", k->InsertInt(dict, u"n", 4, MIVLIB_INT, -1));
    A("Dict.CountName", k->CountName(dict, u"k"));
    V("Dict.SetFlags", k->SetFlags(dict, 1, 1));
    A("Dict.SetString", k->SetString(dict, 0, u"s", MIVLIB_STR));
    A("Dict.SetDict", k->SetDict(dict, 0, dict2));
    A("Dict.SetMem", k->SetMem(dict, 0, mem));
    A("Dict.SetSeq", k->SetSeq(dict, 0, seq, MIVLIB_SEQ));
    A("Dict.SetAny", k->SetAny(dict, 0, any));
    A("Dict.SetStringParam", k->SetStringParam(dict, 0, text, MIVLIB_STR));
    A("Dict.SetDec", k->SetDec(dict, 0, 1.5));
    A("Dict.SetInt", k->SetInt(dict, 0, 4, MIVLIB_INT));
    V("Dict.SetName", k->SetName(dict, u"m"));
    A("Dict.SetEntryName", k->SetEntryName(dict, u"m", 0));
    A("Dict.GetCount", k->GetCount(dict));
}

/* What the parameter objects hold, read on the loading thread. */
static void PrintParams(const char* label) {
    char bytes[16] = {0};
    /* Asks for one byte less than the buffer, so the zeroed last byte always remains, and %.*s
       below is still bounded by n. */
    const int32_t n = mem->ops->CopyBytes(mem, bytes, (int32_t)sizeof bytes - 1);
    int32_t element = 0;
    const mivResultCode rs = seq->ops->GetInt(seq, &element, MIVLIB_INT, 0);
    int32_t value = 0;
    const mivResultCode rd = dict->ops->GetInt(dict, 0, &value, MIVLIB_INT);
    mivStringParam* name = NULL;
    mivStringParam* entry = NULL;
    dict->ops->GetName(dict, &name);
    dict->ops->GetEntryName(dict, &entry, 0);
    uint8_t type = 0;
    /* Push, TopType, then DropObjects(api, 1) is meant to leave the stack at its old height, so
       main's later pops still find 7 and 3.5. The three result codes are printed so a failed step
       shows. */
    const mivResultCode ra = ops->PushAny(api, any);
    const mivResultCode rt = ops->TopType(api, &type);
    const mivResultCode rp = ops->DropObjects(api, 1);
    /* Each UTF-16 unit is narrowed to char, which prints correctly for the ASCII texts this host
       sets. */
    printf("%s text=%d", label, text->ops->GetLength(text));
    for (const char16_t* c = text->ops->GetText(text); *c != 0; ++c) putchar((char)*c);
    /* Field order: mem is length:capacity:bytes, seq is count:result:element, and dict is
       count:result:value:flags followed by name:entry. */
    printf(" mem=%d:%d:%.*s seq=%d:%X:%d dict=%d:%X:%d:%X:", mem->ops->GetLength(mem),
           mem->ops->GetCapacity(mem), n, bytes, seq->ops->GetCount(seq), rs, element,
           dict->ops->GetCount(dict), rd, value, (unsigned)dict->ops->GetFlags(dict));
    for (const char16_t* c = name->ops->GetText(name); *c != 0; ++c) putchar((char)*c);
    putchar(':');
    for (const char16_t* c = entry->ops->GetText(entry); *c != 0; ++c) putchar((char)*c);
    printf(" any=%X:%X:%X:%d\n", ra, rt, rp, type);
    /* The name and entry strings were handed out into holders by GetName and GetEntryName, so they
       are deleted here to keep repeated calls from piling up objects. */
    ops->DeleteString(api, &name);
    ops->DeleteString(api, &entry);
}

/* Calls follow a fixed order: stack queries, execution, dictionary lookup, new objects (never
   deleted here), a drop and pops, pushes, deletion of the shared objects, and finally the
   parameter operations. Any pop or drop that takes effect here would consume main's 7 and 3.5,
   which main's "stack:" line reveals. */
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
    /* ApiForLibrary is given NULL, and only whether it answered a non-null object is printed. */
    Line("ApiForLibrary", ops->ApiForLibrary(api, NULL, 1) != NULL ? 1u : 0u, "-");
    mivDictParam* nd = NULL;
    /* The New calls' answers are not read; only whether the holder was filled is printed. */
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
    /* Runs before the pops, so if it took effect, the pops would see one object fewer. */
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
    /* Pushes the shared objects made on the loading thread, and a fixed 2.5 and 9 by value. */
    Line("PushDict", ops->PushDict(api, dict, 1), "-");
    Line("PushMem", ops->PushMem(api, mem), "-");
    Line("PushSeq", ops->PushSeq(api, seq, MIVLIB_SEQ), "-");
    Line("PushAny", ops->PushAny(api, any), "-");
    Line("PushText", ops->PushText(api, text, MIVLIB_STR), "-");
    Line("PushDec", ops->PushDec(api, 2.5), "-");
    Line("PushInt", ops->PushInt(api, 9, MIVLIB_INT), "-");
    /* Passing the address of the shared pointer means that, if the delete nulls it, main's own
       pointer becomes null too. Held shows this here, and main's "params:" line shows it again. */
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
    ParamOperations();
    fflush(stdout);
    return NULL;
}

/* Exit codes: 2 for a missing argument or failed dlopen, 3 for a missing symbol, 4 when no API
   object is made, 5 when setting up the known contents fails, and 0 after a full run. */
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    /* RTLD_NOW resolves all of the library's symbols at load, so an unresolved dependency fails
       here rather than partway through a run. RTLD_LOCAL keeps its symbols out of the global
       scope. */
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("dlopen: %s\n", dlerror());
        return 2;
    }
    xmivSetAppXMIVFn setApp = (xmivSetAppXMIVFn)dlsym(library, "xmivSetAppXMIV");
    xmivReleaseFn release = (xmivReleaseFn)dlsym(library, "xmivRelease");
    if (!setApp || !release) return 3;

    xmivSettings s;
    /* Zeroing first gives every settings field not set below a value of 0. */
    memset(&s, 0, sizeof s);
    s.flags = XMIV_NO_LOADER;
    s.logFile = u"library.log";
    /* Calling setApp here is what makes the main thread the loading thread. On failure, s.result
       carries the library's answer. */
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
    ops->NewDictParam(api, &dict2);
    ops->NewSeqParam(api, &seq2);
    /* Known contents: "abc", the bytes of "hello", a sequence [5], a
     * dictionary "d" holding k=6, the NULL object. */
    if (text->ops->SetText(text, u"abc", 0, -1) != 0) return 5;
    /* The comma operator discards SetBytes' answer, so only the resulting length of 5 decides
       success. */
    if (mem->ops->SetBytes(mem, "hello", 5), mem->ops->GetLength(mem) != 5) return 5;
    if (seq->ops->InsertInt(seq, 5, 0, MIVLIB_INT) != 1) return 5;
    if (dict->ops->InsertInt(dict, u"k", 6, MIVLIB_INT, -1) < 0) return 5;
    dict->ops->SetName(dict, u"d");
    /* The dictionary-stack count before the thread starts; it is compared again after the join. */
    const int32_t dicts = ops->StackCount(api, 0, 0);
    /* 3.5 is pushed first, so 7 is on top; main pops them afterwards in reverse order. */
    if (ops->PushDec(api, 3.5) != 0 || ops->PushInt(api, 7, MIVLIB_INT) != 0) return 5;

    pthread_t thread;
    /* The snapshot is taken before the thread exists, so it cannot include anything the thread
       did. */
    PrintParams("before:");
    pthread_create(&thread, NULL, OtherThread, NULL);
    /* Joining before any further output keeps all of the thread's lines ahead of main's "stack:"
       line. */
    pthread_join(thread, NULL);

    /* The loading thread finds everything as it left it. */
    int32_t top = 0;
    double below = 0;
    /* Pops in reverse push order, INT then DEC. A non-zero r1 or r2, or other values, show that
       the thread consumed or replaced them. */
    const mivResultCode r1 = ops->PopInt(api, &top, MIVLIB_INT);
    const mivResultCode r2 = ops->PopDec(api, &below);
    printf("stack: 0x%08X %d 0x%08X %.1f\n", r1, top, r2, below);
    PrintParams("after:");
    printf("dicts: %s\n", ops->StackCount(api, 0, 0) == dicts ? "as before" : "changed");
    /* Tests each shared pointer for null after the thread's delete calls, which were given these
       same pointers' addresses. */
    printf("params: %s\n", dict && mem && seq && any && text ? "all held" : "some freed");
    /* Deletes all seven objects, including dict2 and seq2, which the thread never deleted. */
    ops->DeleteDict(api, &dict);
    ops->DeleteMem(api, &mem);
    ops->DeleteSeq(api, &seq);
    ops->DeleteAny(api, &any);
    ops->DeleteString(api, &text);
    ops->DeleteDict(api, &dict2);
    ops->DeleteSeq(api, &seq2);
    /* Called only after every object made through the API has been handed back. */
    release();
    printf("done\n");
    fflush(stdout);
    return 0;
}
