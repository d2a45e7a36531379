// A body's way from a transfer to its sink: pieces filled to their size, the largest body and
// the announced length applied, the same on every OS.
#include "platform/internet_body.h"

#include <algorithm>
#include <cstring>

namespace nsvc::platform {

BodyReceiver::BodyReceiver(const NetBodySink& sink, size_t pieceBytes, uint64_t maxBytes)
    : m_sink(sink), m_pieceBytes(pieceBytes > 0 ? pieceBytes : 1), m_maxBytes(maxBytes) {}

bool BodyReceiver::End(NetReceiveEnd end, int64_t size) {
    m_ended = true;
    m_result.end = end;
    m_result.size = size;
    return false;
}

bool BodyReceiver::Begin(DWORD status, int64_t announced) {
    m_announced = announced;
    // Refused before a byte is read: the marker names the length announced.
    if (announced >= 0 && static_cast<uint64_t>(announced) > m_maxBytes)
        return End(NetReceiveEnd::TooLarge, announced);
    if (!m_sink.begin(m_sink.context, status, announced)) return End(NetReceiveEnd::Stopped, 0);
    return true;
}

// At most one byte more than the largest body, so that passing it is seen at that byte, and
// never past an announced length, whatever more the peer sends (some stacks hand on bytes
// beyond it).
bool BodyReceiver::StartPiece() {
    uint64_t target = std::min<uint64_t>(m_pieceBytes, m_maxBytes - m_received + 1);
    if (m_announced >= 0)
        target = std::min<uint64_t>(target, static_cast<uint64_t>(m_announced) - m_received);
    if (target == 0) return End(NetReceiveEnd::Done, static_cast<int64_t>(m_received));
    m_target = static_cast<size_t>(target);
    m_filled = 0;
    m_room = m_sink.room != nullptr ? m_sink.room(m_sink.context, m_target) : nullptr;
    if (m_room == nullptr) {
        if (!m_buffer) m_buffer = std::make_unique<char[]>(m_pieceBytes);
        m_room = m_buffer.get();
    }
    return true;
}

size_t BodyReceiver::Want() {
    if (m_ended || (m_target == 0 && !StartPiece())) return 0;
    return m_target - m_filled;
}

bool BodyReceiver::CompletePiece() {
    m_received += m_filled;
    size_t size = m_filled;
    m_target = m_filled = 0;
    // The piece that passes the bound is never handed over: a sink gets at most m_maxBytes.
    if (m_received > m_maxBytes)
        return End(NetReceiveEnd::TooLarge, static_cast<int64_t>(m_received));
    if (!m_sink.piece(m_sink.context, m_room, size))
        return End(NetReceiveEnd::Stopped, static_cast<int64_t>(m_received));
    return true;
}

bool BodyReceiver::Filled(size_t n) {
    if (m_ended) return false;
    m_filled += std::min(n, m_target - m_filled);
    return m_filled < m_target || CompletePiece();
}

bool BodyReceiver::Take(const char* data, size_t n) {
    while (n > 0 && !m_ended) {
        size_t want = Want();
        if (want == 0) break;
        size_t now = std::min(n, want);
        // A whole piece in the bytes given, and no room of the sink's to fill: handed as it is.
        if (m_filled == 0 && now == m_target && m_room == m_buffer.get()) {
            m_room = const_cast<char*>(data);
            m_filled = now;
            CompletePiece();
        } else {
            std::memcpy(Room(), data, now);
            Filled(now);
        }
        data += now;
        n -= now;
    }
    return !m_ended;
}

bool BodyReceiver::Flush() {
    if (m_ended) return false;
    return m_filled == 0 || CompletePiece();
}

NetReceived BodyReceiver::Finish() {
    if (Flush()) End(NetReceiveEnd::Done, static_cast<int64_t>(m_received));
    return m_result;
}

NetReceived BodyReceiver::Fail(bool handPartial) {
    DWORD error = NetLastError(); // before the sink runs: it may touch the thread's error
    if (handPartial) Flush();
    if (!m_ended) {
        End(NetReceiveEnd::Failed, static_cast<int64_t>(m_received));
        m_result.error = error;
    }
    NetFail(error);
    return m_result;
}

} // namespace nsvc::platform
