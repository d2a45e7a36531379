// Fuzz target: ParseDateFields of any text with field numbers and a separator taken from the
// first three bytes. The result is an error code (1 to 3) or passes IsValidDateInt, and a
// result built from the fields is a real calendar date.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nativesvc/datetime.h>
#include <nativesvc/dateparse.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int yearField = data[0] % 6 - 1; // -1 (Mon day) to 4
    const int monthField = data[1] % 5;
    const int dayField = data[2] % 5;
    const char separators[] = "/- .,";
    const char separator = separators[(data[0] / 6) % 5];
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const int result = ParseDateFields(text.c_str(), yearField, monthField, dayField, separator);
    if (result >= 1 && result <= 3) return 0;
    if (!IsValidDateInt(result)) std::abort();
    const int lead = std::atoi(text.c_str());
    if (result != lead) { // not handed back whole: it was read from the fields
        const int year = result / 10000, month = result / 100 % 100, day = result % 100;
        if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) std::abort();
    }
    return 0;
}
