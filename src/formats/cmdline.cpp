// Quoting and splitting of command lines by the C runtime's argument rules. OS-independent
// code only.
#include "formats/cmdline.h"

namespace nsvc::formats {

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

// The program word: quotes group and are dropped, nothing is escaped. \p quoted tells
// whether the word ended inside quotes.
static const char* TakeProgram(const char* p, std::string& word, bool& quoted) {
    quoted = false;
    for (; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            word += *p;
    }
    return p;
}

// One later word, with the backslash and quote rules.
static const char* TakeArgument(const char* p, std::string& word, bool& quoted) {
    quoted = false;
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

// The words of \p line; \p open tells whether the line ends inside quotes.
static std::vector<std::string> Split(const char* line, bool& open) {
    std::vector<std::string> words;
    const char* p = line ? line : "";
    open = false;
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return words;
    words.emplace_back();
    p = TakeProgram(p, words.back(), open);
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (*p == '\0') return words;
        words.emplace_back();
        p = TakeArgument(p, words.back(), open);
    }
}

std::vector<std::string> SplitCommandLine(const char* line) {
    bool open = false;
    return Split(line, open);
}

// Closes the quotes that \p line leaves open, so that what follows starts a word of its own.
// After a later word the backslashes before the closing quote are doubled, so that they stay
// what they were.
static void CloseQuotes(std::string& line, size_t words) {
    if (words > 1) {
        size_t backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\')
            ++backslashes;
        line.append(backslashes, '\\');
    }
    line += '"';
}

CommandWithArgument AddArgument(const char* command, const char* argument) {
    CommandWithArgument out;
    const char* text = argument ? argument : "";
    bool open = false;
    out.words = Split(command, open);
    out.line = command ? command : "";
    if (open) CloseQuotes(out.line, out.words.size());
    out.line += ' ';
    if (out.words.empty()) {
        // The argument is the program: its word has no escapes, only the quotes.
        out.line += '"';
        out.line += text;
        out.line += '"';
    } else {
        AppendQuotedArgument(out.line, text);
    }
    out.words.emplace_back(text);
    return out;
}

bool InterpreterTakesLiterally(const char* path) {
    int percents = 0;
    for (const char* p = path ? path : ""; *p != '\0'; ++p) {
        if (*p == '"' || static_cast<unsigned char>(*p) < 0x20) return false;
        if (*p == '%') ++percents;
    }
    return percents < 2;
}

std::string InterpreterOpenLine(const char* path) {
    std::string line = "cmd /C \"\"";
    line += path ? path : "";
    line += "\"\"";
    return line;
}

} // namespace nsvc::formats
