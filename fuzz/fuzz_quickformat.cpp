// Fuzz target: LOGTRACE's quick formatter against vsnprintf. The input is a format, a buffer
// size and the arguments' bytes; the target reads the format the way the formatter says it
// decides (only %s, %c, %% and %d, %i, %u with no size, l or ll; anything else is not claimed),
// passes each conversion an argument of its own type, and then the formatter must claim exactly
// those formats and print exactly vsnprintf's bytes and length into a buffer of exactly the size.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log/quickformat.h"

extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

namespace {

constexpr int kMaxConversions = 4;

enum class Kind { Int, Long, LongLong, Unsigned, UnsignedLong, UnsignedLongLong, Text, Char };

/// What the format asks for: the kinds of its arguments, and whether every conversion is one
/// the quick formatter takes.
struct Plan {
    Kind kinds[kMaxConversions];
    int count = 0;
    bool claimed = true;
    bool tooMany = false; // more arguments than the target passes: not tried
};

Plan Read(const std::string& format) {
    Plan plan;
    for (size_t i = 0; i < format.size() && plan.claimed; ++i) {
        if (format[i] != '%') continue;
        int sizes = 0;
        while (i + 1 < format.size() && format[i + 1] == 'l' && sizes < 2) ++i, ++sizes;
        char c = i + 1 < format.size() ? format[++i] : '\0';
        Kind kind;
        if (c == 'd' || c == 'i')
            kind = sizes == 0 ? Kind::Int : sizes == 1 ? Kind::Long : Kind::LongLong;
        else if (c == 'u')
            kind = sizes == 0   ? Kind::Unsigned
                   : sizes == 1 ? Kind::UnsignedLong
                                : Kind::UnsignedLongLong;
        else if (c == 's' && sizes == 0)
            kind = Kind::Text;
        else if (c == 'c' && sizes == 0)
            kind = Kind::Char;
        else if (c == '%' && sizes == 0)
            continue;
        else {
            plan.claimed = false;
            break;
        }
        if (plan.count == kMaxConversions) {
            plan.tooMany = true;
            break;
        }
        plan.kinds[plan.count++] = kind;
    }
    return plan;
}

/// Formats both ways and compares. Called with exactly the arguments the plan names.
void Compare(const char* format, int size, int claimed, ...) {
    va_list args;
    va_start(args, claimed);
    std::vector<char> quick(static_cast<size_t>(size)), reference(static_cast<size_t>(size));
    int length = -1;
    bool handled = nsvc::logline::QuickFormat(quick.data(), size, format, args, length);
    if (handled != (claimed != 0)) std::abort();
    if (handled) {
        va_list again;
        va_copy(again, args);
        int expected = std::vsnprintf(reference.data(), static_cast<size_t>(size), format, again);
        va_end(again);
        if (length != expected) std::abort();
        size_t written = static_cast<size_t>(expected < size - 1 ? expected : size - 1) + 1;
        if (std::memcmp(quick.data(), reference.data(), written) != 0) std::abort();
    }
    va_end(args);
}

/// Reads the arguments' values from the input bytes.
class Values {
  public:
    Values(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint64_t Next() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | (m_at < m_size ? m_data[m_at++] : 0);
        return v;
    }
    const char* Text(std::string& holder) {
        uint64_t v = Next();
        if (v % 16 == 0) return nullptr; // printed "(null)" by both
        holder.assign(static_cast<size_t>(v >> 8 & 31), static_cast<char>('a' + v % 26));
        if (v >> 16 & 1) holder += "\x80%\x01";
        return holder.c_str();
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Builds the argument list one conversion at a time, each of the type its conversion reads.
template <int Depth, class... Args>
void Build(const Plan& plan, const char* format, int size, Values& values, std::string* texts,
           Args... args) {
    if constexpr (Depth == kMaxConversions) {
        Compare(format, size, plan.claimed ? 1 : 0, args...);
    } else {
        if (Depth == plan.count) {
            Compare(format, size, plan.claimed ? 1 : 0, args...);
            return;
        }
        uint64_t v = values.Next();
        auto next = [&](auto arg) {
            Build<Depth + 1>(plan, format, size, values, texts, args..., arg);
        };
        switch (plan.kinds[Depth]) {
            case Kind::Int:
                return next(static_cast<int>(v));
            case Kind::Long:
                return next(static_cast<long>(v));
            case Kind::LongLong:
                return next(static_cast<long long>(v));
            case Kind::Unsigned:
                return next(static_cast<unsigned>(v));
            case Kind::UnsignedLong:
                return next(static_cast<unsigned long>(v));
            case Kind::UnsignedLongLong:
                return next(static_cast<unsigned long long>(v));
            case Kind::Char:
                return next(static_cast<int>(static_cast<signed char>(v)));
            case Kind::Text:
                return next(values.Text(texts[Depth]));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // size byte, format length byte, format, then argument bytes
    if (size < 2) return 0;
    int bufferSize = 1 + data[0] % 96;
    size_t formatLength = data[1] % 64;
    data += 2;
    size -= 2;
    if (formatLength > size) formatLength = size;
    std::string format(reinterpret_cast<const char*>(data), formatLength);
    format = format.c_str(); // a format ends at its first zero byte
    Plan plan = Read(format);
    if (plan.tooMany) return 0;
    // A format that is not claimed must be refused; the formatter may take the arguments of the
    // conversions before the one it refuses, and the plan passes exactly those.
    Values values(data + formatLength, size - formatLength);
    std::string texts[kMaxConversions];
    Build<0>(plan, format.c_str(), bufferSize, values, texts);
    return 0;
}
