// Internet services, OS-independent part: the bounds of a transfer and the one clock that
// works out its moments, and the message texts of the internet error numbers, used where the
// operating system has no text of its own.
#include "platform/internet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace nsvc::platform {
namespace {

struct ErrorText {
    DWORD error;
    const char* text;
};

// NetErrorMessage searches these rows only after the system gave no usable text; a number without
// a row gets a generic text.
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
    // Each dropped character becomes a terminator, so the buffer always matches the returned
    // length. A text of nothing but blanks gives 0, which sends NetErrorMessage on to its own
    // table.
    while (length > 0 && (out[length - 1] == '\r' || out[length - 1] == '\n' ||
                          out[length - 1] == ' ' || out[length - 1] == '\t'))
        out[--length] = '\0';
    return length;
}

} // namespace

// Picks the field that belongs to the option and stores the value there. Zero is raised to 1, so
// setting the receive timeout to 0 gives a bound of 1 ms, not an unlimited wait.
bool NetBounds::Set(DWORD option, DWORD value) {
    DWORD given = value > 0 ? value : 1;
    DWORD* field = option == inet::kOptionConnectTimeout   ? &connectMs
                   : option == inet::kOptionSendTimeout    ? &sendMs
                   : option == inet::kOptionReceiveTimeout ? &receiveMs
                   : option == kOptionMaxHeaderBytes       ? &maxHeaderBytes
                   : option == kOptionHeaderTimeout        ? &headerMs
                   : option == kOptionMinBodyRate          ? &minBodyRate
                   : option == kOptionBodyRateWindow       ? &bodyRateWindowMs
                   : option == kOptionTransferTimeout      ? &transferMs
                   : option == kOptionMaxBodyBytes         ? &maxBodyBytes
                                                           : nullptr;
    // An unknown option changes no bound, and the caller learns of it from the result.
    if (field == nullptr) return false;
    *field = given;
    return true;
}

// The overall end is fixed here as the earlier of the caller's deadline and the transfer bound:
// with a deadline 45 s after sending and a transferMs of 60000, it is 45 s. No later event moves
// it. Silence is counted from the sending until something else happens.
TransferClock::TransferClock(const NetBounds& bounds, Clock::time_point sent, bool watchSilence)
    : m_bounds(bounds), m_sent(sent),
      m_end(std::min(bounds.deadline, sent + std::chrono::milliseconds(bounds.transferMs))),
      m_lastProgress(sent), m_watchSilence(watchSilence) {}

// Each call restarts both the wait for headers and the silence wait, but not the overall end.
void TransferClock::Connected(Clock::time_point at) {
    m_connected = true; // again for each hop of a redirect the OS follows
    m_connectedAt = m_lastProgress = at;
}

void TransferClock::HeadersDone(Clock::time_point at) {
    // Only the first call counts; a repeat would otherwise push the end of the running window
    // further out.
    if (m_headersDone) return;
    m_headersDone = true; // body bytes that came with the header block count into the first window
    // The cast comes before the multiplication so that the product is formed in 64 bits. A rate of
    // 100 bytes per second over 30000 ms needs 3000 bytes. A need that rounds down to 0 becomes 1,
    // so a window without any body bytes still fails.
    uint64_t need = static_cast<uint64_t>(m_bounds.minBodyRate) * m_bounds.bodyRateWindowMs / 1000;
    m_windowNeed = need > 0 ? need : 1;
    m_windowEnd = at + std::chrono::milliseconds(m_bounds.bodyRateWindowMs);
}

// Any call, even with 0 bytes, puts off the silence timeout; only body bytes help to meet the
// window's minimum rate.
void TransferClock::Progress(Clock::time_point at, uint64_t bodyBytes) {
    m_lastProgress = at;
    m_windowBytes += bodyBytes;
}

// Returns the timeout error once a bound has passed, otherwise 0 with next lowered to the earliest
// moment at which a bound can expire. Since next is only ever lowered, the caller must set it
// beforehand to the latest moment it would wake anyway. On a timeout it is left untouched.
DWORD TransferClock::Check(Clock::time_point now, Clock::time_point& next) {
    using std::chrono::milliseconds;
    Clock::time_point end = m_end;
    if (!m_connected) {
        // While m_untold is set, one wait covers connecting and headers together: 10000 ms and
        // 30000 ms allow 40 s from the sending.
        auto wait = milliseconds(m_bounds.connectMs) +
                    (m_untold ? milliseconds(m_bounds.headerMs) : milliseconds(0));
        end = std::min(end, m_sent + wait);
    } else if (!m_headersDone) {
        end = std::min(end, m_connectedAt + milliseconds(m_bounds.headerMs));
    }
    // Silence counts only once connected, and then applies during the headers as well as the body.
    if (m_watchSilence && m_connected)
        end = std::min(end, m_lastProgress + milliseconds(m_bounds.receiveMs));
    // Reaching the bound exactly already counts as expired, so a caller that wakes at next does
    // not find the same moment still pending.
    if (now >= end) return inet::kErrorTimeout;
    if (m_headersDone) {
        if (now >= m_windowEnd) {
            // Each window on its own: a fast start earns no credit for a drip that follows.
            if (m_windowBytes < m_windowNeed) return inet::kErrorTimeout;
            m_windowBytes = 0;
            // The new window starts at now, not at the old end, so a late check does not shorten
            // it.
            m_windowEnd = now + milliseconds(m_bounds.bodyRateWindowMs);
        }
        next = std::min(next, m_windowEnd);
    }
    next = std::min(next, end);
    return 0;
}

int NetErrorMessage(DWORD error, char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    out[0] = '\0';
    // The system's text comes first, and it is kept only if something remains after trimming.
    int n = detail::SystemNetErrorMessage(error, out, size);
    if (n > 0 && TrimEnd(out, n) > 0) return static_cast<int>(std::strlen(out));
    for (const ErrorText& e : kErrorTexts) {
        if (e.error != error) continue;
        std::snprintf(out, static_cast<size_t>(size), "%s", e.text);
        // The length is measured in the buffer because snprintf returns the uncut length: with
        // size 8, "The operation timed out" is stored as "The ope" and 7 is returned.
        return static_cast<int>(std::strlen(out));
    }
    std::snprintf(out, static_cast<size_t>(size), "Internet error %lu",
                  static_cast<unsigned long>(error));
    return static_cast<int>(std::strlen(out));
}

} // namespace nsvc::platform
