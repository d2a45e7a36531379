// Fuzz target: ParseTime and ParseTimeDecimal of any text. With a colon the result is an
// error code (-1 to -3) or a real time of day, and both parsers agree on it except for the
// twelve hours that "PM" adds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nativesvc/dateparse.h>
#include <nativesvc/fields.h>

namespace {

bool IsTimeOfDay(int t) {
    return t >= 0 && t / 10000 <= 23 && t / 100 % 100 <= 59 && t % 100 <= 59;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated copy
    const int plain = ParseTime(text.c_str());
    const int decimal = ParseTimeDecimal(text.c_str());
    if (FieldCount(text.c_str(), ':') < 2) return 0; // unchecked numbers by design
    for (int result : {plain, decimal})
        if (!(result >= -3 && result <= -1) && !IsTimeOfDay(result)) std::abort();
    if (plain != decimal && plain != decimal + 120000) std::abort();
    return 0;
}
