// CException: the exception root without a message of its own.
#include <nativesvc/exception.h>

#include <nativesvc/ctxt.h>

// Provides the root's defaults for exceptions that have no message: an empty text and false. The
// CTxt form of GetErrorMessage is built on the buffer form, through a local buffer.
IMPLEMENT_DYNAMIC(CException, CObject)

CException::~CException() = default;

bool CException::GetErrorMessage(char* out, unsigned size, unsigned* helpContext) const {
    if (helpContext != nullptr) *helpContext = 0;
    if (out != nullptr && size > 0) out[0] = '\0';
    return false;
}

bool CException::GetErrorMessage(CTxt& out) const {
    char buffer[1025];
    bool ok = GetErrorMessage(buffer, sizeof buffer);
    out.Assign(buffer);
    return ok;
}

int CException::ReportError(unsigned, unsigned) const {
    return 0;
}

void CException::Delete() {
    // Works only for an exception made with new, and nothing may touch the object afterwards.
    delete this;
}
