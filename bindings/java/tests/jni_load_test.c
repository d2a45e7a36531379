/* Loads the Windows JNI DLL the way a JVM does (LoadLibrary, then native methods by their
 * plain Java_ names) with only system DLLs beside it: no JVM runs under Wine here, so this is
 * the check that the DLL a Windows JVM gets is loadable and has its entries. */
#include <stdio.h>
#include <windows.h>

static const char* const kSymbols[] = {
    "Java_org_nativesvc_Natives_abiVersion",
    "Java_org_nativesvc_Natives_daysInMonth",
    "Java_org_nativesvc_Natives_getField",
    "Java_org_nativesvc_Natives_httpGet",
};

int main(int argc, char** argv) {
    const char* dll = argc > 1 ? argv[1] : "nativesvc_jni.dll";
    HMODULE module = LoadLibraryA(dll);
    if (module == NULL) {
        printf("FAIL: LoadLibrary(%s): error %lu\n", dll, GetLastError());
        return 1;
    }
    int count = (int)(sizeof kSymbols / sizeof kSymbols[0]);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        FARPROC entry = GetProcAddress(module, kSymbols[i]);
        printf("%s %s\n", entry != NULL ? "ok:  " : "FAIL:", kSymbols[i]);
        failed += entry == NULL;
    }
    FreeLibrary(module);
    printf("%d passed, %d failed\n", count - failed, failed);
    return failed == 0 ? 0 : 1;
}
