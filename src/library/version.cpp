// The loaded library's version, as fixed when it was built.
#include <nativesvc/library.h>

const char* NativesvcVersion() {
    return NATIVESVC_VERSION_STRING;
}

int NativesvcVersionNumber() {
    return NATIVESVC_VERSION_NUMBER;
}
