// Delimited fields. Positive field numbers are found scanning forwards from the record's start,
// negative ones backwards from its end, so a field costs in proportion to its distance from the
// end it is counted from; no table of field starts is kept, so records of any number of fields
// are handled. The rare remaining forms (99 and -99, mixed signs) count the fields first. Every
// form works out the span of the range in the record first; only then is it copied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <nativesvc/fields.h>

namespace {

/// A range of the record, [start, end), or the failure code (-1, -2) with no range.
struct Span {
    const char* start = nullptr;
    const char* end = nullptr;
    int code = 0;
};

Span Failed(int code) {
    return Span{nullptr, nullptr, code};
}

// Where the fields of a record begin: with the blank as separator, leading blanks are skipped.
const char* FieldsBegin(const char* record, char separator) {
    if (separator == ' ')
        while (*record == ' ') ++record;
    return record;
}

// The start of the field after the one that contains p, or null when no separator follows.
// With the blank as separator only the last blank of a run opens the next field.
const char* NextOpener(const char* p, char separator) {
    if (separator == '\0') return nullptr;
    const char* q = std::strchr(p, separator);
    if (q == nullptr) return nullptr;
    if (separator == ' ')
        while (q[1] == ' ') ++q;
    return q + 1;
}

// The start of field j (1-based) from the fields' beginning; j may be one past the last table
// field, which then starts at the record's end.
const char* FieldStart(const char* begin, char separator, int64_t j) {
    const char* p = begin;
    for (int64_t k = 1; k < j; ++k) {
        const char* q = NextOpener(p, separator);
        if (q == nullptr) return p + std::strlen(p);
        p = q;
    }
    return p;
}

int CopyRange(Span span, char separator, char* out, int outSize) {
    if (out == nullptr || outSize < 1) return 0;
    std::ptrdiff_t n = span.end > span.start ? span.end - span.start : 0;
    if (n > outSize - 1) n = outSize - 1;
    std::memcpy(out, span.start, static_cast<size_t>(n));
    if (n > 0 && out[n - 1] == separator) --n;
    out[n] = '\0';
    return static_cast<int>(n);
}

// Whether the table's last field [start, end) counts: a separator at the very end (before
// trailing blanks, for other separators) closes a field instead of opening one.
bool LastFieldCounts(const char* start, const char* end, char separator) {
    if (separator == ' ') return end > start;
    for (; start < end; ++start)
        if (*start != ' ') return true;
    return false;
}

// The range from `start` to the end of the record, ending with the last field that counts.
Span TailRange(const char* start, size_t rest, char separator, int from) {
    const char* end = start + rest;
    const char* lastStart = start;
    if (separator != '\0')
        for (const char* q = end; q > start; --q)
            if (q[-1] == separator) {
                lastStart = q;
                break;
            }
    bool counts = LastFieldCounts(lastStart, end, separator);
    if (lastStart == start && from != 0 && !counts) return Failed(-2);
    return Span{start, counts ? end : lastStart};
}

// Fields from..to, both positive (from may be 0, meaning the beginning); from not 99-special.
// One pass over the bytes up to the end of the range: short records are the common case, and
// a plain byte loop beats repeated library searches there.
Span ForwardRange(const char* begin, char separator, int from, int to) {
    int first = from == 0 ? 1 : from;
    const char* p = begin;
    int k = 1;
    while (k < first) {
        char c = *p;
        if (c == '\0') return Failed(-2);
        ++p;
        if (c == separator) {
            if (separator == ' ')
                while (*p == ' ') ++p;
            ++k;
        }
    }
    const char* start = p;
    // A range that asks for more fields than there are bytes left runs to the record's end
    // (as (k, 99) usually does): find the end with one fast search instead of field by field.
    size_t span = static_cast<size_t>(to - first);
    size_t rest = strnlen(start, span + 1);
    if (span >= rest) return TailRange(start, rest, separator, from);
    const char* fieldStart = p; // start of field k
    for (char c; (c = *p) != '\0';) {
        ++p;
        if (c != separator) continue;
        if (separator == ' ')
            while (*p == ' ') ++p;
        if (k == to) return Span{start, p};
        fieldStart = p;
        ++k;
    }
    // The record ended inside field k, the table's last: the range ends with the last field
    // that counts, and the first field must count itself.
    bool counts = LastFieldCounts(fieldStart, p, separator);
    if (k == first && from != 0 && !counts) return Failed(-2);
    return Span{start, counts ? p : fieldStart};
}

// The last index before `limit` holding the separator, or -1.
std::ptrdiff_t FindBackwards(const char* begin, std::ptrdiff_t limit, char separator) {
    for (std::ptrdiff_t i = limit - 1; i >= 0; --i)
        if (begin[i] == separator) return i;
    return -1;
}

// The start of the table field before the one that starts at index s (s > 0).
std::ptrdiff_t PreviousStart(const char* begin, std::ptrdiff_t s, char separator) {
    std::ptrdiff_t i = s - 1; // the separator that opened field s
    if (separator == ' ')
        while (i > 0 && begin[i - 1] == ' ') --i; // to the first blank of its run
    std::ptrdiff_t q = FindBackwards(begin, i, separator);
    return q < 0 ? 0 : q + 1;
}

// Fields -f..-t counted from the end (f >= t >= 1, f not 99-special). The magnitudes are 64-bit:
// the field number INT_MIN has one that no int holds.
Span BackwardRange(const char* begin, char separator, int64_t f, int64_t t) {
    std::ptrdiff_t length = static_cast<std::ptrdiff_t>(std::strlen(begin));
    std::ptrdiff_t lastSep = separator == '\0' ? -1 : FindBackwards(begin, length, separator);
    std::ptrdiff_t lastStart = lastSep < 0 ? 0 : lastSep + 1;
    std::ptrdiff_t end = length; // where the last field that counts ends
    std::ptrdiff_t start = lastStart;
    if (!LastFieldCounts(begin + lastStart, begin + length, separator)) {
        if (lastStart == 0) return Failed(-2); // no field at all
        end = lastStart;
        start = PreviousStart(begin, lastStart, separator);
    }
    std::ptrdiff_t rangeEnd = end;
    for (int64_t m = 1; m < f; ++m) {
        if (start == 0) return Failed(-2);
        if (m == t - 1) rangeEnd = start; // the range ends where field -(t-1) begins
        start = PreviousStart(begin, start, separator);
    }
    return Span{begin + start, begin + rangeEnd};
}

// The number of fields, in 64 bits: a record of more than INT_MAX fields is still counted whole.
int64_t CountFields(const char* record, char separator) {
    const char* p = FieldsBegin(record, separator);
    int64_t tableFields = 1;
    for (const char* q; (q = NextOpener(p, separator)) != nullptr; p = q) ++tableFields;
    return LastFieldCounts(p, p + std::strlen(p), separator) ? tableFields : tableFields - 1;
}

// Every other combination, by the field count: the ±99 forms, mixed signs, from = to = 0. The
// arithmetic is 64-bit, so that the ends of int (INT_MIN above all, whose magnitude no int
// holds) are numbers like any other: beyond the record for `from`, clamped to it for `to`.
Span CountedRange(const char* begin, char separator, int64_t from, int64_t to) {
    int64_t n = CountFields(begin, separator);
    if (from == 99 && n < 99) from = n;
    if (from == -99 && n < 99) from = -n;
    if ((from < 0 ? -from : from) > n) return Failed(-2);
    if (to > n) to = n;
    if (to < -n) to = -n;
    if (from < 0) from = n + from + 1;
    if (to < 0) to = n + to + 1;
    const char* start = FieldStart(begin, separator, from == 0 ? 1 : from);
    const char* end = FieldStart(begin, separator, to + 1);
    return Span{start, end};
}

// The span of fields from..to, before a separator that ends it is dropped.
Span RangeOf(const char* record, char separator, int from, int to) {
    if (to == 0) to = from;
    if (from != 0 && from > to) return Failed(-1);
    const char* begin = FieldsBegin(record != nullptr ? record : "", separator);
    if (from >= 0 && from != 99 && to > 0) return ForwardRange(begin, separator, from, to);
    if (from < 0 && from != -99 && to < 0)
        return BackwardRange(begin, separator, -static_cast<int64_t>(from),
                             -static_cast<int64_t>(to));
    return CountedRange(begin, separator, from, to);
}

} // namespace

int FieldCount(const char* record, char separator) {
    if (record == nullptr) return 0;
    int64_t n = CountFields(record, separator);
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

int GetField(const char* record, char separator, int from, int to, char* out, int outSize) {
    if (out != nullptr && outSize > 0) out[0] = '\0';
    Span span = RangeOf(record, separator, from, to);
    if (span.code < 0) return span.code;
    return CopyRange(span, separator, out, outSize);
}

int FieldSpan(const char* record, char separator, int from, int to, const char*& start,
              size_t& length) {
    Span span = RangeOf(record, separator, from, to);
    start = span.start;
    length = span.end > span.start ? static_cast<size_t>(span.end - span.start) : 0;
    if (span.code < 0) {
        start = "";
        length = 0;
        return span.code;
    }
    if (length > 0 && start[length - 1] == separator) --length;
    return 0;
}

int GetFieldTxt(const char* record, char separator, int from, int to, CTxt& out) {
    char buffer[10000];
    int result = GetField(record, separator, from, to, buffer, sizeof buffer);
    out.Assign(buffer);
    return result;
}

int GetFieldInt(const char* record, char separator, int field) {
    char buffer[100];
    if (GetField(record, separator, field, field, buffer, sizeof buffer) <= 0) return 0;
    long value = std::strtol(buffer, nullptr, 10);
    // Same answer on every target: a long may be wider than 32 bits.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}
