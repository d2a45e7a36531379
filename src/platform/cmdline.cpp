// Quoting and splitting of command lines by the C runtime's argument rules. OS-independent
// code only.
#include "platform/cmdline.h"

namespace nsvc::platform {

void AppendQuotedArgument(std::string& line, const char* argument) {
    line += '"';
    size_t backslashes = 0;
    for (const char* p = argument ? argument : ""; *p != '\0'; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: there they are doubled, and the
        // quote itself gets one more.
        size_t copies = *p == '"' ? backslashes * 2 + 1 : backslashes;
        line.append(copies, '\\');
        line += *p;
        backslashes = 0;
    }
    line.append(backslashes * 2, '\\'); // so that the closing quote stays a closing quote
    line += '"';
}

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The program word: quotes group and are dropped, nothing is escaped.
static const char* TakeProgram(const char* p, std::string& word) {
    bool quoted = false;
    for (; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            word += *p;
    }
    return p;
}

// One later word, with the backslash and quote rules.
static const char* TakeArgument(const char* p, std::string& word) {
    bool quoted = false;
    while (*p != '\0' && (quoted || !IsBlank(*p))) {
        size_t backslashes = 0;
        for (; *p == '\\'; ++p) ++backslashes;
        if (*p != '"') {
            word.append(backslashes, '\\');
            if (*p != '\0' && (quoted || !IsBlank(*p))) word += *p++;
            continue;
        }
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
            word += '"';
        } else if (quoted && p[1] == '"') {
            word += '"';
            ++p;
        } else {
            quoted = !quoted;
        }
        ++p;
    }
    return p;
}

std::vector<std::string> SplitCommandLine(const char* line) {
    std::vector<std::string> words;
    const char* p = line ? line : "";
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return words;
    words.emplace_back();
    p = TakeProgram(p, words.back());
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (*p == '\0') return words;
        words.emplace_back();
        p = TakeArgument(p, words.back());
    }
}

} // namespace nsvc::platform
