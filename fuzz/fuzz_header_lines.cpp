// Fuzz target: any bytes as an answer's header lines, one line per LF, through the header
// handling of the POSIX internet layer (status line, block bound, end of block) and the body
// length the block announces. The block kept never passes its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/internet_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The bound from the first two bytes: 0 to 65535, so that both sides of it are reached.
    uint64_t cap = static_cast<uint64_t>(data[0]) << 8 | data[1];
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    nsvc::platform::AnswerHead head;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        size_t take = end == std::string_view::npos ? rest.size() : end + 1;
        size_t before = head.raw.size();
        DWORD error = nsvc::platform::TakeHeaderLine(head, rest.substr(0, take), cap);
        rest.remove_prefix(take);
        if (head.raw.size() > cap) std::abort();
        if (head.status > 999) std::abort();
        if (error != 0) {
            if (head.raw.size() > before) std::abort(); // refused, yet kept
            break;
        }
        if (head.complete &&
            (head.raw.size() < 2 || head.raw.substr(head.raw.size() - 2) != "\r\n"))
            std::abort();
    }
    int64_t announced = nsvc::platform::AnnouncedBodyLength(head.raw);
    if (announced < -1) std::abort();
    if (nsvc::platform::AnnouncedBodyLength(rest) < -1) std::abort();
    return 0;
}
