// Command lines written by the C runtime's argument rules: quoting one argument so that the
// started program reads it back unchanged, and splitting a command line into its arguments.
// OS-independent code only: Windows programs parse their own command line by these rules, and
// the POSIX process layer splits with them before it starts a program without a shell.
#pragma once
#include <string>
#include <vector>

#include <nativesvc/api.h>

namespace nsvc::platform {

/// Appends \p argument to \p line in double quotes, escaped so that the C runtime's argument
/// parser gives it back as one argument, blanks, quotes and backslashes included: a quote
/// becomes \", and backslashes are doubled where they precede a quote (or the closing quote).
///
///     std::string line = "prog ";
///     AppendQuotedArgument(line, "a \"b\"");   // prog "a \"b\""
void AppendQuotedArgument(std::string& line, const char* argument);

/// Splits a command line into its arguments by the C runtime's rules. The first word is the
/// program: double quotes group it and are removed, backslashes are plain. In later words,
/// blanks and tabs outside quotes separate arguments; 2n backslashes before a quote give n
/// backslashes and the quote opens or closes a quoted part; 2n+1 backslashes before a quote
/// give n backslashes and a literal quote; other backslashes are plain; within a quoted part
/// two quotes in a row give one literal quote.
///
///     SplitCommandLine("\"C:/a b/x.exe\" -url \"say \\\"hi\\\"\"")
///         == {"C:/a b/x.exe", "-url", "say \"hi\""}
std::vector<std::string> SplitCommandLine(const char* line);

} // namespace nsvc::platform
