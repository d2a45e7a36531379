// Fuzz target: any bytes as the raw header block WinINet gives for an answer, through the
// Windows layer's answer check (a real answer within the bound) and the body length it
// announces, which tells a cut body from a whole one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/internet_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint64_t cap = static_cast<uint64_t>(data[0]) << 8 | data[1];
    std::string_view block(reinterpret_cast<const char*>(data + 2), size - 2);
    DWORD verdict = nsvc::platform::CheckAnswerBlock(block, cap);
    if (verdict == 0) {
        // Accepted: within the bound, a status line, and a header line after it.
        if (block.size() > cap || block.substr(0, 7) != "HTTP/1.") std::abort();
        size_t lineEnd = block.find("\r\n");
        if (lineEnd == std::string_view::npos || block.size() <= lineEnd + 2) std::abort();
    } else if (verdict != 12152) {
        std::abort();
    }
    if (nsvc::platform::AnnouncedBodyLength(block) < -1) std::abort();
    return 0;
}
