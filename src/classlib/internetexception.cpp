// CInternetException: an internet error number with the internet layer's message for it.
#include <nativesvc/internet.h>

#include "platform/internet.h"

// Carries an internet error number and a context value from the failure to the catch, where
// GetErrorMessage asks the platform layer for the text.
IMPLEMENT_DYNAMIC(CInternetException, CException)

CInternetException::CInternetException(DWORD error, DWORD context)
    : m_dwError(error), m_dwContext(context) {}

CInternetException::~CInternetException() = default;

bool CInternetException::GetErrorMessage(char* out, unsigned size, unsigned* helpContext) const {
    if (helpContext != nullptr) *helpContext = 0;
    if (out == nullptr || size == 0) return false;
    // Clamps before narrowing, so a size such as 0x80000000 does not turn into a negative limit.
    int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    nsvc::platform::NetErrorMessage(m_dwError, out, limit);
    return true;
}

void AfxThrowInternetException(DWORD context, DWORD error) {
    // Zero stands for the internet layer's last error, so it is looked up here. The exception is
    // thrown as a pointer, and whoever catches it ends it with Delete.
    if (error == 0) error = nsvc::platform::NetLastError();
    throw new CInternetException(error, context);
}
