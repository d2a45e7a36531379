// Fuzz target: any bytes through the line reader, with output buffers of every small size; each
// line must be terminated within its buffer and the reader must come to an end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <nativesvc/linereader.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    int outSize = 1 + data[0] % 64;
    std::vector<char> text(data + 1, data + size); // exactly the bytes, no terminator after them
    std::vector<char> out(static_cast<size_t>(outSize));
    if (LineReaderOpen(text.empty() ? nullptr : text.data(), static_cast<int>(text.size())) != 0)
        return 0;
    for (size_t reads = 0;; ++reads) {
        int n = LineReaderGet(out.data(), outSize);
        if (n < 0) break;
        if (n > outSize - 1 || out[static_cast<size_t>(n)] != '\0') std::abort();
        for (int i = 0; i < n; ++i)
            if (out[static_cast<size_t>(i)] == '\r' || out[static_cast<size_t>(i)] == '\n')
                std::abort();
        if (reads > text.size()) std::abort(); // every read consumes at least one byte
    }
    LineReaderClose();
    return 0;
}
