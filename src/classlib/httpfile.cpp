// CHttpFile: one request on a connection, its answer's status and headers, and its body.
#include <nativesvc/internet.h>

#include "platform/internet.h"
#include <nativesvc/ctxt.h>

namespace net = nsvc::platform;

IMPLEMENT_DYNAMIC(CHttpFile, CObject)

CHttpFile::CHttpFile(net::InternetHandle request, DWORD context)
    : m_handle(request), m_context(context) {}

CHttpFile::~CHttpFile() {
    CHttpFile::Close();
}

void CHttpFile::Close() {
    if (m_handle == nullptr) return;
    net::NetClose(m_handle);
    m_handle = nullptr;
}

bool CHttpFile::AddRequestHeaders(const char* headers, DWORD modifiers, int length) {
    return net::NetAddRequestHeaders(m_handle, headers, length, modifiers);
}

bool CHttpFile::SendRequest() {
    if (!net::NetSendRequest(m_handle)) AfxThrowInternetException(m_context);
    return true;
}

bool CHttpFile::QueryInfoStatusCode(DWORD& status) {
    DWORD size = sizeof status;
    DWORD level = net::inet::kQueryStatusCode | net::inet::kQueryFlagNumber;
    if (!net::NetQueryInfo(m_handle, level, &status, size)) AfxThrowInternetException(m_context);
    return true;
}

bool CHttpFile::QueryInfo(DWORD level, CTxt& out) {
    // Asked first with a guess; a larger block is told back by the first answer.
    DWORD size = 1024, error = ERROR_NOT_ENOUGH_MEMORY;
    for (int attempt = 0; attempt < 3; ++attempt) {
        CTxt block;
        if (block.Reserve(static_cast<int>(size)) != 0) break;
        DWORD got = size;
        if (net::NetQueryInfo(m_handle, level, block.Buffer(), got)) {
            out.Assign(block.Buffer(), static_cast<int>(got));
            return true;
        }
        error = net::NetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER || got <= size) break;
        size = got + 1;
    }
    AfxThrowInternetException(m_context, error);
}

unsigned CHttpFile::Read(void* buffer, unsigned size) {
    DWORD read = 0;
    if (!net::NetRead(m_handle, buffer, size, read)) AfxThrowInternetException(m_context);
    return read;
}

bool CHttpFile::SetOption(DWORD option, DWORD value) {
    return m_handle != nullptr && net::NetSetOption(m_handle, option, value);
}
