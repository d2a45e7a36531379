// CInternetSession and CHttpConnection: the session and server handles of the internet layer.
#include <nativesvc/internet.h>

#include "platform/internet.h"

namespace net = nsvc::platform;

IMPLEMENT_DYNAMIC(CInternetSession, CObject)
IMPLEMENT_DYNAMIC(CHttpConnection, CObject)

CInternetSession::CInternetSession(const char* agent, DWORD context, DWORD accessType, DWORD flags)
    : m_context(context) {
    m_handle = net::NetOpenSession(agent, accessType, flags);
    if (m_handle == nullptr) AfxThrowInternetException(context);
}

CInternetSession::~CInternetSession() {
    CInternetSession::Close();
}

void CInternetSession::Close() {
    if (m_handle == nullptr) return;
    net::NetClose(m_handle);
    m_handle = nullptr;
}

void CInternetSession::OnStatusCallback(DWORD, DWORD, void*, DWORD) {}

CHttpConnection* CInternetSession::GetHttpConnection(const char* server, WORD port, const char*,
                                                     const char*) {
    return new CHttpConnection(*this, server, port, m_context);
}

bool CInternetSession::SetOption(DWORD option, DWORD value) {
    return m_handle != nullptr && net::NetSetOption(m_handle, option, value);
}

CHttpConnection::CHttpConnection(CInternetSession& session, const char* server, WORD port,
                                 DWORD context) {
    m_handle = net::NetConnect(session.Handle(), server, port, context);
    if (m_handle == nullptr) AfxThrowInternetException(context);
}

CHttpConnection::~CHttpConnection() {
    CHttpConnection::Close();
}

void CHttpConnection::Close() {
    if (m_handle == nullptr) return;
    net::NetClose(m_handle);
    m_handle = nullptr;
}

CHttpFile* CHttpConnection::OpenRequest(const char* verb, const char* object, DWORD context,
                                        DWORD flags) {
    net::InternetHandle request = net::NetOpenRequest(m_handle, verb, object, flags, context);
    if (request == nullptr) AfxThrowInternetException(context);
    return new CHttpFile(request, context);
}

bool CHttpConnection::SetOption(DWORD option, DWORD value) {
    return m_handle != nullptr && net::NetSetOption(m_handle, option, value);
}
