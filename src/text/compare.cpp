// Case-insensitive comparison and search of narrow texts (ASCII letters only).
#include <climits>
#include <cstring>

#include <nativesvc/fields.h>

namespace {
inline unsigned char Upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}
} // namespace

int CompareText(const char* a, const char* b, int mode) {
    if (a == nullptr || b == nullptr) return 3;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (; *p != '\0' && *q != '\0'; ++p, ++q)
        if (Upper(*p) != Upper(*q)) return 1;
    if (mode == 1) return *p == '\0' && *q == '\0' ? 0 : 2;
    if (mode == 2) return *p == '\0' ? 0 : 2;
    return 0;
}

int FindText(const char* text, const char* sought) {
    if (text == nullptr || sought == nullptr) return -1;
    size_t n = std::strlen(text);
    size_t m = std::strlen(sought);
    if (m > n) return -1;
    if (m == 0) return 0;
    unsigned char first = Upper(static_cast<unsigned char>(sought[0]));
    // An index must be an int: an occurrence that starts beyond INT_MAX is not reported.
    size_t lastStart = n - m < static_cast<size_t>(INT_MAX) ? n - m : static_cast<size_t>(INT_MAX);
    for (size_t i = 0; i <= lastStart; ++i)
        if (Upper(static_cast<unsigned char>(text[i])) == first &&
            CompareText(sought, text + i, 2) == 0)
            return static_cast<int>(i);
    return -1;
}

int FindChar(char c, const char* text) {
    if (text == nullptr || c == '\0') return -1;
    const char* p = std::strchr(text, c);
    if (p == nullptr || p - text > INT_MAX) return -1; // no int holds the index
    return static_cast<int>(p - text);
}
