// Launching: FileLaunch runs a command line, opens a document or program by its path, or
// opens a document in the configured text editor, as prefix characters of its command text
// say; ViewInBrowser opens a web address or file in the browser registered for http.
#pragma once
#include <nativesvc/api.h>

/// Starts what \p command names. Prefixes, each taken once and only in this order:
/// - "^" (first character only): the rest is a document for the editor "SYS"/"EDITOR"
///   (default "NOTEPAD", written back; a program and its options), started shown and detached
///   with the path, in the platform's own form, as one more argument: EDITOR "PATH";
/// - "<" wait for the program to end and return its exit code;
/// - "#" full-screen start-up flags (0x21), not detached (NORMAL_PRIORITY_CLASS only);
/// - "~" minimised window (SW_MINIMIZE);
/// - "@" start-up flag STARTF_USESHOWWINDOW only, not detached;
/// - "!" the rest is the command line itself.
/// Without "!" the rest is a path: opened with its associated program (or run) where the
/// system is of the NT family (the "OS" variable), else handed to ViewInBrowser. No path or
/// argument is ever parsed by a shell or the command interpreter; only a "!" command line is.
/// Without prefixes a program starts detached, shown, and is not waited for.
///
///     FileLaunch("<!cmd /C exit 3", 0) == 3
///     FileLaunch("~<!prog", 0)   // "<" follows "~": not taken, the command line is "<!prog"
///
/// \p showErrors 1 shows the launch error box when the platform refuses the start; the box for
/// a missing path is always shown. \returns 1 started; with "<" the exit code as it is (1 when
/// it cannot be read); -1 a path that does not exist; minus the platform's error code when the
/// start is refused; ViewInBrowser's 0 or -1 for a path handed to it.
NSVC_API int FileLaunch(const char* command, int showErrors);

/// Opens \p target (a web address or a file path) in the browser: the http open command of
/// the registry, rebuilt without its address placeholder into "INTERNET"/"Browser" whenever
/// the key can be opened, else that setting as it stands. The command line is the browser
/// command, a blank and the target as one quoted argument, with every backslash turned into
/// "/"; it is logged as "HELP: Cmd=%s<" under the tag "Test". \p wait 1 waits until the
/// browser ends. \returns 0 started, -1 refused (after the "View Error" box).
NSVC_API int ViewInBrowser(const char* target, int wait);
