// Fuzz target: any bytes as a record, separator, field numbers and buffer size through the
// field functions; every answer must equal the independent oracle's, and nothing may read or
// write outside the record and the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/field_oracle.h"
#include <nativesvc/fields.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    char separator = static_cast<char>(data[0]);
    int from = static_cast<int8_t>(data[1]);
    int to = static_cast<int8_t>(data[2]);
    int outSize = 1 + data[3] % 64;
    std::string record(reinterpret_cast<const char*>(data + 4), size - 4);
    record = record.c_str(); // a record ends at its first zero byte
    std::vector<char> ours(static_cast<size_t>(outSize)), oracle(static_cast<size_t>(outSize));
    int a = GetField(record.c_str(), separator, from, to, ours.data(), outSize);
    int b = nsvc::test::OracleGetField(record.c_str(), separator, from, to, oracle.data(), outSize);
    if (a != b || std::strcmp(ours.data(), oracle.data()) != 0) std::abort();
    if (FieldCount(record.c_str(), separator) !=
        nsvc::test::OracleFieldCount(record.c_str(), separator))
        std::abort();
    CTxt text;
    std::vector<char> whole(10000);
    int c = nsvc::test::OracleGetField(record.c_str(), separator, from, to, whole.data(), 10000);
    if (GetFieldTxt(record.c_str(), separator, from, to, text) != c ||
        std::strcmp(text.Text(), whole.data()) != 0)
        std::abort();
    FindText(record.c_str(), "ab");
    CompareText(record.c_str(), "x", data[1] % 3);
    return 0;
}
