// Fuzz target: the launch plan of any command text with any editor and browser setting. The
// oracles: the editor's and the browser's command lines split by the C runtime's rules give
// back their argument vectors, whose last word is exactly the document or target; the prefixes
// leave a suffix of the text; the interpreter's line for a plain path holds it literally.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "launch/launchplan.h"
#include "formats/cmdline.h"

namespace {

using nsvc::formats::CommandWithArgument;

void Check(bool ok) {
    if (!ok) std::abort();
}

bool HasQuote(const std::string& text) {
    return text.find('"') != std::string::npos;
}

// The words come back from the line, and the added argument is the last word exactly. A
// program word holds no quote, so there only the vector is checked.
void CheckCommand(const CommandWithArgument& command, const std::string& argument) {
    Check(!command.words.empty() && command.words.back() == argument);
    if (command.words.size() == 1 && HasQuote(argument)) return;
    Check(nsvc::formats::SplitCommandLine(command.line.c_str()) == command.words);
}

// The document of "^" as MakeWinPath and the separator make it, written out independently.
std::string NativePath(std::string path, char separator) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\')
            ++i;
        else if (path[i] == '/')
            path[i] = '\\';
    }
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (separator != '\\')
        for (char& c : path)
            if (c == '\\') c = separator;
    return path;
}

std::string Slashed(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// The interpreter's line: "cmd /C " and the path within two pairs of quotes, which the
// interpreter's rule (take off the first and the last quote) leaves as one quoted path.
void CheckInterpreterLine(const std::string& path) {
    if (!nsvc::formats::InterpreterTakesLiterally(path.c_str())) return;
    Check(!HasQuote(path) && path.find('%') == path.rfind('%'));
    std::string line = nsvc::formats::InterpreterOpenLine(path.c_str());
    Check(line == "cmd /C \"\"" + path + "\"\"");
}

void CheckPlan(const std::string& command, const std::string& editor, char separator) {
    nsvc::launch::LaunchPlan plan =
        nsvc::launch::PlanLaunch(command.c_str(), editor.c_str(), separator);
    using Kind = nsvc::launch::LaunchPlan::Kind;
    if (!command.empty() && command[0] == '^') {
        Check(plan.kind == Kind::Editor);
        Check(plan.text == NativePath(command.substr(1), separator));
        CheckCommand(plan.editor, plan.text);
        Check(nsvc::formats::SplitCommandLine(editor.c_str()).size() + 1 ==
              plan.editor.words.size());
        return;
    }
    size_t taken = command.size() - plan.text.size() - (plan.kind == Kind::CommandLine ? 1 : 0);
    Check(taken <= 4 &&
          command.compare(command.size() - plan.text.size(), std::string::npos, plan.text) == 0);
    Check(plan.options.willWait == (taken > 0 && command[0] == '<'));
    if (plan.kind == Kind::Path) CheckInterpreterLine(plan.text);
}

} // namespace

// Input: the editor setting, a zero byte, the browser setting, a zero byte, then the command
// text (also the browser's target). Missing parts are empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts(3);
    size_t at = 0;
    for (int i = 0; i < 3 && at <= input.size(); ++i) {
        size_t end = i < 2 ? input.find('\0', at) : std::string::npos;
        if (end == std::string::npos) end = input.size();
        parts[i] = input.substr(at, end - at);
        at = end + 1;
    }
    for (std::string& part : parts) part = part.c_str(); // every text ends at a zero
    const std::string& editor = parts[0];
    const std::string& browser = parts[1];
    const std::string& command = parts[2];
    CheckPlan(command, editor, '\\');
    CheckPlan(command, editor, '/');
    CommandWithArgument view = nsvc::launch::PlanBrowser(browser.c_str(), command.c_str());
    CheckCommand(view, Slashed(command));
    Check(view.words.size() ==
          nsvc::formats::SplitCommandLine(Slashed(browser).c_str()).size() + 1);
    return 0;
}
