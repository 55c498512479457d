/* host.c: a small host application of the XMIV engine (libAppXMIV.so).
 *
 * It loads the library with dlopen, runs the loader script RunXMIV.xmiv of
 * its working folder with an argument, then the scripts greet.xmiv and
 * callback.miv; callback.miv calls the host through built-in command 165,
 * and the host answers by taking the string the script left and pushing a
 * longer one back. Then it releases the library and unloads it.
 *
 *   host [path of libAppXMIV.so]     (default: libAppXMIV.so.1, found by
 *                                      the dynamic loader's search)
 *
 * Run it in this folder: the loader script and the scripts are found here.
 * Exit status: 0 when everything ran, 1 when the scripts failed, 2 when the
 * library cannot be loaded.
 */
#include <dlfcn.h>
#include <stdio.h>

#include "xmiv/appxmiv.h"

static int callbacks = 0;

/* The script left a string on the stack: answer with that string and more. */
static int32_t AnswerScript(void* argument) {
    mivLibraryApi* api = (mivLibraryApi*)argument;
    mivStringParam* text = NULL;
    mivResultCode rc = api->ops->PopString(api, &text, MIVLIB_STR);
    if (rc != MIVLIB_SUCCESS) return (int32_t)rc;
    rc = text->ops->AppendText(text, u" -> pong from the host\n", 0, -1);
    if (rc == MIVLIB_SUCCESS) rc = api->ops->PushText(api, text, MIVLIB_STR);
    api->ops->DeleteString(api, &text);
    ++callbacks;
    return (int32_t)rc;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "libAppXMIV.so.1";
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "host: %s\n", dlerror());
        return 2;
    }
    xmivSetAppXMIVFn setAppXMIV = (xmivSetAppXMIVFn)dlsym(library, "xmivSetAppXMIV");
    xmivReleaseFn release = (xmivReleaseFn)dlsym(library, "xmivRelease");
    if (setAppXMIV == NULL || release == NULL) {
        fprintf(stderr, "host: not the XMIV library: %s\n", path);
        dlclose(library);
        return 2;
    }

    static const char16_t* const scripts[] = {u"greet.xmiv world", u"callback.miv", NULL};
    xmivSettings settings = {0};
    settings.loaderArgument = u"from the host";
    settings.scripts = scripts;
    mivLibraryApi* api = setAppXMIV(1, AnswerScript, &settings);
    int status = 0;
    if (api == NULL) {
        fprintf(stderr, "host: the scripts failed (result 0x%08X)\n", (unsigned)settings.result);
        status = 1;
    } else {
        /* The host works on the interpreter too: the stack depth left. */
        printf("host: %d callback(s), %d object(s) left on the stack\n", callbacks,
               api->ops->StackCount(api, -1, 0));
    }
    release();
    dlclose(library);
    return status;
}
