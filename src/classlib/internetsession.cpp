// CInternetSession and CHttpConnection: the session of the internet layer and the server that
// requests are opened for.
#include <nativesvc/internet.h>

#include "classlib/internetobject.h"

namespace net = nsvc::platform;
using Kind = nsvc::InternetObject::Kind;

// Builds a request in three steps: a session, a connection to one server and port, and a
// CHttpFile. Each step gets a child object with its own copy of the agent and bounds, so an option
// set later on a parent does not reach children already made. The platform session is only
// borrowed by the children, so the CInternetSession must stay open while they use it. Connections
// and files are made with new and handed to the caller.
IMPLEMENT_DYNAMIC(CInternetSession, CObject)
IMPLEMENT_DYNAMIC(CHttpConnection, CObject)

CInternetSession::CInternetSession(const char* agent, DWORD context, DWORD accessType, DWORD flags)
    : m_context(context) {
    net::NetSession* session = net::NetOpenSession(agent, accessType, flags);
    // Throws before the handle object is allocated; a constructor that throws does not run its own
    // destructor, so nothing may be left to release.
    if (session == nullptr) AfxThrowInternetException(context);
    m_handle = new nsvc::InternetObject(Kind::Session);
    m_handle->session = session;
    // A std::string cannot be built from null, so a missing agent is stored as empty, for which
    // CHttpFile adds no User-Agent header.
    m_handle->agent = agent != nullptr ? agent : "";
}

CInternetSession::~CInternetSession() {
    CInternetSession::Close();
}

void CInternetSession::Close() {
    delete m_handle;
    m_handle = nullptr;
}

void CInternetSession::OnStatusCallback(DWORD, DWORD, void*, DWORD) {}

CHttpConnection* CInternetSession::GetHttpConnection(const char* server, WORD port, const char*,
                                                     const char*) {
    // The last two parameters are unnamed and have no effect on the connection.
    return new CHttpConnection(*this, server, port, m_context);
}

bool CInternetSession::SetOption(DWORD option, DWORD value) {
    return m_handle != nullptr && m_handle->bounds.Set(option, value);
}

CHttpConnection::CHttpConnection(CInternetSession& session, const char* server, WORD port,
                                 DWORD context) {
    // Has to precede Child, which is called through this handle.
    if (session.Handle() == nullptr) AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    if (server == nullptr || *server == '\0')
        AfxThrowInternetException(context, ERROR_INVALID_PARAMETER);
    m_handle = session.Handle()->Child(Kind::Connection);
    m_handle->request.target.server = server;
    // Port 0 asks for the default HTTP port.
    m_handle->request.target.port = port == 0 ? nsvc::inet::kDefaultHttpPort : port;
}

CHttpConnection::~CHttpConnection() {
    CHttpConnection::Close();
}

void CHttpConnection::Close() {
    delete m_handle;
    m_handle = nullptr;
}

CHttpFile* CHttpConnection::OpenRequest(const char* verb, const char* object, DWORD context,
                                        DWORD flags) {
    if (m_handle == nullptr) AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    nsvc::InternetObject* request = m_handle->Child(Kind::Request);
    // A null or empty verb leaves the one that a new NetRequest starts with.
    if (verb != nullptr && *verb != '\0') request->request.verb = verb;
    std::string path = object != nullptr ? object : "";
    // Makes the path start with a slash: "index.html" becomes "/index.html", an empty one becomes
    // "/", and "/a" stays.
    request->request.target.object = path.empty() || path[0] != '/' ? "/" + path : path;
    request->request.flags = flags;
    // The file takes over the request object and deletes it in its Close.
    return new CHttpFile(request, context);
}

bool CHttpConnection::SetOption(DWORD option, DWORD value) {
    return m_handle != nullptr && m_handle->bounds.Set(option, value);
}
