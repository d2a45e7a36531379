// The process-wide line reader: one static state, closed at load, behind one lock so that
// each call (and the clock's whole scan, see linereaderlock.h) is one step for other threads.
#include <nativesvc/linereader.h>

#include "net/linereaderlock.h"

namespace {

constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;
constexpr char kEndOfFile = 0x1A;

struct ReaderState {
    const char* buffer = nullptr;
    int length = 0;
    int position = 0;
};

ReaderState g_reader;
std::recursive_mutex g_lock;

} // namespace

std::unique_lock<std::recursive_mutex> nsvc::net::HoldLineReader() {
    return std::unique_lock<std::recursive_mutex>(g_lock);
}

int LineReaderOpen(const char* buffer, int length) {
    if (buffer == nullptr) return -1;
    if (length < 1) return -2;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    // Only the pointer is kept, so the caller's bytes must outlive the reading. A refused open
    // returns earlier and leaves the previous text in place.
    g_reader = ReaderState{buffer, length, 0};
    return 0;
}

int LineReaderGet(char* out, int outSize) {
    if (out == nullptr || outSize < 1) return -1;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (g_reader.buffer == nullptr || g_reader.position < 0) return -1;
    if (g_reader.position >= g_reader.length) return -1;

    int stored = 0;
    bool endedByEof = false;
    int i = g_reader.position;
    for (; i < g_reader.length; ++i) {
        char c = g_reader.buffer[i];
        if (c == kLineFeed || c == '\0' || c == kEndOfFile) {
            endedByEof = c == kEndOfFile;
            ++i;
            break;
        }
        if (c == kCarriageReturn) continue;
        // Characters past outSize - 1 are dropped but still consumed, so a long line does not
        // spill into the next call: "abcdef" with outSize 4 gives "abc" and 3.
        if (stored < outSize - 1) out[stored++] = c;
    }
    out[stored] = '\0';
    g_reader.position = i;
    // A blank line returns 0, not the end: "ab\n\ncd" gives 2, 0, 2, then -1. A 0x1A with nothing
    // stored before it gives -1.
    if (stored == 0 && endedByEof) return -1;
    return stored;
}

void LineReaderClose() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    // The null buffer makes later reads return -1 until the next open.
    g_reader = ReaderState{};
}
