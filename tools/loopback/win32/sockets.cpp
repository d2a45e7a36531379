// The loopback server's socket calls over Winsock (started once, at the first bind or connect).
#include "loopback/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace nsvc::loopback::sockets {
namespace {

// Makes the loopback socket calls through Winsock, carrying each SOCKET as an intptr_t.
// BindLoopback and StartConnect are the two ways to get a first socket, so they start Winsock; the
// other calls work on a socket that came from them and rely on that having happened. The caller
// owns each returned socket until Close.
void StartWinsock() {
    struct Startup {
        Startup() {
            WSADATA data;
            WSAStartup(MAKEWORD(2, 2), &data);
        }
    };
    // A function-local static is constructed once, even when several threads get here together, so
    // later calls cost no second WSAStartup.
    static Startup startup;
}

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

SOCKET Native(intptr_t s) {
    // INVALID_SOCKET has all bits set, so it and -1 convert into each other.
    return static_cast<SOCKET>(s);
}

} // namespace

intptr_t BindLoopback(int port, int& boundPort) {
    StartWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return -1;
    sockaddr_in address = LoopbackAddress(port);
    int length = sizeof address;
    // The port is known only after bind when 0 was asked for, hence getsockname before boundPort
    // is set.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return static_cast<intptr_t>(s);
}

bool Listen(intptr_t s, int backlog) {
    return listen(Native(s), backlog) == 0;
}

intptr_t Accept(intptr_t listener) {
    SOCKET s = accept(Native(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return -1;
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return static_cast<intptr_t>(s);
}

intptr_t StartConnect(int port) {
    StartWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return -1;
    u_long on = 1;
    // Set before connect so that the call returns while the connection is still pending;
    // WaitWritable then tells whether it completed.
    ioctlsocket(s, FIONBIO, &on);
    sockaddr_in address = LoopbackAddress(port);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return static_cast<intptr_t>(s);
}

long Receive(intptr_t s, char* buffer, size_t size) {
    // Winsock takes the length as an int, so size must fit in one. SOCKET_ERROR is -1, which gives
    // the negative failure result.
    return recv(Native(s), buffer, static_cast<int>(size), 0);
}

long Send(intptr_t s, const char* data, size_t size) {
    return send(Native(s), data, static_cast<int>(size), 0);
}

bool WaitReadable(intptr_t s, int ms) {
    WSAPOLLFD p{Native(s), POLLRDNORM, 0};
    return WSAPoll(&p, 1, ms) > 0;
}

bool WaitWritable(intptr_t s, int ms) {
    // Asking for the write flag itself keeps a wake-up that reports just an error from counting as
    // writable.
    WSAPOLLFD p{Native(s), POLLWRNORM, 0};
    return WSAPoll(&p, 1, ms) > 0 && (p.revents & POLLWRNORM) != 0;
}

void ShutdownSend(intptr_t s) {
    shutdown(Native(s), SD_SEND);
}

void ResetOnClose(intptr_t s) {
    linger abort = {1, 0};
    setsockopt(Native(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
}

void Close(intptr_t s) {
    closesocket(Native(s));
}

} // namespace nsvc::loopback::sockets
