/* mivlib.h: the custom-command library interface of XMIV.
 *
 * For authors of custom-command libraries and of host applications. It
 * compiles as C (C11) and as C++.
 *
 * A custom-command library is an ELF shared object that exports, with C
 * linkage:
 *
 *   int32_t mivGetCCMapping(const char16_t* const** names,
 *                           const int32_t** ordinals,
 *                           const char16_t* const* words,
 *                           int32_t zero1, int32_t zero2, int32_t zero3);
 *
 *     stores the address of its null-terminated array of command names in
 *     *names and of its 0-terminated array of ordinals (1..65535, one per
 *     name) in *ordinals; `words` are the parameter words of the load
 *     (null-terminated, valid during the call only; null when the host asks
 *     through ApiForLibrary); returns the interface version it was built
 *     for (MIVLIB_INTERFACE_VERSION).
 *
 *   mivResultCode mivOrdinal_<n>(mivLibraryApi* api);   for each ordinal n
 *
 *     one command; `api` is null unless the library's version is 1. It
 *     returns MIVLIB_SUCCESS, an error code 0x0003xxxx, a control code
 *     0x8003xxxx or MIVLIB_LIBERR to have the script's "_@LIB@_ERRCMD" run.
 *
 * The API object and the parameter objects are structs that begin with a
 * pointer to their table of operations; every operation takes the object
 * as its first argument. Strings are NUL-terminated UTF-16 (char16_t).
 * Truth values are int32_t (0 false, anything else true). Type codes and
 * flags travel in an int32_t of which only the low byte counts.
 *
 * Parameter objects are made and freed only by the engine: pass the
 * address of a null holder to have one made, and free it with the API
 * object's Delete operation of its class. Texts handed out are borrowed.
 * No C++ exception crosses this interface in either direction.
 */
#ifndef XMIV_MIVLIB_H
#define XMIV_MIVLIB_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define MIVLIB_STATIC_ASSERT(c, m) static_assert(c, m)
extern "C" {
#else
#define MIVLIB_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

#define MIVLIB_INTERFACE_VERSION 1

/* Result codes an operation or a command may answer. */
typedef uint32_t mivResultCode;
#define MIVLIB_SUCCESS 0x00000000u
#define MIVLIB_EMPTY_STACK 0x00030002u
#define MIVLIB_BAD_OBJ_TYPE 0x00030004u
#define MIVLIB_BAD_OBJ_VAL 0x00030005u
#define MIVLIB_NO_DICT_ITEM 0x00030006u
#define MIVLIB_FEW_SEQ_ELMS 0x00030007u
#define MIVLIB_GENERAL_ERR 0x00030008u
#define MIVLIB_LIBERR 0x00030150u
#define MIVLIB_ABORT 0x80030010u

/* Object type codes. */
#define MIVLIB_INT 1
#define MIVLIB_DEC 2
#define MIVLIB_STR 3
#define MIVLIB_SEQ 4
#define MIVLIB_PROC 5
#define MIVLIB_CMD 6
#define MIVLIB_CMDI 8
#define MIVLIB_OPR 9
#define MIVLIB_OPRI 11
#define MIVLIB_DICT 12
#define MIVLIB_MARK 13
#define MIVLIB_MEM 14
#define MIVLIB_NULL 15
#define MIVLIB_EXE 16

typedef struct mivLibraryApi mivLibraryApi;
typedef struct mivParam mivParam;
typedef struct mivStringParam mivStringParam;
typedef struct mivMemParam mivMemParam;
typedef struct mivSeqParam mivSeqParam;
typedef struct mivDictParam mivDictParam;

/* The exported functions of a library. */
typedef int32_t (*mivGetCCMappingFn)(const char16_t* const** names, const int32_t** ordinals,
                                     const char16_t* const* words, int32_t zero1,
                                     int32_t zero2, int32_t zero3);
typedef mivResultCode (*mivLibraryCommandFn)(mivLibraryApi* api);
/* The host application's callback (built-in command 165). */
typedef int32_t (*mivHostCallbackFn)(void* argument);

/* ------------------------------------------------------------------ */
/* The library API object: 36 operations.                              */
typedef struct mivLibraryApiOps {
    int32_t (*CountToMark)(mivLibraryApi* self, int32_t markValue);
    int32_t (*StackCount)(mivLibraryApi* self, int32_t count, int32_t depth);
    mivResultCode (*ExecuteCode)(mivLibraryApi* self, int32_t code);
    mivResultCode (*ExecuteName)(mivLibraryApi* self, const char16_t* name);
    mivResultCode (*RunMem)(mivLibraryApi* self, mivMemParam* mem);
    mivResultCode (*RunFile)(mivLibraryApi* self, const char16_t* path);
    int32_t (*GetDictionary)(mivLibraryApi* self, mivDictParam** holder, const char16_t* dictName,
                             int32_t n);
    int32_t (*GetDictionaryAlt)(mivLibraryApi* self, mivDictParam** holder,
                                const char16_t* entryName, int32_t n);
    mivResultCode (*TopType)(mivLibraryApi* self, uint8_t* type);
    mivLibraryApi* (*ApiForLibrary)(mivLibraryApi* self, void* module, int32_t version);
    void (*NewDictParam)(mivLibraryApi* self, mivDictParam** holder);
    void (*NewMemParam)(mivLibraryApi* self, mivMemParam** holder);
    void (*NewSeqParam)(mivLibraryApi* self, mivSeqParam** holder);
    void (*NewParam)(mivLibraryApi* self, mivParam** holder);
    void (*NewStringParam)(mivLibraryApi* self, mivStringParam** holder);
    mivResultCode (*DropObjects)(mivLibraryApi* self, int32_t count);
    mivResultCode (*PopDict)(mivLibraryApi* self, mivDictParam** holder, int32_t fromDictStack);
    mivResultCode (*PopMem)(mivLibraryApi* self, mivMemParam** holder);
    mivResultCode (*PopSeq)(mivLibraryApi* self, mivSeqParam** holder, int32_t type);
    mivResultCode (*PopAny)(mivLibraryApi* self, mivParam** holder);
    mivResultCode (*PopString)(mivLibraryApi* self, mivStringParam** holder, int32_t type);
    mivResultCode (*PopDec)(mivLibraryApi* self, double* value);
    mivResultCode (*PopInt)(mivLibraryApi* self, int32_t* value, int32_t type);
    mivResultCode (*PushString)(mivLibraryApi* self, const char16_t* text, int32_t type);
    mivResultCode (*PushDict)(mivLibraryApi* self, mivDictParam* dict, int32_t toDictStack);
    mivResultCode (*PushMem)(mivLibraryApi* self, mivMemParam* mem);
    mivResultCode (*PushSeq)(mivLibraryApi* self, mivSeqParam* seq, int32_t type);
    mivResultCode (*PushAny)(mivLibraryApi* self, mivParam* any);
    mivResultCode (*PushText)(mivLibraryApi* self, mivStringParam* text, int32_t type);
    mivResultCode (*PushDec)(mivLibraryApi* self, double value);
    mivResultCode (*PushInt)(mivLibraryApi* self, int32_t value, int32_t type);
    void (*DeleteDict)(mivLibraryApi* self, mivDictParam** holder);
    void (*DeleteMem)(mivLibraryApi* self, mivMemParam** holder);
    void (*DeleteSeq)(mivLibraryApi* self, mivSeqParam** holder);
    void (*DeleteAny)(mivLibraryApi* self, mivParam** holder);
    void (*DeleteString)(mivLibraryApi* self, mivStringParam** holder);
} mivLibraryApiOps;

struct mivLibraryApi {
    const mivLibraryApiOps* ops;
    int32_t version;     /* the interface version it was handed out for */
    void* interpreter;   /* the engine's; do not touch */
};

/* ------------------------------------------------------------------ */
/* mivParam: any one object (2 operations).                            */
typedef struct mivParamOps {
    void (*CopyOut)(mivParam* self, mivParam** holder);
    void (*DeepCopyOut)(mivParam* self, mivParam** holder);
} mivParamOps;

/* ------------------------------------------------------------------ */
/* mivStringParam: a text (17 operations). Unit positions count UTF-16
 * units, character positions count characters (a surrogate pair is one). */
typedef struct mivStringParamOps {
    mivResultCode (*AppendText)(mivStringParam* self, const char16_t* text, int32_t start,
                                int32_t count);
    mivResultCode (*AppendChar)(mivStringParam* self, uint32_t codePoint);
    mivResultCode (*AppendParam)(mivStringParam* self, mivStringParam* other, int32_t start,
                                 int32_t count);
    mivResultCode (*SetText)(mivStringParam* self, const char16_t* text, int32_t start,
                             int32_t count);
    mivResultCode (*SetParam)(mivStringParam* self, mivStringParam* other, int32_t start,
                              int32_t count);
    mivResultCode (*Delete)(mivStringParam* self, int32_t start, int32_t count);
    mivResultCode (*Replace)(mivStringParam* self, const char16_t* oldText, const char16_t* newText);
    uint32_t (*GetCharAt)(mivStringParam* self, int32_t position);
    char16_t* (*GetBuffer)(mivStringParam* self, int32_t minLength);
    const char16_t* (*GetText)(mivStringParam* self);
    mivResultCode (*Insert)(mivStringParam* self, int32_t position, const char16_t* text,
                            int32_t width, uint32_t pad);
    int32_t (*GetLength)(mivStringParam* self);
    mivResultCode (*SetCharAt)(mivStringParam* self, uint32_t codePoint, int32_t position);
    void (*ReleaseBuffer)(mivStringParam* self, int32_t newLength);
    void (*Trim)(mivStringParam* self, int32_t mode, const char16_t* set);
    int32_t (*CountChars)(mivStringParam* self);
    mivResultCode (*UnitsOfChars)(mivStringParam* self, uint32_t* units, int32_t start,
                                  int32_t count);
} mivStringParamOps;

/* ------------------------------------------------------------------ */
/* mivMemParam: a MEM buffer (28 operations). Encoding codes: 0 none,
 * 1 single-byte, 2 UTF-8, 3 UTF-16 LE, 4 UTF-16 BE, 5 UTF-32 LE,
 * 6 UTF-32 BE. */
typedef struct mivMemParamOps {
    void (*SetCapacity)(mivMemParam* self, int32_t capacity);
    void (*Append)(mivMemParam* self, mivMemParam* other);
    int32_t (*SetBOM)(mivMemParam* self, int32_t flag);
    void (*ShareOut)(mivMemParam* self, mivMemParam** holder);
    int32_t (*Convert)(mivMemParam* self, int32_t code);
    void (*CopyOut)(mivMemParam* self, mivMemParam** holder);
    int32_t (*GetText)(mivMemParam* self, mivStringParam** holder);
    int32_t (*CopyBytes)(mivMemParam* self, void* destination, int32_t maximum);
    void* (*GetData)(mivMemParam* self);
    int32_t (*GetLength)(mivMemParam* self);
    int32_t (*GetLastError)(mivMemParam* self);
    int32_t (*GetCapacity)(mivMemParam* self);
    int32_t (*AppendText)(mivMemParam* self, const char16_t* text, int32_t start, int32_t count);
    int32_t (*AppendString)(mivMemParam* self, mivStringParam* text);
    void (*InsertBytes)(mivMemParam* self, mivMemParam* other, int32_t offset,
                        int32_t sourceStart, int32_t count);
    void (*SetBytes)(mivMemParam* self, const void* data, int32_t count);
    int32_t (*ReadFileText)(mivMemParam* self, const char16_t* path, int32_t flags);
    int32_t (*ReadFile)(mivMemParam* self, mivStringParam* path, int32_t flags);
    int32_t (*Encoding)(mivMemParam* self, int32_t code, int32_t flags);
    mivResultCode (*InputPath)(mivMemParam* self, mivStringParam** holder, const char16_t* newPath);
    mivResultCode (*InputPathParam)(mivMemParam* self, mivStringParam** holder,
                                    mivStringParam* newPath);
    mivResultCode (*OutputPath)(mivMemParam* self, mivStringParam** holder,
                                const char16_t* newPath);
    mivResultCode (*OutputPathParam)(mivMemParam* self, mivStringParam** holder,
                                     mivStringParam* newPath);
    int32_t (*Reserve)(mivMemParam* self, int32_t extra);
    void (*Fill)(mivMemParam* self, int32_t byteValue);
    void (*SetLength)(mivMemParam* self, int32_t length);
    int32_t (*WriteFileText)(mivMemParam* self, const char16_t* path, int32_t append, int32_t flags);
    int32_t (*WriteFile)(mivMemParam* self, mivStringParam* path, int32_t append, int32_t flags);
} mivMemParamOps;

/* ------------------------------------------------------------------ */
/* mivSeqParam: a sequence (30 operations). Positions: 0.. an element,
 * -3 the last; in the Set operations -1 appends. */
typedef struct mivSeqParamOps {
    void (*Append)(mivSeqParam* self, mivSeqParam* other, int32_t share);
    void (*ShareOut)(mivSeqParam* self, mivSeqParam** holder);
    void (*Clear)(mivSeqParam* self);
    int32_t (*Remove)(mivSeqParam* self, int32_t index, int32_t count);
    void (*CopyOut)(mivSeqParam* self, mivSeqParam** holder);
    mivResultCode (*GetDict)(mivSeqParam* self, mivDictParam** holder, int32_t position);
    mivResultCode (*GetMem)(mivSeqParam* self, mivMemParam** holder, int32_t position);
    mivResultCode (*GetSeq)(mivSeqParam* self, mivSeqParam** holder, int32_t type, int32_t position);
    mivResultCode (*GetAny)(mivSeqParam* self, mivParam** holder, int32_t position);
    mivResultCode (*GetString)(mivSeqParam* self, mivStringParam** holder, int32_t type,
                               int32_t position);
    mivResultCode (*GetDec)(mivSeqParam* self, double* value, int32_t position);
    mivResultCode (*GetInt)(mivSeqParam* self, int32_t* value, int32_t type, int32_t position);
    mivResultCode (*GetType)(mivSeqParam* self, uint8_t* type, int32_t position);
    int32_t (*InsertString)(mivSeqParam* self, const char16_t* text, int32_t place, int32_t type);
    int32_t (*InsertDict)(mivSeqParam* self, mivDictParam* dict, int32_t place);
    int32_t (*InsertMem)(mivSeqParam* self, mivMemParam* mem, int32_t place);
    int32_t (*InsertSeq)(mivSeqParam* self, mivSeqParam* seq, int32_t place, int32_t type);
    int32_t (*InsertAny)(mivSeqParam* self, mivParam* any, int32_t place);
    int32_t (*InsertStringParam)(mivSeqParam* self, mivStringParam* text, int32_t place,
                                 int32_t type);
    int32_t (*InsertDec)(mivSeqParam* self, double value, int32_t place);
    int32_t (*InsertInt)(mivSeqParam* self, int32_t value, int32_t place, int32_t type);
    int32_t (*SetString)(mivSeqParam* self, const char16_t* text, int32_t type, int32_t position);
    int32_t (*SetDict)(mivSeqParam* self, mivDictParam* dict, int32_t position);
    int32_t (*SetMem)(mivSeqParam* self, mivMemParam* mem, int32_t position);
    int32_t (*SetSeq)(mivSeqParam* self, mivSeqParam* seq, int32_t type, int32_t position);
    int32_t (*SetAny)(mivSeqParam* self, mivParam* any, int32_t position);
    int32_t (*SetStringParam)(mivSeqParam* self, mivStringParam* text, int32_t type,
                              int32_t position);
    int32_t (*SetDec)(mivSeqParam* self, double value, int32_t position);
    int32_t (*SetInt)(mivSeqParam* self, int32_t value, int32_t type, int32_t position);
    int32_t (*GetCount)(mivSeqParam* self);
} mivSeqParamOps;

/* ------------------------------------------------------------------ */
/* mivDictParam: a dictionary (38 operations). Positions: 0.. an entry,
 * -3 the last. Insert places: -1 appends, else the index. */
typedef struct mivDictParamOps {
    void (*ShareOut)(mivDictParam* self, mivDictParam** holder);
    void (*Clear)(mivDictParam* self);
    int32_t (*Remove)(mivDictParam* self, int32_t position);
    void (*CopyOut)(mivDictParam* self, mivDictParam** holder);
    mivResultCode (*Execute)(mivDictParam* self, int32_t position, mivLibraryApi* api);
    int32_t (*FindIndex)(mivDictParam* self, const char16_t* name, int32_t n);
    int32_t (*GetFlags)(mivDictParam* self);
    void (*GetName)(mivDictParam* self, mivStringParam** holder);
    int32_t (*GetEntryName)(mivDictParam* self, mivStringParam** holder, int32_t position);
    mivResultCode (*GetDict)(mivDictParam* self, int32_t position, mivDictParam** holder);
    mivResultCode (*GetMem)(mivDictParam* self, int32_t position, mivMemParam** holder);
    mivResultCode (*GetSeq)(mivDictParam* self, int32_t position, mivSeqParam** holder, int32_t type);
    mivResultCode (*GetAny)(mivDictParam* self, int32_t position, mivParam** holder);
    mivResultCode (*GetString)(mivDictParam* self, int32_t position, mivStringParam** holder,
                               int32_t type);
    mivResultCode (*GetDec)(mivDictParam* self, int32_t position, double* value);
    mivResultCode (*GetInt)(mivDictParam* self, int32_t position, int32_t* value, int32_t type);
    mivResultCode (*GetType)(mivDictParam* self, uint8_t* type, int32_t position);
    int32_t (*InsertString)(mivDictParam* self, const char16_t* name, const char16_t* text,
                            int32_t type, int32_t place);
    int32_t (*InsertDict)(mivDictParam* self, const char16_t* name, mivDictParam* dict, int32_t place);
    int32_t (*InsertMem)(mivDictParam* self, const char16_t* name, mivMemParam* mem, int32_t place);
    int32_t (*InsertSeq)(mivDictParam* self, const char16_t* name, mivSeqParam* seq, int32_t type,
                         int32_t place);
    int32_t (*InsertAny)(mivDictParam* self, const char16_t* name, mivParam* any, int32_t place);
    int32_t (*InsertStringParam)(mivDictParam* self, const char16_t* name, mivStringParam* text,
                                 int32_t type, int32_t place);
    int32_t (*InsertDec)(mivDictParam* self, const char16_t* name, double value, int32_t place);
    int32_t (*InsertInt)(mivDictParam* self, const char16_t* name, int32_t value, int32_t type,
                         int32_t place);
    int32_t (*CountName)(mivDictParam* self, const char16_t* name);
    void (*SetFlags)(mivDictParam* self, uint32_t value, uint32_t mask);
    int32_t (*SetString)(mivDictParam* self, int32_t position, const char16_t* text, int32_t type);
    int32_t (*SetDict)(mivDictParam* self, int32_t position, mivDictParam* dict);
    int32_t (*SetMem)(mivDictParam* self, int32_t position, mivMemParam* mem);
    int32_t (*SetSeq)(mivDictParam* self, int32_t position, mivSeqParam* seq, int32_t type);
    int32_t (*SetAny)(mivDictParam* self, int32_t position, mivParam* any);
    int32_t (*SetStringParam)(mivDictParam* self, int32_t position, mivStringParam* text,
                              int32_t type);
    int32_t (*SetDec)(mivDictParam* self, int32_t position, double value);
    int32_t (*SetInt)(mivDictParam* self, int32_t position, int32_t value, int32_t type);
    void (*SetName)(mivDictParam* self, const char16_t* text);
    int32_t (*SetEntryName)(mivDictParam* self, const char16_t* text, int32_t position);
    int32_t (*GetCount)(mivDictParam* self);
} mivDictParamOps;

/* The parameter objects: the table, the interface version, then a payload
 * that only the engine reads. */
struct mivParam {
    const mivParamOps* ops;
    int32_t version;
};
struct mivStringParam {
    const mivStringParamOps* ops;
    int32_t version;
};
struct mivMemParam {
    const mivMemParamOps* ops;
    int32_t version;
};
struct mivSeqParam {
    const mivSeqParamOps* ops;
    int32_t version;
};
struct mivDictParam {
    const mivDictParamOps* ops;
    int32_t version;
};

/* Layout checks: one function pointer per operation, in slot order. */
#define MIVLIB_SLOTS(T) (sizeof(T) / sizeof(void (*)(void)))
MIVLIB_STATIC_ASSERT(MIVLIB_SLOTS(mivLibraryApiOps) == 36, "36 API operations");
MIVLIB_STATIC_ASSERT(MIVLIB_SLOTS(mivParamOps) == 2, "2 mivParam operations");
MIVLIB_STATIC_ASSERT(MIVLIB_SLOTS(mivStringParamOps) == 17, "17 mivStringParam operations");
MIVLIB_STATIC_ASSERT(MIVLIB_SLOTS(mivMemParamOps) == 28, "28 mivMemParam operations");
MIVLIB_STATIC_ASSERT(MIVLIB_SLOTS(mivSeqParamOps) == 30, "30 mivSeqParam operations");
MIVLIB_STATIC_ASSERT(MIVLIB_SLOTS(mivDictParamOps) == 38, "38 mivDictParam operations");
MIVLIB_STATIC_ASSERT(offsetof(mivLibraryApiOps, DeleteString) == 35 * sizeof(void (*)(void)),
                     "last API slot");
MIVLIB_STATIC_ASSERT(offsetof(mivDictParamOps, GetCount) == 37 * sizeof(void (*)(void)),
                     "last dictionary slot");
MIVLIB_STATIC_ASSERT(offsetof(mivLibraryApi, ops) == 0, "the table comes first");
MIVLIB_STATIC_ASSERT(offsetof(mivLibraryApi, version) == sizeof(void*), "then the version");
MIVLIB_STATIC_ASSERT(offsetof(mivLibraryApi, interpreter) == 2 * sizeof(void*),
                     "then the interpreter");
MIVLIB_STATIC_ASSERT(offsetof(mivParam, version) == sizeof(void*), "table, then version");
MIVLIB_STATIC_ASSERT(offsetof(mivStringParam, version) == sizeof(void*), "table, then version");
MIVLIB_STATIC_ASSERT(offsetof(mivMemParam, version) == sizeof(void*), "table, then version");
MIVLIB_STATIC_ASSERT(offsetof(mivSeqParam, version) == sizeof(void*), "table, then version");
MIVLIB_STATIC_ASSERT(offsetof(mivDictParam, version) == sizeof(void*), "table, then version");
MIVLIB_STATIC_ASSERT(sizeof(char16_t) == 2, "UTF-16 units");
MIVLIB_STATIC_ASSERT(sizeof(double) == 8, "IEEE double");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* XMIV_MIVLIB_H */
