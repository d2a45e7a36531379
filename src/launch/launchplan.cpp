// The launch plan: the prefixes of a command text, the editor's start with the document as
// one argument, and the browser's start with its target as one argument.
#include "launch/launchplan.h"

#include <nativesvc/ctxt.h>

namespace nsvc::launch {
namespace {

// Without prefixes: shown, detached, not waited for.
const platform::StartOptions kPlainStart{STARTF_USESHOWWINDOW, SW_SHOW,
                                         DETACHED_PROCESS | NORMAL_PRIORITY_CLASS, false};

const char* TakePrefixes(const char* text, platform::StartOptions& options) {
    if (*text == '<') {
        options.willWait = true;
        ++text;
    }
    if (*text == '#') {
        options.startFlags = STARTF_USESHOWWINDOW | STARTF_RUNFULLSCREEN;
        options.creationFlags = NORMAL_PRIORITY_CLASS;
        ++text;
    }
    if (*text == '~') {
        options.showWindow = SW_MINIMIZE;
        ++text;
    }
    if (*text == '@') {
        options.startFlags = STARTF_USESHOWWINDOW;
        options.creationFlags = NORMAL_PRIORITY_CLASS;
        ++text;
    }
    return text;
}

// The document path of "^" without trailing separators, in the platform's separator.
std::string NativePath(const char* path, char separator) {
    CTxt native(path);
    native.MakeWinPath();
    if (separator != '\\') native.Replace('\\', separator);
    return native.Text();
}

} // namespace

LaunchPlan PlanLaunch(const char* command, const char* editor, char separator) {
    const char* text = command ? command : "";
    LaunchPlan plan;
    plan.options = kPlainStart;
    if (*text == '^') {
        // The document is one argument of the editor, never text of a command line.
        plan.kind = LaunchPlan::Kind::Editor;
        plan.text = NativePath(text + 1, separator);
        plan.editor = formats::AddArgument(editor, plan.text.c_str());
        return plan;
    }
    const char* rest = TakePrefixes(text, plan.options);
    plan.kind = *rest == '!' ? LaunchPlan::Kind::CommandLine : LaunchPlan::Kind::Path;
    plan.text = *rest == '!' ? rest + 1 : rest;
    return plan;
}

formats::CommandWithArgument PlanBrowser(const char* browser, const char* target) {
    CTxt program(browser ? browser : "");
    program.Replace('\\', '/');
    CTxt slashed(target ? target : "");
    slashed.Replace('\\', '/');
    return formats::AddArgument(program.Text(), slashed.Text());
}

} // namespace nsvc::launch
