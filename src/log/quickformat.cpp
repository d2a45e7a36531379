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
        // The pieces of a log message are mostly a few bytes long: a call to memcpy costs more
        // than copying them here, in two overlapping moves of fixed size.
        char* to = m_out + (take > 0 ? m_length : 0);
        if (take > 16) {
            std::memcpy(to, text, static_cast<size_t>(take));
        } else if (take >= 8) {
            std::memcpy(to, text, 8);
            std::memcpy(to + take - 8, text + take - 8, 8);
        } else if (take >= 4) {
            std::memcpy(to, text, 4);
            std::memcpy(to + take - 4, text + take - 4, 4);
        } else if (take > 0) {
            to[0] = text[0];
            to[take / 2] = text[take / 2];
            to[take - 1] = text[take - 1];
        }
        m_length += n;
    }
    void Digits(unsigned long long v, bool negative) {
        // Two digits per division: half the divisions of one digit at a time.
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324"
            "25262728293031323334353637383940414243444546474849"
            "50515253545556575859606162636465666768697071727374"
            "75767778798081828384858687888990919293949596979899";
        char digits[24];
        char* end = digits + sizeof digits;
        char* p = end;
        while (v >= 100) {
            unsigned pair = static_cast<unsigned>(v % 100) * 2;
            v /= 100;
            *--p = kPairs[pair + 1];
            *--p = kPairs[pair];
        }
        if (v >= 10) {
            unsigned pair = static_cast<unsigned>(v) * 2;
            *--p = kPairs[pair + 1];
            *--p = kPairs[pair];
        } else {
            *--p = static_cast<char>('0' + v);
        }
        if (negative) *--p = '-';
        Put(p, static_cast<int>(end - p));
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
    } else if (sizes != 0) { // NOLINT(bugprone-branch-clone): a reason of its own, below
        return false;        // %lc and %ls are wide characters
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
        while (*p == 'l' && sizes < 2) ++p, ++sizes;
        handled = Convert(sink, *p++, sizes, list);
    }
    va_end(list);
    length = sink.Finish();
    return handled;
}

} // namespace nsvc::logline
