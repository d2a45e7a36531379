// The few socket calls the loopback server makes, on 127.0.0.1 only; posix/ and win32/ hold one
// implementation each, and CMake picks the folder. A socket is an intptr_t, -1 for none.
#pragma once
#include <cstddef>
#include <cstdint>

namespace nsvc::loopback::sockets {

/// A TCP socket bound to 127.0.0.1 at \p port (0: any free one), its port in \p boundPort.
/// \returns the socket, or -1.
intptr_t BindLoopback(int port, int& boundPort);
/// Starts listening with the given backlog. \returns false on failure.
bool Listen(intptr_t s, int backlog);
/// The next waiting connection, with Nagle's delay off (answers go out as written); -1 if none.
intptr_t Accept(intptr_t listener);
/// Starts a connection to 127.0.0.1:\p port without waiting for it. \returns the socket, or -1.
intptr_t StartConnect(int port);
/// One receive: the bytes read, 0 at the end, below 0 on failure.
long Receive(intptr_t s, char* buffer, size_t size);
/// One send: the bytes sent, below 0 on failure (a client that has gone is a failure, never a
/// signal that ends the process).
long Send(intptr_t s, const char* data, size_t size);
/// Whether \p s has something to read (or has ended) within \p ms.
bool WaitReadable(intptr_t s, int ms);
/// Whether \p s can be written within \p ms (a started connection: it completed).
bool WaitWritable(intptr_t s, int ms);
/// Tells the peer that nothing more will be sent.
void ShutdownSend(intptr_t s);
/// Makes the coming Close an abortive one: the peer is sent a reset, and bytes it has not yet
/// taken are dropped.
void ResetOnClose(intptr_t s);
void Close(intptr_t s);

} // namespace nsvc::loopback::sockets
