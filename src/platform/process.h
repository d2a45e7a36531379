// Process services: starting a program from a command line, waiting for it and reading its
// exit code, and the system's message for an error code. Error codes are Windows error codes
// on both targets (POSIX errno values are mapped).
#pragma once
#include <cstdint>

#include <nativesvc/api.h>
#include "formats/cmdline.h"
#include <nativesvc/wintypes.h>

namespace nsvc::platform {

/// How a command text is understood.
enum class CommandForm {
    /// A command line for the command interpreter's rules: on Windows it goes to process
    /// creation as it is; on POSIX it runs under /bin/sh -c.
    Shell,
    /// A program and its arguments written by the C runtime's rules (see cmdline.h): on
    /// Windows it goes to process creation as it is; on POSIX it is split into its arguments
    /// and the program is started without a shell.
    Program,
    /// The path of a document or program to open: on Windows the command line of
    /// DocumentCommandLine, with the path as the program's name when it goes without the
    /// interpreter; on POSIX the program itself when the path is an executable file, else
    /// xdg-open with the path as its one argument.
    Document,
};

/// The start-up information and creation flags of a start.
struct StartOptions {
    DWORD startFlags = STARTF_USESHOWWINDOW; ///< STARTF_* of the start-up information
    WORD showWindow = SW_SHOW;               ///< SW_* used with STARTF_USESHOWWINDOW
    DWORD creationFlags = 0; ///< DETACHED_PROCESS, priority class; on POSIX DETACHED_PROCESS
                             ///< starts the program in a session of its own
    /// The caller will wait with WaitForExit. Without it, on POSIX the program is started by
    /// a short-lived shell that leaves it to the system, so nothing is left for us to reap.
    bool willWait = false;
};

/// A started program: on Windows its process and thread handles, on POSIX its process id.
struct ProcessHandles {
    intptr_t process = 0;
    intptr_t thread = 0;
};

/// Starts \p command as \p form says, with the caller's environment and current folder and
/// no handle inheritance. On POSIX a program that cannot be found or run is refused before
/// anything starts (for Shell only when the first word names a path; a bare command name is
/// left to the shell, which ends with status 127 when it finds nothing).
/// \returns 0 with \p out filled, or the Windows error code of the refusal.
[[nodiscard]] int StartProcess(const char* command, CommandForm form, const StartOptions& options,
                               ProcessHandles& out);

/// Starts a program with arguments, \p command as AddArgument (formats/cmdline.h) builds it: on
/// Windows its command line, on POSIX its words as the argument vector, without a shell. The
/// rest as StartProcess.
[[nodiscard]] int StartProgram(const formats::CommandWithArgument& command,
                               const StartOptions& options, ProcessHandles& out);

/// Waits without a time limit until the program ends, then reads its exit code, so that every
/// code comes back as it is (259 included). A POSIX program ended by a signal reads as
/// 128 + the signal's number. \p exitCode may be null. \returns 0, or a Windows error code
/// when the wait or the read fails.
int WaitForExit(ProcessHandles& process, int* exitCode);

/// Releases the handles of a started program; the program itself runs on. On POSIX a program
/// started with willWait that was not waited for is waited for here, so it is not left over.
void CloseProcess(ProcessHandles& process);

/// The command line by which the Document form opens \p path: on Windows
/// formats::InterpreterOpenLine (cmd /C ""PATH"": the command interpreter opens the document with
/// its associated program, or runs the program) when formats::InterpreterTakesLiterally, else
/// "PATH", the path started as a program without the interpreter; on POSIX the quoted path or
/// xdg-open and the quoted path. Copies it into \p out (cut to \p size - 1, terminated). \returns
/// its whole length.
int DocumentCommandLine(const char* path, char* out, int size);

/// The Shell-form command line that has the platform's command interpreter carry out
/// \p command: "cmd /C COMMAND" on Windows; on POSIX the command itself, since Shell command
/// lines run under /bin/sh -c there. Copies it into \p out (cut to \p size - 1, terminated).
/// \returns its whole length.
///
///     InterpreterCommandLine("exit 3", out, sizeof out);   // Windows: "cmd /C exit 3"
int InterpreterCommandLine(const char* command, char* out, int size);

/// The id of the calling process.
uint32_t CurrentProcessId();
/// true when a process with the id \p pid is running (or may be: when the system does not say,
/// the answer is true).
bool ProcessIsRunning(uint32_t pid);

/// Whether something exists at \p path (the C runtime's access check with mode 0).
/// \returns 0 when it does, else the Windows error code (2 for a missing file).
int AccessError(const char* path);

/// The system's message for the Windows error code \p code (FormatMessageA from the system
/// table on Windows, strerror of the matching errno value on POSIX), copied into \p out (cut
/// to \p size - 1). \returns its length; 0 and the empty text when there is no message.
int SystemErrorMessage(int code, char* out, int size);

/// The separator that programs started on this platform expect in paths: '\\' on Windows,
/// '/' elsewhere.
char NativePathSeparator();

} // namespace nsvc::platform
