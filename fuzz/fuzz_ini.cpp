// Fuzz target for our initialisation-file reader and writer: any bytes as the file, any
// section, key and value. Nothing may crash or read out of bounds; a value written reads back
// as the reader gives it (trimmed, one pair of quotes dropped); every other key keeps its value.
// The file's text in the encoding its byte-order mark names comes back the same through UTF-8.
// All in memory: the profile service over real files is the settings tests' to check.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "formats/initext.h"

namespace {

namespace ini = nsvc::formats::ini;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\x1a';
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

/// A name as the reader compares it: trimmed, ASCII letters in one case.
std::string Normal(const std::string& name) {
    std::string text = Trimmed(name.c_str());
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

/// What the reader gives for a stored value.
std::string AsRead(const char* value) {
    std::string text(value);
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string Read(const std::string& content, const std::string& section, const std::string& key) {
    char out[512];
    int n = ini::ReadValue(content, section.c_str(), key.c_str(), "\x01none", out, sizeof out);
    if (n < 0 || n > static_cast<int>(sizeof out) - 1) std::abort();
    return std::string(out, static_cast<size_t>(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::string section = input.ConsumeRandomLengthString(24);
    std::string key = input.ConsumeRandomLengthString(24);
    std::string value = input.ConsumeRandomLengthString(64);
    std::string otherSection = input.ConsumeRandomLengthString(24);
    std::string otherKey = input.ConsumeRandomLengthString(24);
    int cut = input.ConsumeIntegralInRange<int>(0, 40);
    int removal = input.ConsumeIntegralInRange<int>(0, 7); // 1: the key, 2: the section
    std::string content = input.ConsumeRemainingBytesAsString();

    char small[41];
    int n = ini::ReadValue(content, section.c_str(), key.c_str(), value.c_str(), small, cut);
    if (n < 0 || (cut > 0 && n > cut - 1) || (cut == 0 && n != 0)) std::abort();

    std::string before = Read(content, otherSection, otherKey);
    std::string changed = content;
    if (ini::Update(changed, section.c_str(), key.c_str(), value.c_str())) {
        std::string cleanValue = value.c_str(); // what a C caller can pass
        if (Read(changed, section, key) != AsRead(cleanValue.c_str())) std::abort();
        // Another key keeps its value.
        bool sameKey = Normal(section) == Normal(otherSection) && Normal(key) == Normal(otherKey);
        if (!sameKey && Read(changed, otherSection, otherKey) != before) std::abort();
    }
    ini::Encoding encoding = ini::EncodingOf(content);
    std::string body = ini::BodyAsUtf8(content, encoding);
    if (ini::BodyAsUtf8(ini::WithEncoding(body, encoding), encoding) != body) std::abort();
    ini::WithEncoding(content, removal < 4 ? ini::Encoding::Utf16Le : ini::Encoding::Utf16Be);
    if (removal == 1 || removal == 2) {
        std::string removed = content;
        ini::Update(removed, section.c_str(), removal == 1 ? key.c_str() : nullptr, nullptr);
        Read(removed, section, key);
    }
    return 0;
}
