// Fuzz target: any page bytes through the internet clock's line-by-line scan, its field cuts and
// the date and time parsers, in both modes. An accepted reading must be a valid value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nativesvc/clock.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200000) return 0;
    int mode = data[0] & 1;
    std::vector<char> page(data + 1, data + size);
    DateTime value, first;
    CTxt message;
    int result =
        ScanClockPage(page.data(), static_cast<int>(page.size()), value, first, message, mode);
    if (result != 0 && result != -5) std::abort();
    if (result == 0 && !value.IsValid()) std::abort();
    if (message.IsEmpty()) std::abort();
    return 0;
}
