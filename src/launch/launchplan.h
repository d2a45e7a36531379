// What a launch starts, worked out from the command text and the settings alone: the prefixes
// taken, the start options, and the program with its arguments. No platform call, so that
// every form can be checked on any platform.
#pragma once
#include <string>

#include "formats/cmdline.h"
#include "platform/process.h"

namespace nsvc::launch {

/// What FileLaunch starts.
struct LaunchPlan {
    enum class Kind {
        CommandLine, ///< "!": text is a command line, run unchanged
        Editor,      ///< "^": editor holds the editor with the document as its last argument
        Path,        ///< no "!": text is the path of a document or program
    };
    Kind kind = Kind::Path;
    platform::StartOptions options; ///< from the prefixes
    std::string text;               ///< the command line or path after the prefixes
    formats::CommandWithArgument editor;
};

/// The plan of FileLaunch(\p command): a "^" command opens the rest, made a path of the
/// platform (MakeWinPath, then every separator \p separator), in the editor command \p editor
/// (a program and options, used only for "^"), shown and detached; otherwise the prefixes "<",
/// "#", "~", "@" are taken in this order, and "!" makes the rest a command line.
LaunchPlan PlanLaunch(const char* command, const char* editor, char separator);

/// The browser's start for ViewInBrowser: the browser command \p browser with \p target as
/// one more argument, every backslash of both turned into "/".
formats::CommandWithArgument PlanBrowser(const char* browser, const char* target);

} // namespace nsvc::launch
