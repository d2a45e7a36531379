// Process services on Windows: the start and the wait through the call table (a document
// through the command interpreter only where it takes the path literally), and FormatMessageA.
#include "platform/process.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <nativesvc/wintypes.h>

#include "platform/syscalls.h"

namespace nsvc::platform {

static HANDLE AsHandle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// A path that the command interpreter would not take literally goes without it: started
// as a program, with its path as the program's name.
static std::string DocumentLine(const char* path) {
    const char* p = path ? path : "";
    if (formats::InterpreterTakesLiterally(p)) return formats::InterpreterOpenLine(p);
    return std::string("\"") + p + "\"";
}

int DocumentCommandLine(const char* path, char* out, int size) {
    return std::snprintf(out, size > 0 ? static_cast<size_t>(size) : 0, "%s",
                         DocumentLine(path).c_str());
}

int InterpreterCommandLine(const char* command, char* out, int size) {
    return std::snprintf(out, size > 0 ? static_cast<size_t>(size) : 0, "cmd /C %s",
                         command ? command : "");
}

// CreateProcessA of \p line (a copy of its own: the call may write into it), with \p program
// as the application name or none.
static int Create(const char* program, std::string line, const StartOptions& options,
                  ProcessHandles& out) {
    out = ProcessHandles{};
    ProcessStart start;
    start.program = program;
    start.commandLine = line.data();
    start.startFlags = options.startFlags;
    start.showWindow = options.showWindow;
    start.creationFlags = options.creationFlags;
    return Sys().startProcess(start, out.process, out.thread);
}

int StartProcess(const char* command, CommandForm form, const StartOptions& options,
                 ProcessHandles& out) {
    const char* text = command ? command : "";
    if (form != CommandForm::Document) return Create(nullptr, text, options, out);
    // Without the interpreter the path itself names the program: no search, as the access
    // check before saw it.
    const char* program = formats::InterpreterTakesLiterally(text) ? nullptr : text;
    return Create(program, DocumentLine(text), options, out);
}

int StartProgram(const formats::CommandWithArgument& command, const StartOptions& options,
                 ProcessHandles& out) {
    return Create(nullptr, command.line, options, out);
}

int WaitForExit(ProcessHandles& process, int* exitCode) {
    int code = 0;
    int rc = Sys().waitProcess(process.process, code);
    if (rc == 0 && exitCode != nullptr) *exitCode = code;
    return rc;
}

void CloseProcess(ProcessHandles& process) {
    if (process.process != 0) CloseHandle(AsHandle(process.process));
    if (process.thread != 0) CloseHandle(AsHandle(process.thread));
    process = ProcessHandles{};
}

uint32_t CurrentProcessId() {
    return static_cast<uint32_t>(GetCurrentProcessId());
}

bool ProcessIsRunning(uint32_t pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

int AccessError(const char* path) {
    return Sys().access(path ? path : "", false);
}

int SystemErrorMessage(int code, char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    out[0] = '\0';
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             out, static_cast<DWORD>(size), nullptr);
    if (n == 0) out[0] = '\0';
    return static_cast<int>(n);
}

char NativePathSeparator() {
    return '\\';
}

} // namespace nsvc::platform
