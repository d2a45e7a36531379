// Fuzz target: DateTimeFromText of any text, in a buffer of exactly its size, from a value made
// of the input's first six bytes. The result is one of 0, -1, -2, -3; a refused text (-2, -3)
// leaves the value as it was; a text read twice gives the same answer (the clock keywords
// aside); and whatever value comes out prints in every style.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <nativesvc/clock.h>
#include <nativesvc/fields.h>

// UBSan's findings stop the run, as ASan's do.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

namespace {

bool SameValue(const DateTime& a, const DateTime& b) {
    return a.m_year == b.m_year && a.m_month == b.m_month && a.m_day == b.m_day &&
           a.m_hour == b.m_hour && a.m_minute == b.m_minute && a.m_second == b.m_second;
}

// The keywords read the clock, which moves between two calls.
bool ReadsTheClock(const char* text) {
    for (const char* keyword : {"Now", "Today", "NowEST", "TodayEST", "LIVE"})
        if (FindText(text, keyword) >= 0) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    DateTime start;
    std::memcpy(&start, data, sizeof start);
    data += 6;
    size -= 6;
    // Exactly the text and its terminator: ASan sees a read one byte past them.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';

    DateTime value = start;
    int result = DateTimeFromText(value, text.get());
    if (result < -3 || result > 0) std::abort();
    if ((result == -2 || result == -3) && !SameValue(value, start)) std::abort();
    if (!ReadsTheClock(text.get())) {
        DateTime again = start;
        if (DateTimeFromText(again, text.get()) != result || !SameValue(again, value)) std::abort();
    }
    CTxt printed;
    for (unsigned style = 0; style <= 31; ++style) {
        value.ToText(printed, style);
        if (printed.Length() < 0 || printed.Length() >= 32) std::abort();
    }
    return 0;
}
