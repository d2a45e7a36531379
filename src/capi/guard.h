// What every C entry shares: the catch-all that turns an escaping exception into an interface
// error, the caller-buffer rule (the size needed always, the text only when it fits whole),
// and the library-owned text behind nsvc_text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <nativesvc/ctxt.h>
#include <nativesvc/datetime.h>
#include <nativesvc/exception.h>
#include <nativesvc/nativesvc.h>

/// The text a C caller holds by pointer.
struct nsvc_text {
    CTxt txt;
};

namespace nsvc::capi {

/// Runs \p body; no exception leaves: memory exhaustion gives NSVC_E_NO_MEMORY, anything else
/// (a class-library exception pointer included, which is deleted) NSVC_E_INTERNAL.
template <class Body>
int32_t Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return NSVC_E_NO_MEMORY;
    } catch (CException* e) {
        e->Delete();
        return NSVC_E_INTERNAL;
    } catch (...) {
        return NSVC_E_INTERNAL;
    }
}

/// true when \p out and \p outSize can describe a buffer (null only with size 0).
inline bool BufferUsable(const char* out, int32_t outSize) {
    return outSize >= 0 && (out != nullptr || outSize == 0);
}

/// The caller-buffer rule for \p length bytes at \p text: \p needed gets length + 1; the text
/// and its terminator are copied only when they fit, else \p out is made the empty text. A text
/// of INT32_MAX bytes or more fits no int32-sized buffer: \p needed then saturates at INT32_MAX.
/// \returns \p result when copied, NSVC_E_BUFFER_TOO_SMALL when not, NSVC_E_ARGUMENT for an
/// unusable buffer.
inline int32_t PutText(const char* text, size_t length, int32_t result, char* out, int32_t outSize,
                       int32_t* needed) {
    if (!BufferUsable(out, outSize)) return NSVC_E_ARGUMENT;
    int32_t need =
        length < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(length) + 1 : INT32_MAX;
    if (needed != nullptr) *needed = need;
    if (length >= static_cast<size_t>(INT32_MAX) || outSize < need) {
        if (outSize > 0) out[0] = '\0';
        return NSVC_E_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
    return result;
}

/// The largest scratch buffer PutUncut tries: a text that still fills it is longer than the
/// interface gives through a caller buffer.
constexpr int32_t kLargestScratch = 1 << 26;

/// For services that cut their output to a size they are given: calls \p fill(buffer, size)
/// with growing scratch buffers until the result is shorter than size - 1 (so nothing was cut),
/// then applies the caller-buffer rule with the service's result. A text that fills even the
/// largest scratch would come out cut: it is refused as too long (needed INT32_MAX).
template <class Fill>
int32_t PutUncut(Fill&& fill, int32_t firstSize, char* out, int32_t outSize, int32_t* needed) {
    if (!BufferUsable(out, outSize)) return NSVC_E_ARGUMENT;
    std::string scratch;
    int32_t size = firstSize < 64 ? 64 : firstSize > kLargestScratch ? kLargestScratch : firstSize;
    for (;; size = size > kLargestScratch / 4 ? kLargestScratch : size * 4) {
        scratch.assign(static_cast<size_t>(size), '\0');
        int32_t result = fill(scratch.data(), size);
        if (result < size - 1)
            return PutText(scratch.data(), std::strlen(scratch.data()), result, out, outSize,
                           needed);
        if (size == kLargestScratch)
            return PutText(scratch.data(), static_cast<size_t>(INT32_MAX), result, out, outSize,
                           needed);
    }
}

/// nsvc_text's CTxt, or null for a null handle.
inline CTxt* TextOf(nsvc_text* text) {
    return text != nullptr ? &text->txt : nullptr;
}

inline DateTime ToDateTime(const nsvc_datetime& v) {
    DateTime d;
    d.m_year = v.year;
    d.m_month = v.month;
    d.m_day = v.day;
    d.m_hour = v.hour;
    d.m_minute = v.minute;
    d.m_second = v.second;
    return d;
}
inline void FromDateTime(const DateTime& d, nsvc_datetime& v) {
    v = nsvc_datetime{d.m_year, d.m_month, d.m_day, d.m_hour, d.m_minute, d.m_second};
}

static_assert(sizeof(nsvc_datetime) == sizeof(DateTime), "both are the six file-order bytes");
static_assert(offsetof(nsvc_datetime, second) == 5);

} // namespace nsvc::capi
