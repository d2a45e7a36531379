// LOGTRACE's fast formatting path against vsnprintf: the same text and length for every format
// it takes, also when the buffer cuts the text, and a refusal for every format it does not.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "log/quickformat.h"

namespace nsvc::test {
namespace {

/// Formats with both and compares. \returns whether the fast path took the format.
bool SameAsPrintf(int size, const char* format, ...) {
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    std::string quick(static_cast<size_t>(size) + 8, '#'), slow = quick;
    int quickLength = -1;
    bool handled = logline::QuickFormat(quick.data(), size, format, args, quickLength);
    int slowLength = std::vsnprintf(slow.data(), static_cast<size_t>(size), format, copy);
    va_end(copy);
    va_end(args);
    if (handled) {
        EXPECT_EQ(quickLength, slowLength) << format;
        EXPECT_EQ(quick, slow) << format; // the terminator at the same place, nothing beyond
    }
    return handled;
}

TEST(QuickFormatTest, PrintsWhatPrintfPrints) {
    EXPECT_TRUE(SameAsPrintf(100, "no conversion at all"));
    EXPECT_TRUE(SameAsPrintf(100, ""));
    EXPECT_TRUE(SameAsPrintf(100, "%d|%d|%d|%d|%i", INT_MIN, INT_MAX, 0, -1, 42));
    EXPECT_TRUE(SameAsPrintf(100, "%u|%u", 0u, UINT_MAX));
    EXPECT_TRUE(SameAsPrintf(100, "%ld|%ld|%lu|%li", LONG_MIN, LONG_MAX, ULONG_MAX, -7L));
    EXPECT_TRUE(SameAsPrintf(100, "%lld|%lld|%llu", LLONG_MIN, LLONG_MAX, ULLONG_MAX));
    EXPECT_TRUE(SameAsPrintf(100, "[%s] [%s] [%s]", "text", "", static_cast<const char*>(nullptr)));
    EXPECT_TRUE(SameAsPrintf(100, "%c%c%c", 'a', '|', 'z'));
    EXPECT_TRUE(SameAsPrintf(100, "100%% sure, %s%%", "quite"));
    EXPECT_TRUE(SameAsPrintf(100, "Open %s (%d): %s", "Software\\A", 5, "done"));
}

TEST(QuickFormatTest, CutsAsPrintfCuts) {
    for (int size : {1, 2, 5, 9, 10, 11, 40}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(SameAsPrintf(size, "abc%sdef%dghi", "XYZ", -12345));
        EXPECT_TRUE(SameAsPrintf(size, "%s", "a text longer than some buffers"));
    }
}

TEST(QuickFormatTest, LeavesOtherFormatsToPrintf) {
    const char* refused[] = {"%5d", "%-3s",  "%.2s", "%x",  "%f",   "%p",  "%zu", "%ls",
                             "%lc", "%lllu", "%+d",  "% d", "%05d", "%*d", "%hd", "trailing %"};
    for (const char* format : refused) {
        SCOPED_TRACE(format);
        char out[64];
        int length = 0;
        va_list none{};
        EXPECT_FALSE(logline::QuickFormat(out, sizeof out, format, none, length));
    }
}

} // namespace
} // namespace nsvc::test
