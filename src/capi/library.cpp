// The C interface's versions and its own error names.
#include "capi/guard.h"

#include <nativesvc/library.h>

extern "C" {

// Answers questions about the library itself: its interface number, its version as text and
// number, and the spelling of its error codes. The error names are string literals, so the caller
// never frees them.
int32_t nsvc_abi_version(void) {
    return NSVC_C_ABI_VERSION;
}

const char* nsvc_library_version(void) {
    return NativesvcVersion();
}

int32_t nsvc_library_version_number(void) {
    return NativesvcVersionNumber();
}

const char* nsvc_error_name(int32_t code) {
    switch (code) {
        case NSVC_E_ARGUMENT:
            return "NSVC_E_ARGUMENT";
        case NSVC_E_BUFFER_TOO_SMALL:
            return "NSVC_E_BUFFER_TOO_SMALL";
        case NSVC_E_NO_MEMORY:
            return "NSVC_E_NO_MEMORY";
        case NSVC_E_INTERNAL:
            return "NSVC_E_INTERNAL";
        case NSVC_E_HTTP_SESSION:
            return "NSVC_E_HTTP_SESSION";
        // A code outside the cases above gives null, so test the result before printing it.
        default:
            return nullptr;
    }
}

} // extern "C"
