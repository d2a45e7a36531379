// Fast formatting of the common log conversions. vsnprintf parses its format through a general
// machine that costs more than the rest of a log line together; these few conversions are
// printed directly instead.
#include "log/quickformat.h"

#include <cstring>

namespace nsvc::logline {
namespace {

/// Writes into a buffer while there is room and counts every character.
class Sink {
  public:
    Sink(char* out, int size) : m_out(out), m_room(size - 1) {}
    void Put(const char* text, int n) {
        int take = n < m_room - m_length ? n : m_room - m_length;
        if (take > 0) std::memcpy(m_out + m_length, text, static_cast<size_t>(take));
        m_length += n;
    }
    void Digits(unsigned long long v, bool negative) {
        char digits[24];
        int n = 0;
        do {
            digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative) digits[sizeof digits - 1 - n++] = '-';
        Put(digits + sizeof digits - n, n);
    }
    int Finish() {
        m_out[m_length < m_room ? m_length : m_room] = '\0';
        return m_length;
    }

  private:
    char* m_out;
    int m_room;
    int m_length = 0;
};

void Signed(Sink& sink, int sizes, va_list& args) {
    long long v = sizes == 0   ? va_arg(args, int)
                  : sizes == 1 ? va_arg(args, long)
                               : va_arg(args, long long);
    unsigned long long magnitude =
        v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    sink.Digits(magnitude, v < 0);
}

void Unsigned(Sink& sink, int sizes, va_list& args) {
    unsigned long long v = sizes == 0   ? va_arg(args, unsigned)
                           : sizes == 1 ? va_arg(args, unsigned long)
                                        : va_arg(args, unsigned long long);
    sink.Digits(v, false);
}

/// Prints one conversion. \returns false for one that vsnprintf must print.
bool Convert(Sink& sink, char c, int sizes, va_list& args) {
    if (c == 'd' || c == 'i') {
        Signed(sink, sizes, args);
    } else if (c == 'u') {
        Unsigned(sink, sizes, args);
    } else if (sizes != 0) {
        return false; // %lc and %ls are wide characters
    } else if (c == 's') {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        sink.Put(text, static_cast<int>(std::strlen(text)));
    } else if (c == 'c') {
        char one = static_cast<char>(va_arg(args, int));
        sink.Put(&one, 1);
    } else if (c == '%') {
        sink.Put("%", 1);
    } else {
        return false;
    }
    return true;
}

} // namespace

bool QuickFormat(char* out, int size, const char* format, va_list args, int& length) {
    Sink sink(out, size);
    va_list list;
    va_copy(list, args);
    bool handled = true;
    for (const char* p = format; handled && *p != '\0';) {
        const char* percent = std::strchr(p, '%');
        int run = percent ? static_cast<int>(percent - p) : static_cast<int>(std::strlen(p));
        sink.Put(p, run);
        if (percent == nullptr) break;
        p = percent + 1;
        int sizes = 0;
        while (*p == 'l' && sizes < 2)
            ++p, ++sizes;
        handled = Convert(sink, *p++, sizes, list);
    }
    va_end(list);
    length = sink.Finish();
    return handled;
}

} // namespace nsvc::logline
