// What the class library's internet classes keep behind their handle: a session's platform
// session and the options its connections and requests take, a connection's server, a
// request's target, flags and header lines until it is sent, and then its transfer.
#pragma once
#include <nativesvc/inetdefs.h>

#include <string>

#include "platform/internet.h"

struct nsvc::InternetObject {
    enum class Kind { Session, Connection, Request };
    explicit InternetObject(Kind k) : kind(k) {}
    ~InternetObject() {
        if (transfer != nullptr) platform::NetClose(transfer);
        if (kind == Kind::Session && session != nullptr) platform::NetClose(session);
    }
    InternetObject(const InternetObject&) = delete;
    InternetObject& operator=(const InternetObject&) = delete;

    /// A child opened on this object: the same session and a copy of the options.
    InternetObject* Child(Kind k) const {
        InternetObject* child = new InternetObject(k);
        child->session = session;
        child->agent = agent;
        child->bounds = bounds;
        child->request.target = request.target;
        return child;
    }

    Kind kind;
    platform::NetSession* session = nullptr; ///< a session's own; its children's, borrowed
    std::string agent;
    platform::NetBounds bounds;
    platform::NetRequest request;              ///< a connection's server and port; a request's all
    platform::NetTransfer* transfer = nullptr; ///< a request's, once sent
    DWORD context = 1;                         ///< a request's context value, for its failures
};
