// Fuzz target for the POSIX registry's file form: any bytes as the file. Nothing may crash or
// read out of bounds, and the form round-trips: what was read, written and read again is the
// same hive, and writing that gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/regfile.h"

namespace {

namespace regfile = nsvc::formats::regfile;

bool SameValue(const regfile::Value& a, const regfile::Value& b) {
    return a.name == b.name && a.type == b.type && a.data == b.data;
}

bool SameKey(const regfile::Key& a, const regfile::Key& b) {
    if (a.path != b.path || a.values.size() != b.values.size()) return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (!SameValue(a.values[i], b.values[i])) return false;
    return true;
}

bool SameHive(const regfile::Hive& a, const regfile::Hive& b) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(), other = b.begin(); it != a.end(); ++it, ++other)
        if (it->first != other->first || !SameKey(it->second, other->second)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    regfile::Hive first, second;
    regfile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), first);
    std::string text = regfile::Write(first);
    regfile::Parse(text, second);
    if (!SameHive(first, second) || regfile::Write(second) != text) std::abort();
    return 0;
}
