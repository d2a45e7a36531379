// The loopback server's socket calls over the POSIX socket API.
#include "loopback/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nsvc::loopback::sockets {
namespace {

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

} // namespace

intptr_t BindLoopback(int port, int& boundPort) {
    int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) return -1;
    sockaddr_in address = LoopbackAddress(port);
    socklen_t length = sizeof address;
    // With port 0 the system picks the port during bind, so getsockname must follow to overwrite
    // the address with the real one. Either failure closes the socket before returning.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(s);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return s;
}

bool Listen(intptr_t s, int backlog) {
    return listen(static_cast<int>(s), backlog) == 0;
}

intptr_t Accept(intptr_t listener) {
    int s = accept(static_cast<int>(listener), nullptr, nullptr);
    if (s < 0) return -1;
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

intptr_t StartConnect(int port) {
    int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) return -1;
    // Non-blocking mode has to be set before connect, which then returns at once with the attempt
    // still pending. The socket stays non-blocking afterwards.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    sockaddr_in address = LoopbackAddress(port);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return s;
}

long Receive(intptr_t s, char* buffer, size_t size) {
    return static_cast<long>(recv(static_cast<int>(s), buffer, size, 0));
}

long Send(intptr_t s, const char* data, size_t size) {
    return static_cast<long>(send(static_cast<int>(s), data, size, MSG_NOSIGNAL));
}

bool WaitReadable(intptr_t s, int ms) {
    pollfd p{static_cast<int>(s), POLLIN, 0};
    // An error or hang-up also makes poll return 1, so the next Receive finds out which it was.
    return poll(&p, 1, ms) > 0;
}

bool WaitWritable(intptr_t s, int ms) {
    pollfd p{static_cast<int>(s), POLLOUT, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & POLLOUT) != 0;
}

void ShutdownSend(intptr_t s) {
    shutdown(static_cast<int>(s), SHUT_WR);
}

void ResetOnClose(intptr_t s) {
    // Linger switched on with zero seconds is what turns a close into a reset, so this must run
    // before Close.
    linger abort = {1, 0};
    setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void Close(intptr_t s) {
    close(static_cast<int>(s));
}

} // namespace nsvc::loopback::sockets
