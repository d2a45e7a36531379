// The text form of the POSIX registry's file: one "[path]" header per key, then one line per
// value, names and texts quoted with C-style escapes and other data as hexadecimal bytes.
// Portable code only: no operating-system calls.
#include "formats/regfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nsvc::formats::regfile {
namespace {

// Takes both letter cases, so a file edited by hand with upper-case digits still reads, although
// AppendHexByte writes lower case. The -1 for other characters is what lets callers tell a bad
// digit from 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendHexByte(std::string& out, unsigned char byte) {
    static const char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

/// Reads two hexadecimal digits at \p at. \returns the byte, or -1.
int HexByteAt(std::string_view text, size_t at) {
    // Both digits must lie inside the text, so an escape cut off at the end counts as malformed
    // instead of being read past the end.
    if (at + 1 >= text.size()) return -1;
    int high = HexDigit(text[at]), low = HexDigit(text[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

/// A key path for a header line: control bytes, '%' and line breaks become %HH.
std::string EscapePath(std::string_view path) {
    std::string out;
    for (char c : path) {
        unsigned char byte = static_cast<unsigned char>(c);
        // '%' itself has to be escaped for UnescapePath to restore the path: "50%41" is written as
        // "50%2541", while left alone it would come back as "50A". The test uses the unsigned byte
        // because a signed char of 0x80 or more would count as below 0x20.
        if (byte < 0x20 || byte == 0x7f || c == '%') {
            out.push_back('%');
            AppendHexByte(out, byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string UnescapePath(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hexadecimal digits after it stands for itself, so no path text makes
        // the header unreadable.
        int byte = text[i] == '%' ? HexByteAt(text, i + 1) : -1;
        if (byte < 0) {
            out.push_back(text[i]);
        } else {
            out.push_back(static_cast<char>(byte));
            i += 2;
        }
    }
    return out;
}

/// \p text between double quotes, with \\, \", \n, \r, \t and \xHH for other control bytes.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Line breaks must not reach the file raw: Parse cuts the content at '\n' before it looks
        // at quotes, so a raw one would split the value in two.
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\x";
                    AppendHexByte(out, byte);
                } else {
                    out.push_back(c);
                }
        }
    }
    return out + "\"";
}

/// Reads a quoted text at \p at (which holds the opening quote). \returns false when it is not
/// closed; otherwise \p at is moved past the closing quote.
bool Unquote(std::string_view line, size_t& at, std::string& out) {
    // The output is cleared and filled even when the closing quote turns out to be missing, so it
    // is meaningful only after true.
    out.clear();
    for (size_t i = at + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            at = i + 1;
            return true;
        }
        if (c != '\\' || i + 1 >= line.size()) {
            out.push_back(c);
            continue;
        }
        char e = line[++i];
        // "\x41" gives "A". When two digits do not follow, the 'x' is handled below like an
        // unknown escape and stands for itself, as do the backslash and the quote.
        int byte = e == 'x' ? HexByteAt(line, i + 1) : -1;
        if (byte >= 0) {
            out.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            out.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
        }
    }
    return false;
}

/// A text value is written as text when it is one zero-terminated text without other zeros.
bool IsPlainText(const Value& value) {
    const std::string& d = value.data;
    // The first zero must also be the last byte. Data holding "a", zero, "b", zero, or no bytes at
    // all, therefore goes out as hexadecimal, which keeps it exact.
    return value.type == REG_SZ && !d.empty() && d.back() == '\0' && d.find('\0') == d.size() - 1;
}

std::string DataText(const Value& value) {
    if (IsPlainText(value))
        return "sz:" + Quote(std::string_view(value.data).substr(0, value.data.size() - 1));
    // A REG_DWORD of another length takes the hexadecimal form below, since the dword form can
    // only stand for four bytes.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(value.data.data());
        char word[16];
        // The data is little-endian and the text puts the highest byte first: bytes 2a 01 00 00
        // become "dword:0000012a". ParseDword reverses this.
        std::snprintf(word, sizeof word, "dword:%02x%02x%02x%02x", b[3], b[2], b[1], b[0]);
        return word;
    }
    // Empty data leaves nothing after the colon, which ParseHex reads back as empty data.
    std::string out = "hex(" + std::to_string(value.type) + "):";
    for (size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0) out.push_back(',');
        AppendHexByte(out, static_cast<unsigned char>(value.data[i]));
    }
    return out;
}

bool ParseDword(std::string_view text, std::string& data) {
    if (text.size() != 8) return false;
    unsigned long word = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0) return false;
        word = word * 16 + static_cast<unsigned long>(digit);
    }
    data.clear();
    // Shifting takes the bytes out lowest first whatever the byte order of the machine, matching
    // the order DataText expects.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((word >> (8 * i)) & 0xff));
    return true;
}

bool ParseHex(std::string_view text, std::string& data) {
    data.clear();
    for (size_t i = 0; i < text.size(); i += 3) {
        int byte = HexByteAt(text, i);
        // Each step covers two digits and a comma; the comma is checked only if there is a
        // character in its place, so the last byte needs none.
        if (byte < 0 || (i + 2 < text.size() && text[i + 2] != ',')) return false;
        data.push_back(static_cast<char>(byte));
    }
    return true;
}

/// Reads the part after '=' into the value's type and data. \returns false when malformed.
bool ParseData(std::string_view text, Value& value) {
    if (text.substr(0, 3) == "sz:") {
        size_t at = 3;
        if (at >= text.size() || text[at] != '"' || !Unquote(text, at, value.data)) return false;
        value.type = REG_SZ;
        // Puts back the terminating zero that DataText left out of the quoted text.
        value.data.push_back('\0');
        // Anything after the closing quote makes the line malformed.
        return at == text.size();
    }
    if (text.substr(0, 6) == "dword:") {
        value.type = REG_DWORD;
        return ParseDword(text.substr(6), value.data);
    }
    if (text.substr(0, 4) != "hex(") return false;
    size_t close = text.find("):");
    if (close == std::string_view::npos) return false;
    char* end = nullptr;
    std::string number(text.substr(4, close - 4));
    unsigned long type = std::strtoul(number.c_str(), &end, 10);
    // The whole text between the parentheses must be a decimal number, so "hex(1x):" is refused.
    if (number.empty() || *end != '\0') return false;
    value.type = static_cast<DWORD>(type);
    return ParseHex(text.substr(close + 2), value.data);
}

bool ParseValueLine(std::string_view line, Value& value) {
    size_t at = 0;
    // Needs a line that is not empty, which Parse ensures. A bare @ is the value without a name; a
    // value really named "@" is written in quotes, so the two stay apart.
    if (line[0] == '@') {
        value.name.clear();
        at = 1;
    } else if (line[0] != '"' || !Unquote(line, at, value.name)) {
        return false;
    }
    if (at >= line.size() || line[at] != '=') return false;
    return ParseData(line.substr(at + 1), value);
}

} // namespace

// Changes ASCII letters only and keeps the length. The hive is indexed by paths folded this way,
// so lookups must fold the same way.
std::string Fold(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

const Value* FindValue(const Key& key, std::string_view name) {
    std::string folded = Fold(name);
    for (const Value& value : key.values)
        if (value.name.size() == name.size() && Fold(value.name) == folded) return &value;
    return nullptr;
}

Value* FindValue(Key& key, std::string_view name) {
    return const_cast<Value*>(FindValue(static_cast<const Key&>(key), name));
}

void PutValue(Key& key, Value value) {
    if (Value* existing = FindValue(key, value.name)) {
        existing->type = value.type; // the name keeps the case it was first written with
        existing->data = std::move(value.data);
        return;
    }
    key.values.push_back(std::move(value));
}

// Expects a path already folded. The hive is ordered, so the first entry not below the prefix is a
// subkey if there is one. The added backslash keeps "A\BC" from counting as a subkey of "A\B".
bool HasSubKeys(const Hive& hive, const std::string& folded) {
    std::string prefix = folded + "\\";
    auto it = hive.lower_bound(prefix);
    return it != hive.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void Parse(std::string_view content, Hive& hive) {
    hive.clear();
    Key* current = nullptr;
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        // The last ']' closes the header because EscapePath leaves brackets alone: "[a]b]" names
        // the path "a]b".
        size_t close = line.rfind(']');
        if (line[0] == '[' && close != std::string_view::npos && close > 1) {
            std::string path = UnescapePath(line.substr(1, close - 1));
            // A header that repeats a path, in whatever letter case, continues the same key; the
            // spelling met first is kept.
            current = &hive[Fold(path)];
            if (current->path.empty()) current->path = path;
            continue;
        }
        Value value;
        // Values before the first header and malformed lines are skipped without ending the read.
        // For a name that occurs twice in a key, the later data wins.
        if (current != nullptr && ParseValueLine(line, value)) PutValue(*current, std::move(value));
    }
}

std::string Write(const Hive& hive) {
    std::string out = "; nativesvc registry: one [key] per key, one line per value\n";
    for (const auto& [folded, key] : hive) {
        // The header carries the path as first spelled, not the folded index. A key without values
        // still gets its header, so it exists again after Parse.
        out += "\n[" + EscapePath(key.path) + "]\n";
        for (const Value& value : key.values)
            out += (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" +
                   DataText(value) + "\n";
    }
    return out;
}

} // namespace nsvc::formats::regfile
