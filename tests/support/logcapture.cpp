// LogCapture: "*CLOSE" and "*OPENLOG" to a file of the test's own, and a reader of its lines.
#include "support/logcapture.h"

#include <cctype>
#include <vector>

#include <nativesvc/log.h>
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

constexpr size_t kTagWidth = 16;

int Command(const char* command, const std::string& text, int level) {
    // The command text goes to LogWrite as a writable, zero-terminated copy that lives through the
    // call.
    std::vector<char> writable(text.begin(), text.end());
    writable.push_back('\0');
    return LogWrite(command, writable.data(), level);
}

// "hh:mm:ss.mmmL|": the time column with its level mark.
bool StartsWithTimeColumn(const std::string& s) {
    // The size test comes first so that index 13 exists; in "12:34:56.789E|" the level mark at
    // index 12 may be any character.
    if (s.size() < 14 || s[13] != '|' || s[2] != ':' || s[5] != ':' || s[8] != '.') return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10, 11})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

LogCapture::LogCapture(const std::string& path) : m_path(path) {
    Command("*CLOSE", "", 0);
    m_ok = Command("*OPENLOG", path, 1) == 1;
}

LogCapture::~LogCapture() {
    Command("*CLOSE", "", 0);
}

std::vector<std::string> LogCapture::Take(const std::string& tag) {
    std::string content = ReadFileBytes(m_path);
    std::vector<std::string> messages;
    size_t start = m_consumed;
    // A last line still without its CR LF is left alone; start stays at its beginning, so a later
    // call reads it whole.
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = content.substr(start, end - start);
        if (line.size() <= kTagWidth || line[kTagWidth] != '|') continue;
        // The tag is compared without its padding, so one longer than 16 characters or ending in a
        // blank never matches.
        if (TrimRight(line.substr(0, kTagWidth)) != tag) continue;
        std::string rest = line.substr(kTagWidth + 1);
        messages.push_back(StartsWithTimeColumn(rest) ? rest.substr(14) : rest);
    }
    // Lines of other tags are passed over for good too: after Take("A"), Take("B") finds only what
    // was completed since.
    m_consumed = start;
    return messages;
}

} // namespace nsvc::test
