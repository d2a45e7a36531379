// The text rules of initialisation files on content held in memory: lines are classified as
// section headers, key lines, comments and blanks, and a change touches only the lines it must.
// Portable code only: no operating-system calls.
#include "formats/initext.h"

#include <cstring>
#include <vector>

namespace nsvc::formats::ini {
namespace {

enum class LineKind { Blank, Comment, Section, Key };

/// One line of the content: [begin, end) without its line end, next = start of the next line.
struct Line {
    size_t begin = 0, end = 0, next = 0;
    LineKind kind = LineKind::Blank;
    size_t nameBegin = 0, nameEnd = 0;   // section or key name, trimmed
    size_t valueBegin = 0, valueEnd = 0; // key value, trimmed (valid when hasValue)
    bool hasValue = false;               // the key line has an '='
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\x1a';
}

void Trim(std::string_view text, size_t& begin, size_t& end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
}

std::string_view Trimmed(std::string_view text) {
    size_t begin = 0, end = text.size();
    Trim(text, begin, end);
    return text.substr(begin, end - begin);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

void Classify(std::string_view text, Line& line) {
    size_t begin = line.begin, end = line.end;
    Trim(text, begin, end);
    if (begin == end) return;
    if (text[begin] == ';') {
        line.kind = LineKind::Comment;
        return;
    }
    size_t close = text.substr(0, end).rfind(']');
    if (text[begin] == '[' && close != std::string_view::npos && close > begin) {
        line.kind = LineKind::Section;
        line.nameBegin = begin + 1;
        line.nameEnd = close;
        Trim(text, line.nameBegin, line.nameEnd);
        return;
    }
    line.kind = LineKind::Key;
    size_t equals = text.substr(0, end).find('=', begin);
    line.hasValue = equals != std::string_view::npos;
    line.nameBegin = begin;
    line.nameEnd = line.hasValue ? equals : end;
    Trim(text, line.nameBegin, line.nameEnd);
    if (!line.hasValue) return;
    line.valueBegin = equals + 1;
    line.valueEnd = end;
    Trim(text, line.valueBegin, line.valueEnd);
    if (line.valueBegin == line.valueEnd) line.valueBegin = line.valueEnd = equals + 1;
}

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        size_t stop = text.find_first_of("\r\n", pos);
        line.end = stop == std::string_view::npos ? text.size() : stop;
        line.next = line.end;
        if (line.next < text.size() && text[line.next] == '\r') ++line.next;
        if (line.next < text.size() && text[line.next] == '\n') ++line.next;
        Classify(text, line);
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

std::string_view NameOf(std::string_view text, const Line& line) {
    return text.substr(line.nameBegin, line.nameEnd - line.nameBegin);
}

/// The lines of the first section named \p section: header index and one past its last line.
/// Lines before the first header form the section without a name. false when there is none.
bool FindSection(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 size_t& header, size_t& stop) {
    size_t start = 0;
    bool found = section.empty();
    header = lines.size();
    for (size_t i = 0; i < lines.size() && !found; ++i) {
        if (lines[i].kind == LineKind::Section && SameName(NameOf(text, lines[i]), section)) {
            header = i;
            start = i + 1;
            found = true;
        }
    }
    if (!found) return false;
    stop = start;
    while (stop < lines.size() && lines[stop].kind != LineKind::Section) ++stop;
    return true;
}

/// Index of the first key line named \p key in [from, to), or \p to.
size_t FindKey(std::string_view text, const std::vector<Line>& lines, size_t from, size_t to,
               std::string_view key) {
    for (size_t i = from; i < to; ++i)
        if (lines[i].kind == LineKind::Key && SameName(NameOf(text, lines[i]), key)) return i;
    return to;
}

std::string LineEndOf(std::string_view text) {
    size_t lf = text.find('\n');
    if (lf == std::string_view::npos || (lf > 0 && text[lf - 1] == '\r')) return "\r\n";
    return "\n";
}

bool HasLineBreak(const char* text) {
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

bool NamesStorable(const char* section, const char* key, const char* value) {
    if (section == nullptr || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    std::string_view s = Trimmed(section);
    if (s.empty() || s.find(']') != std::string_view::npos) return false;
    if (key == nullptr) return true;
    std::string_view k = Trimmed(key);
    return !k.empty() && k.find('=') == std::string_view::npos && k[0] != '[' && k[0] != ';';
}

/// Makes sure the content ends with a line end before something is added after \p at.
size_t EnsureLineEnd(std::string& content, size_t at, const std::string& eol) {
    if (at > 0 && content[at - 1] != '\n' && content[at - 1] != '\r') {
        content.insert(at, eol);
        at += eol.size();
    }
    return at;
}

void AppendSection(std::string& content, std::string_view section, std::string_view key,
                   const char* value, const std::string& eol) {
    size_t at = EnsureLineEnd(content, content.size(), eol);
    // A blank line sets the new section apart from the one before it.
    size_t pair = 2 * eol.size();
    bool apart = at == 0 || (at >= pair && content.compare(at - pair, pair, eol + eol) == 0);
    std::string added = apart ? "" : eol;
    added.append("[").append(section).append("]").append(eol);
    added.append(key).append("=").append(value).append(eol);
    content += added;
}

void SetKey(std::string& content, const std::vector<Line>& lines, size_t header, size_t stop,
            std::string_view key, const char* value, const std::string& eol) {
    size_t found = FindKey(content, lines, header == lines.size() ? 0 : header + 1, stop, key);
    if (found < stop) {
        // The whole line is rewritten as "name=value", so no blank of the old line survives
        // (a value stored with a trailing blank on every call stays one blank long); a value
        // equal to the stored one leaves the line as it is.
        const Line& line = lines[found];
        std::string_view name = NameOf(content, line);
        std::string_view stored(content.data() + line.valueBegin, line.valueEnd - line.valueBegin);
        if (line.hasValue && stored == value) return;
        content.replace(line.begin, line.end - line.begin,
                        std::string(name).append("=").append(value));
        return;
    }
    // After the section's last key, so that blank lines and comments before the next section
    // stay with it; right after the header when the section has no key yet.
    size_t after = header == lines.size() ? 0 : lines[header].next;
    for (size_t i = header == lines.size() ? 0 : header + 1; i < stop; ++i)
        if (lines[i].kind == LineKind::Key) after = lines[i].next;
    after = EnsureLineEnd(content, after, eol);
    content.insert(after, std::string(key).append("=").append(value).append(eol));
}

} // namespace

bool Lookup(std::string_view content, std::string_view section, std::string_view key,
            std::string& value) {
    section = Trimmed(section);
    key = Trimmed(key);
    if (key.empty()) return false;
    std::vector<Line> lines = SplitLines(content);
    size_t header = 0, stop = 0;
    if (!FindSection(content, lines, section, header, stop)) return false;
    size_t found = FindKey(content, lines, header == lines.size() ? 0 : header + 1, stop, key);
    if (found == stop || !lines[found].hasValue) return false;
    value.assign(
        content.substr(lines[found].valueBegin, lines[found].valueEnd - lines[found].valueBegin));
    return true;
}

int ReadValue(std::string_view content, const char* section, const char* key,
              const char* defaultText, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    std::string value;
    if (section != nullptr && key != nullptr && Lookup(content, section, key, value)) {
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
    } else {
        value = defaultText ? defaultText : "";
        while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    size_t n = value.size() < static_cast<size_t>(size - 1) ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

bool Update(std::string& content, const char* section, const char* key, const char* value) {
    if (!NamesStorable(section, key, value)) return false;
    std::string_view s = Trimmed(section);
    std::string eol = LineEndOf(content);
    std::vector<Line> lines = SplitLines(content);
    size_t header = 0, stop = 0;
    bool found = FindSection(content, lines, s, header, stop);
    if (key == nullptr) {
        if (found && header < lines.size()) {
            size_t end = stop < lines.size() ? lines[stop].begin : content.size();
            content.erase(lines[header].begin, end - lines[header].begin);
        }
        return true;
    }
    std::string_view k = Trimmed(key);
    if (value == nullptr) {
        if (!found) return true;
        size_t at = FindKey(content, lines, header == lines.size() ? 0 : header + 1, stop, k);
        if (at < stop) content.erase(lines[at].begin, lines[at].next - lines[at].begin);
        return true;
    }
    while (IsBlank(*value)) // the service stores a value without its leading blanks
        ++value;
    if (!found)
        AppendSection(content, s, k, value, eol);
    else
        SetKey(content, lines, header, stop, k, value, eol);
    return true;
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// The next character of UTF-8 \p text at \p at (moved past it); U+FFFD for a byte that does
/// not start a whole character.
unsigned NextUtf8(std::string_view text, size_t& at) {
    unsigned char lead = static_cast<unsigned char>(text[at++]);
    int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    if (lead < 0x80) return lead;
    if (more == 0 || at + more > text.size()) return 0xFFFD;
    unsigned code = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        code = code << 6 | (next & 0x3F);
    }
    at += more;
    return code;
}

void AppendUtf16(std::string& out, unsigned unit, bool bigEndian) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

} // namespace

Encoding EncodingOf(std::string_view content) {
    if (content.substr(0, kUtf8Mark.size()) == kUtf8Mark) return Encoding::Utf8;
    if (content.substr(0, kUtf16LeMark.size()) == kUtf16LeMark) return Encoding::Utf16Le;
    if (content.substr(0, kUtf16BeMark.size()) == kUtf16BeMark) return Encoding::Utf16Be;
    return Encoding::Bytes;
}

std::string BodyAsUtf8(std::string_view content, Encoding encoding) {
    if (encoding == Encoding::Bytes) return std::string(content);
    if (encoding == Encoding::Utf8) return std::string(content.substr(kUtf8Mark.size()));
    bool big = encoding == Encoding::Utf16Be;
    auto unitAt = [&](size_t i) {
        unsigned a = static_cast<unsigned char>(content[i]),
                 b = static_cast<unsigned char>(content[i + 1]);
        return big ? a << 8 | b : b << 8 | a;
    };
    std::string out;
    size_t i = 2;
    for (; i + 1 < content.size(); i += 2) {
        unsigned unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < content.size()) {
            unsigned next = unitAt(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    if (i < content.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

std::string WithEncoding(std::string_view body, Encoding encoding) {
    if (encoding == Encoding::Bytes) return std::string(body);
    if (encoding == Encoding::Utf8) return std::string(kUtf8Mark).append(body);
    bool big = encoding == Encoding::Utf16Be;
    std::string out(big ? kUtf16BeMark : kUtf16LeMark);
    for (size_t at = 0; at < body.size();) {
        unsigned code = NextUtf8(body, at);
        if (code >= 0x10000) {
            AppendUtf16(out, 0xD800 + ((code - 0x10000) >> 10), big);
            AppendUtf16(out, 0xDC00 + ((code - 0x10000) & 0x3FF), big);
        } else {
            AppendUtf16(out, code, big);
        }
    }
    return out;
}

} // namespace nsvc::formats::ini
