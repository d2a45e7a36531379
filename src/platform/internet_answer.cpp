// An answer's header block judged apart from any transfer (see internet_answer.h).
#include "platform/internet_answer.h"

#include <nativesvc/inetdefs.h>

namespace nsvc::platform {
namespace {

constexpr DWORD kInvalid = nsvc::inet::kErrorInvalidServerResponse;
// WinINet (Wine's) keeps at most this many characters of a header line and drops the rest
// without a word.
constexpr size_t kLongestWinInetLine = 4095;

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// "HTTP/x.y NNN ...": the three digits after the first blank, or 0.
DWORD StatusOf(std::string_view line) {
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
    DWORD status = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + static_cast<DWORD>(line[i] - '0');
    }
    return status;
}

// The value of a header line "Name: value", or false when the line is not of that name.
bool HeaderValue(std::string_view line, std::string_view name, std::string_view& value) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || !SameLetters(line.substr(0, colon), name)) return false;
    value = TrimBlanks(line.substr(colon + 1));
    return true;
}

} // namespace

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

DWORD TakeHeaderLine(AnswerHead& head, std::string_view line, uint64_t maxBytes) {
    std::string_view text = WithoutLineEnd(line);
    if (text.substr(0, 5) == "HTTP/") {
        head.raw.clear();
        head.complete = false;
        head.status = StatusOf(text);
    } else if (head.complete) {
        return 0; // a trailer after a chunked body: nothing of the answer's block
    }
    // Counted before it is kept: the block never holds more than the bound.
    if (head.raw.size() + text.size() + 2 > maxBytes) return kInvalid;
    head.raw.append(text).append("\r\n");
    if (text.empty()) head.complete = true;
    return 0;
}

int64_t AnnouncedBodyLength(std::string_view raw) {
    std::string_view lengthText;
    bool found = false;
    while (!raw.empty()) {
        size_t end = raw.find('\n');
        std::string_view line = WithoutLineEnd(raw.substr(0, end));
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        std::string_view value;
        if (HeaderValue(line, "Transfer-Encoding", value) && SameLetters(value, "chunked"))
            return -1; // the chunks tell the length; any Content-Length is to be ignored
        if (!found && HeaderValue(line, "Content-Length", value)) {
            lengthText = value;
            found = true;
        }
    }
    if (!found || lengthText.empty()) return -1;
    int64_t length = 0;
    for (char c : lengthText) {
        if (c < '0' || c > '9') return -1;
        int digit = c - '0';
        if (length > (INT64_MAX - digit) / 10) return INT64_MAX;
        length = length * 10 + digit;
    }
    return length;
}

DWORD CheckAnswerBlock(std::string_view block, uint64_t maxBytes) {
    if (block.size() > maxBytes) return kInvalid;
    // A line as long as the longest WinINet keeps may have been cut: its rest is unknown.
    for (size_t at = 0; at < block.size();) {
        size_t end = block.find("\r\n", at);
        if (end == std::string_view::npos) end = block.size();
        if (end - at >= kLongestWinInetLine) return kInvalid;
        at = end + 2;
    }
    size_t lineEnd = block.find("\r\n");
    bool headerLine = lineEnd != std::string_view::npos && block.size() > lineEnd + 2 &&
                      block.substr(lineEnd + 2, 2) != "\r\n";
    if (block.substr(0, 7) != "HTTP/1." || !headerLine) return kInvalid;
    return 0;
}

} // namespace nsvc::platform
