// The client's bodies over the internet seam's NetReceive: the text fetch's sink (pieces read
// straight into the text's free room, each kept up to its first NUL), HttpGetTo's receiver, and
// the client's results for a body refused, stopped or thrown at.
#include "net/httpbody.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include <nativesvc/log.h>
#include "classlib/httpfilebody.h"
#include "platform/internet.h"
#include "platform/memory.h"

namespace nsvc::net {
namespace {

constexpr const char* kTag = "HTTP";
constexpr unsigned kChunk = kPieceBytes;
// The most room taken at once for an announced body; larger bodies grow the text as they come.
constexpr int64_t kMaxReservedBody = 256 << 20;
// From this size the room for a body is backed by large pages where the system has them.
constexpr int64_t kLargeBody = 4 << 20;
// The longest text: its block holds two bytes more, and its sizes are 32-bit.
constexpr int64_t kTextMax = INT32_MAX - 2;

// The body is refused: the text becomes the marker naming the size it reached (announced, or
// received so far), and the call fails.
[[noreturn]] void RefuseBody(CTxt* text, int64_t size) {
    if (text != nullptr && text->Format("*ERR:BODYSIZE:%lld\r\n", static_cast<long long>(size)) < 0)
        text->Truncate(0);
    LOGTRACE(kTag, 0, "Error: The body does not fit (%lld bytes)", static_cast<long long>(size));
    ThrowHttpGetException(2);
}

// Room for an announced body taken at once, so that a large body is not copied again as the
// text grows; the room stays a wish (a later read grows the text as usual).
void ReserveAnnounced(CTxt& text, int64_t announced) {
    if (announced <= 0 || announced > kMaxReservedBody) return;
    int64_t want = std::min<int64_t>(text.Length() + announced + kChunk, kTextMax);
    if (text.Reserve(static_cast<int>(want)) == 0 && announced >= kLargeBody)
        nsvc::platform::AdviseLargeFill(text.Buffer() + text.Length(),
                                        static_cast<size_t>(announced));
}

// What the client makes of a body the internet seam hands over (the seam applies the bounds):
// the first answer's status for the receiver, the results of its own (the text cannot take the
// body, the receiver stopped it), and whatever the receiver throws, carried past the transfer
// (a piece may be handed over from inside it) and thrown again on the caller's side.
class BodySink {
  public:
    BodySink(CHttpBodySink* receiver, DWORD firstStatus)
        : m_receiver(receiver), m_status(firstStatus) {}

    /// Reads the body of \p file into \p sink (over this object) and ends the call as the body
    /// ended; \p text is the one a refusal's marker replaces, if any.
    void Receive(CHttpFile& file, const nsvc::platform::NetBodySink& sink, CTxt* text) {
        nsvc::platform::NetReceived got = ReadTo(file, sink, kChunk);
        if (m_thrown) std::rethrow_exception(m_thrown);
        if (got.end == nsvc::platform::NetReceiveEnd::TooLarge) RefuseBody(text, got.size);
        if (m_refused >= 0) RefuseBody(text, m_refused);
        if (got.end == nsvc::platform::NetReceiveEnd::Stopped) StopTransfer();
    }

  protected:
    bool Refuse(int64_t size) {
        m_refused = size;
        return false;
    }
    bool AskBegin(int64_t announced) {
        return Ask([&](CHttpBodySink& r) { return r.Begin(m_status, announced); });
    }
    bool AskPiece(const char* data, size_t size) {
        return Ask([&](CHttpBodySink& r) { return r.Piece(data, static_cast<unsigned>(size)); });
    }

  private:
    template <class Call>
    bool Ask(Call call) {
        if (m_receiver == nullptr) return true;
        try {
            return call(*m_receiver);
        } catch (...) {
            m_thrown = std::current_exception();
            return false;
        }
    }

    CHttpBodySink* m_receiver;
    DWORD m_status;
    int64_t m_refused = -1;
    std::exception_ptr m_thrown;
};

// The text fetch's body: each piece read straight into the text's free room and kept up to its
// first NUL byte, as if read into a buffer and appended; shown to the watcher first, before the
// cut. A body the text cannot hold is refused, never cut.
class TextBody : public BodySink {
  public:
    TextBody(CTxt& text, CHttpBodySink* watcher, DWORD firstStatus)
        : BodySink(watcher, firstStatus), m_text(text) {}
    bool Begin(DWORD, int64_t announced) {
        if (announced > 0 && announced > kTextMax - m_text.Length()) return Refuse(announced);
        if (!AskBegin(announced)) return false;
        ReserveAnnounced(m_text, announced);
        return true;
    }
    char* Room(size_t size) {
        int64_t want = static_cast<int64_t>(size);
        m_fits = want <= kTextMax - m_text.Length() &&
                 m_text.Reserve(static_cast<int>(m_text.Length() + want)) == 0;
        return m_fits ? m_text.Buffer() + m_text.Length() : nullptr;
    }
    bool Piece(const char* data, size_t size) {
        m_received += static_cast<int64_t>(size);
        if (!m_fits) return Refuse(m_received);
        if (!AskPiece(data, size)) return false;
        m_text.SetLength(m_text.Length() + static_cast<int>(strnlen(data, size)));
        return true;
    }

  private:
    CTxt& m_text;
    int64_t m_received = 0;
    bool m_fits = false;
};

// HttpGetTo's body: every piece to the receiver as it came.
class ReceiverBody : public BodySink {
  public:
    ReceiverBody(CHttpBodySink& receiver, DWORD firstStatus) : BodySink(&receiver, firstStatus) {}
    bool Begin(DWORD, int64_t announced) { return AskBegin(announced); }
    char* Room(size_t) { return nullptr; } // the seam's own buffer: a receiver has no room
    bool Piece(const char* data, size_t size) { return AskPiece(data, size); }
};

} // namespace

void StopTransfer() {
    LOGTRACE(kTag, 0, "%s", "The receiver stopped the transfer");
    ThrowHttpGetException(kHttpGetStopped);
}

void ReceiveText(CHttpFile& file, CTxt& text, CHttpBodySink* watcher, DWORD firstStatus) {
    TextBody body(text, watcher, firstStatus);
    body.Receive(file, nsvc::platform::SinkOf(body), &text);
}

void ReceiveTo(CHttpFile& file, CHttpBodySink& receiver, DWORD firstStatus) {
    ReceiverBody body(receiver, firstStatus);
    body.Receive(file, nsvc::platform::SinkOf(body), nullptr);
}

} // namespace nsvc::net
