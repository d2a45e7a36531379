// Fuzz target: the redirect's "Location: " extraction from any raw header block, and the URL
// splitter on what it finds. A found location never holds a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nativesvc/internet.h>
#include <nativesvc/httpget.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::string headers(reinterpret_cast<const char*>(data), size); // cut at a NUL, as the text is
    CTxt location;
    if (!FindRedirectLocation(headers.c_str(), location)) return 0;
    if (std::strpbrk(location.Text(), "\r\n") != nullptr) std::abort();
    DWORD service = 0;
    CTxt server, object;
    WORD port = 0;
    if (AfxParseURL(location.Text(), service, server, object, port)) {
        if (server.IsEmpty() || object.Text()[0] != '/') std::abort();
        if (std::strpbrk(object.Text(), " \r\n\t") != nullptr) std::abort();
    }
    return 0;
}
