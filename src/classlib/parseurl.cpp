// AfxParseURL: splits an absolute URL into service type, server, object (path and query) and
// port, refusing text that is not a URL or that could not be sent as one.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <nativesvc/internet.h>
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace {

// Splits a URL in one pass of string views over the caller's text and writes the outputs only at
// the end. AfxParseURL checks the whole text and the scheme's characters, looks the scheme up for
// its service and default port, then cuts the rest into authority and path. SplitHostPort may
// replace that default port. On refusal serviceType is left as unknown, while server, object and
// port keep their old values.
struct Scheme {
    const char* name;
    DWORD service;
    WORD port;
};

constexpr Scheme kSchemes[] = {
    {"http", AFX_INET_SERVICE_HTTP, 80}, {"https", AFX_INET_SERVICE_HTTPS, 443},
    {"ftp", AFX_INET_SERVICE_FTP, 21},   {"gopher", AFX_INET_SERVICE_GOPHER, 70},
    {"file", AFX_INET_SERVICE_FILE, 0},
};

bool IsSchemeChar(char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Control characters and blanks would break the request line or a header: never sent.
bool HasUnsafeChar(std::string_view text) {
    // Read as unsigned, so bytes from 0x80 up don't turn negative and count as control characters.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F) return true;
    return false;
}

const Scheme* FindScheme(std::string_view name) {
    // The lengths must be equal first, so "http" can't match the "https" entry.
    for (const Scheme& s : kSchemes)
        if (name.size() == std::strlen(s.name) &&
            CompareText(std::string(name).c_str(), s.name, 1) == 0)
            return &s;
    return nullptr;
}

// "digits" only, 1 to 65535.
bool ParsePort(std::string_view text, WORD& port) {
    // At most five digits keeps value within 99999, so it can't overflow; "00080" gives 80, but
    // "000080" is refused.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = static_cast<WORD>(value);
    return true;
}

// host[:port], or [v6-address][:port]. \returns false for an empty host or a bad port.
bool SplitHostPort(std::string_view authority, std::string_view& host, WORD& port) {
    // User information is dropped before the colon search, so in "user:pw@host:81" the port is 81,
    // not "pw@host:81".
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    size_t colon = std::string_view::npos;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            colon = close + 1;
        }
    } else {
        colon = authority.find(':');
        host = authority.substr(0, colon);
    }
    if (host.empty()) return false;
    // Without a colon, port keeps the caller's default; "host:" fails because its port text is
    // empty.
    return colon == std::string_view::npos || ParsePort(authority.substr(colon + 1), port);
}

} // namespace

bool AfxParseURL(const char* url, DWORD& serviceType, CTxt& server, CTxt& object, WORD& port) {
    serviceType = AFX_INET_SERVICE_UNK;
    if (url == nullptr) return false;
    std::string_view text(url);
    size_t mark = text.find("://");
    if (mark == std::string_view::npos || mark == 0 || HasUnsafeChar(text)) return false;
    for (size_t i = 0; i < mark; ++i)
        if (!IsSchemeChar(text[i], i == 0)) return false;

    const Scheme* scheme = FindScheme(text.substr(0, mark));
    std::string_view rest = text.substr(mark + 3);
    rest = rest.substr(0, rest.find('#'));
    size_t pathStart = rest.find_first_of("/?");
    std::string_view host;
    // An unlisted scheme is still accepted, with unknown service and port 0 unless the URL names
    // one.
    WORD parsedPort = scheme != nullptr ? scheme->port : 0;
    if (!SplitHostPort(rest.substr(0, pathStart), host, parsedPort)) return false;

    std::string_view tail = pathStart == std::string_view::npos ? "" : rest.substr(pathStart);
    std::string path(tail.empty() || tail[0] == '?' ? "/" : "");
    path.append(tail);
    serviceType = scheme != nullptr ? scheme->service : AFX_INET_SERVICE_UNK;
    server.Assign(host.data(), static_cast<int>(host.size()));
    object.Assign(path.c_str());
    port = parsedPort;
    return true;
}
