// A straightforward two-pass reading of the field rules (count the fields, build a table of
// field starts, copy), kept as the oracle for the field functions' tests and benchmarks.
#pragma once
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nsvc::test {

inline int OracleFieldCount(const char* record, char separator) {
    long length = static_cast<long>(std::strlen(record));
    if (length == 0) return 0;
    long end = length - 1;
    if (separator != ' ')
        while (end >= 0 && record[end] == ' ') --end;
    long i = 0;
    while (record[i] == ' ') ++i;
    if (record[i] == '\0' || i > end) return 0;
    int count = 0;
    for (long k = i; k <= end; ++k) {
        char c = record[k];
        if (k == end && c != separator) ++count;
        if (separator == ' ' && c == ' ' && record[k + 1] == ' ') --count;
        if (c == separator) ++count;
    }
    return count;
}

inline int OracleGetField(const char* record, char separator, int from, int to, char* out,
                          int outSize) {
    if (outSize > 0) out[0] = '\0';
    if (to == 0) to = from;
    if (from != 0 && from > to) return -1;
    int n = OracleFieldCount(record, separator);
    if (from == 99 && n < 99) from = n;
    if (from == -99 && n < 99) from = -n;
    if (std::abs(from) > n) return -2;
    if (to > n) to = n;
    if (to < -n) to = -n;
    if (from < 0) from = n + from + 1;
    if (to < 0) to = n + to + 1;
    const char* r = record;
    if (separator == ' ')
        while (*r == ' ') ++r;
    long length = static_cast<long>(std::strlen(r));
    // A table of 1,001 starts on the stack, as the rules have it; longer records (which the
    // rules cannot hold) spill into a heap table so the oracle covers them too.
    long fixed[1001];
    std::vector<long> spill;
    long* starts = n + 2 <= 1001 ? fixed : (spill.resize(static_cast<size_t>(length) + 2), spill.data());
    int entries = 0;
    starts[entries++] = 0;
    for (long k = 0; k < length; ++k) {
        if (r[k] != separator) continue;
        if (separator == ' ' && r[k + 1] == ' ') continue;
        starts[entries++] = k + 1;
    }
    starts[entries++] = length;
    long start = starts[from == 0 ? 0 : from - 1];
    long end = starts[to];
    int copied = 0;
    for (long k = start; k < end && copied < outSize - 1; ++k) out[copied++] = r[k];
    if (copied > 0 && out[copied - 1] == separator) --copied;
    if (outSize > 0) out[copied] = '\0';
    return copied;
}

} // namespace nsvc::test
