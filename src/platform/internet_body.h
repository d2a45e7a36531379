// A body's way from a transfer to its sink, the same for every OS: the piece being filled, the
// largest body, the announced length and the sink told of each whole piece. The body's bounds
// are applied here and nowhere else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/internet.h"

namespace nsvc::platform {

/// One body as NetReceive hands it over. The OS's transfer puts up to Want() bytes at Room()
/// and tells Filled (or hands bytes as they come to Take), then Finish at the body's end or
/// Fail when the transfer failed. Every call after the body has ended does nothing.
class BodyReceiver {
  public:
    BodyReceiver(const NetBodySink& sink, size_t pieceBytes, uint64_t maxBytes);
    /// Judges the announced length (-1: none) and tells the sink's Begin. \returns false when
    /// the body ended there (refused or stopped).
    bool Begin(DWORD status, int64_t announced);
    /// Bytes the piece being filled still takes; 0 once the body has ended (its announced
    /// length reached, refused or stopped).
    size_t Want();
    /// Where those bytes go.
    char* Room() const { return m_room + m_filled; }
    /// \p n bytes were put at Room(); a full piece is handed over. \returns false once ended.
    bool Filled(size_t n);
    /// Copies \p n bytes in as far as the body takes them (none past its end or bound).
    /// \returns false once ended.
    bool Take(const char* data, size_t n);
    /// Hands over the piece filled so far, short as it is (the body or the read ended there).
    /// \returns false once ended.
    bool Flush();
    /// The body's end: the piece so far handed over.
    NetReceived Finish();
    /// The transfer failed (the thread's last internet error tells why); \p handPartial: the
    /// piece so far is handed over first, as bytes that came before the failure was told.
    NetReceived Fail(bool handPartial);
    bool Ended() const { return m_ended; }
    NetReceived Result() const { return m_result; }

  private:
    bool StartPiece();
    bool CompletePiece();
    bool End(NetReceiveEnd end, int64_t size);

    NetBodySink m_sink;
    size_t m_pieceBytes;
    uint64_t m_maxBytes;
    int64_t m_announced = -1;
    uint64_t m_received = 0; ///< bytes of the pieces completed
    size_t m_target = 0;     ///< the size of the piece being filled; 0 while none is
    size_t m_filled = 0;
    char* m_room = nullptr;
    std::unique_ptr<char[]> m_buffer; ///< for a sink that gives no room of its own
    bool m_ended = false;
    NetReceived m_result;
};

} // namespace nsvc::platform
