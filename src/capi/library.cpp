// The C interface's versions, its own error names and the caller-buffer rule every call with a
// short text output follows.
#include "capi/guard.h"

#include <nativesvc/library.h>

int32_t nsvc::capi::PutText(const char* text, size_t length, int32_t result, char* out,
                            int32_t outSize, int32_t* needed) {
    if (!BufferUsable(out, outSize)) return NSVC_E_ARGUMENT;
    if (length >= static_cast<size_t>(INT32_MAX)) return NSVC_E_INTERNAL;
    int32_t need = static_cast<int32_t>(length) + 1;
    if (needed != nullptr) *needed = need;
    if (outSize < need) return NSVC_E_BUFFER_TOO_SMALL;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return result;
}

extern "C" {

int32_t nsvc_abi_version(void) { return NSVC_C_ABI_VERSION; }

const char* nsvc_library_version(void) { return NativesvcVersion(); }

int32_t nsvc_library_version_number(void) { return NativesvcVersionNumber(); }

const char* nsvc_error_name(int32_t code) {
    switch (code) {
    case NSVC_E_ARGUMENT: return "NSVC_E_ARGUMENT";
    case NSVC_E_BUFFER_TOO_SMALL: return "NSVC_E_BUFFER_TOO_SMALL";
    case NSVC_E_NO_MEMORY: return "NSVC_E_NO_MEMORY";
    case NSVC_E_INTERNAL: return "NSVC_E_INTERNAL";
    case NSVC_E_HTTP_SESSION: return "NSVC_E_HTTP_SESSION";
    default: return nullptr;
    }
}

} // extern "C"
