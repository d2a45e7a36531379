// Internet services, OS-independent part: the message texts of the internet error numbers,
// used where the operating system has no text of its own, and the transfers' own bounds.
#include "platform/internet.h"

#include <cstdio>
#include <cstring>

namespace nsvc::platform {
namespace {

struct ErrorText {
    DWORD error;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {ERROR_INVALID_HANDLE, "The handle is invalid"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory to complete the operation"},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data"},
    {inet::kErrorOutOfHandles, "No more internet handles can be opened"},
    {inet::kErrorTimeout, "The operation timed out"},
    {inet::kErrorInternalError, "An internal error occurred"},
    {inet::kErrorInvalidUrl, "The URL is not valid"},
    {inet::kErrorUnrecognizedScheme, "The URL scheme is not supported"},
    {inet::kErrorNameNotResolved, "The server name could not be resolved"},
    {inet::kErrorInvalidOption, "The option is not valid"},
    {inet::kErrorOperationCancelled, "The operation was cancelled"},
    {inet::kErrorIncorrectHandleType, "The handle is of the wrong type for this operation"},
    {inet::kErrorIncorrectHandleState, "The handle is not in the right state for this operation"},
    {inet::kErrorCannotConnect, "Cannot connect to the server"},
    {inet::kErrorConnectionAborted, "The connection with the server was ended"},
    {inet::kErrorConnectionReset, "The connection with the server was reset"},
    {inet::kErrorHeaderNotFound, "The header was not found"},
    {inet::kErrorInvalidServerResponse, "The server's answer could not be understood"},
    {inet::kErrorHeaderAlreadyExists, "The header is already present"},
    {inet::kErrorRedirectFailed, "The redirection failed"},
    {inet::kErrorSecureChannel, "The secure channel failed"},
};

// Drops the line break and blanks that the system puts at the end of its texts.
int TrimEnd(char* out, int length) {
    while (length > 0 && (out[length - 1] == '\r' || out[length - 1] == '\n' ||
                          out[length - 1] == ' ' || out[length - 1] == '\t'))
        out[--length] = '\0';
    return length;
}

} // namespace

bool TransferBounds::Set(DWORD option, DWORD value) {
    DWORD* field = option == kOptionMaxHeaderBytes    ? &maxHeaderBytes
                   : option == kOptionHeaderTimeout   ? &headerMs
                   : option == kOptionMinBodyRate     ? &minBodyRate
                   : option == kOptionBodyRateWindow  ? &bodyRateWindowMs
                   : option == kOptionTransferTimeout ? &transferMs
                                                      : nullptr;
    if (field == nullptr) return false;
    *field = value > 0 ? value : 1;
    return true;
}

void BodyRateMeter::Start(const TransferBounds& bounds, Clock::time_point now) {
    m_started = true;
    m_window = std::chrono::milliseconds(bounds.bodyRateWindowMs);
    uint64_t need = static_cast<uint64_t>(bounds.minBodyRate) * bounds.bodyRateWindowMs / 1000;
    m_need = need > 0 ? need : 1;
    m_end = now + m_window;
}

bool BodyRateMeter::Check(Clock::time_point now) {
    if (!m_started || now < m_end) return true;
    if (m_bytes < m_need) return false;
    // Each window on its own: a fast start earns no credit for a drip that follows.
    m_bytes = 0;
    m_end = now + m_window;
    return true;
}

int NetErrorMessage(DWORD error, char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    out[0] = '\0';
    int n = detail::SystemNetErrorMessage(error, out, size);
    if (n > 0 && TrimEnd(out, n) > 0) return static_cast<int>(std::strlen(out));
    for (const ErrorText& e : kErrorTexts) {
        if (e.error != error) continue;
        std::snprintf(out, static_cast<size_t>(size), "%s", e.text);
        return static_cast<int>(std::strlen(out));
    }
    std::snprintf(out, static_cast<size_t>(size), "Internet error %lu",
                  static_cast<unsigned long>(error));
    return static_cast<int>(std::strlen(out));
}

} // namespace nsvc::platform
