// Command lines written by the C runtime's argument rules: quoting one argument so that the
// started program reads it back unchanged, and splitting a command line into its arguments.
// OS-independent code only: Windows programs parse their own command line by these rules, and
// the POSIX process layer splits with them before it starts a program without a shell.
#pragma once
#include <string>
#include <vector>

#include <nativesvc/api.h>

namespace nsvc::formats {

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

/// A program's command line with one more argument, in both forms a start takes.
struct CommandWithArgument {
    /// The command line: what Windows starts, and what a reader is shown.
    std::string line;
    /// The arguments the program reads from it, program first and the added one last: what
    /// POSIX starts.
    std::vector<std::string> words;
};

/// \p command (a program and options by the C runtime's rules, such as an editor or browser
/// setting) with \p argument added as one more argument, whatever it holds: a blank and the
/// argument quoted by AppendQuotedArgument. Quotes that \p command leaves open are closed first,
/// so that they cannot take the argument in. When \p command holds no word, the argument is
/// the program itself, in plain quotes (a program word knows no escapes). SplitCommandLine of
/// the line gives the words back, but for a program word that holds a quote.
///
///     AddArgument("code -w", "a \"b\"").line == "code -w \"a \\\"b\\\"\""
///     AddArgument("code -w", "a \"b\"").words == {"code", "-w", "a \"b\""}
CommandWithArgument AddArgument(const char* command, const char* argument);

/// true when the command interpreter's line InterpreterOpenLine(\p path) hands \p path over
/// unchanged: within its quotes "&|<>^()" and blanks are plain, but the interpreter expands
/// %NAME% even there (and no escape works inside quotes), a quote would end the quoting and a
/// line break the command. So: no quote, no control character, at most one "%".
bool InterpreterTakesLiterally(const char* path);

/// cmd /C ""PATH"": the interpreter takes off the outer pair of quotes and opens the quoted
/// path, with its associated program for a document. Meant for paths that
/// InterpreterTakesLiterally accepts.
std::string InterpreterOpenLine(const char* path);

} // namespace nsvc::formats
