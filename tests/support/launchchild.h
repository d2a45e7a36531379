// Fixtures for tests that start real programs: the launch child program beside the tests,
// reading the marker it writes, and catching message boxes instead of showing them.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nsvc::test {

/// The parts joined into one text. (Building a text that starts with a literal through
/// operator+ trips a false -Wrestrict warning of the cross compiler's optimiser.)
std::string Concat(std::initializer_list<std::string_view> parts);

/// \p text between double quotes.
std::string Quoted(std::string_view text);

/// The PATH variable's value with \p folder searched first.
std::string PathWithFolderFirst(const std::string& folder);

/// The launch child program in the tests' folder (launch_child, with ".exe" on Windows),
/// written with '/'.
std::string LaunchChildPath();

/// "\"CHILD\" --marker \"MARKER\"": the start of a command line that runs the launch child
/// and has it write \p marker.
std::string LaunchChildCommand(const std::string& marker);

/// What a launch child wrote into its marker file.
struct ChildMarker {
    std::string program;           ///< the program name it was given (its argv[0])
    std::vector<std::string> args; ///< its arguments after the program name
    /// What the platform told it about the start: "startup=0x%x %u" (flags, window state) on
    /// Windows; on POSIX "session=own" or "session=caller" (in this process's session).
    std::string start;
    bool released = true; ///< false when it gave up waiting for its release file
    int inherited = -1;   ///< POSIX: descriptors it got beyond the standard three; -1 on Windows
};

/// Reads the marker at \p path, waiting at most \p timeoutMs for it to appear (0: only looks).
/// \returns false when there is none.
bool ReadChildMarker(const std::string& path, ChildMarker& out, int timeoutMs = 0);

/// The start line a launch child writes for the given start-up flags, window state and
/// detachment: "startup=0x%x %u" on Windows, "session=own" or "session=caller" on POSIX.
std::string ExpectedStartLine(unsigned startFlags, unsigned showWindow, bool detached);

/// A document name or target made to break out of a command line: were a shell or the command
/// interpreter to parse it, it would create "PWNED" or "INJECTED" in the current folder.
struct HostileName {
    const char* label;
    std::string text;
    bool windowsName; ///< a Windows file name can hold it
};

/// The variable that the "%VAR%" and "!VAR!" names refer to; HostileScene sets it to a value
/// that itself tries to break out of quotes.
inline constexpr char kHostileVariable[] = "NSVC_HOSTILE";

/// Quotes, $(), backticks, ";", "&", "|", "^", "%VAR%", "!VAR!", line breaks, blanks...
const std::vector<HostileName>& HostileNames();

/// While it lives, the current folder is an empty folder of its own (where a hostile name's
/// command would leave its mark) and kHostileVariable is set.
class HostileScene {
  public:
    HostileScene();
    ~HostileScene();
    HostileScene(const HostileScene&) = delete;
    HostileScene& operator=(const HostileScene&) = delete;

    /// The names of what appeared in the folder.
    std::vector<std::string> Leftovers() const;

  private:
    struct Impl;
    Impl* m_impl;
};

/// A message box caught in place of being shown.
struct CaughtBox {
    std::string text;
    std::string caption;
    unsigned type = 0;
};

/// While it lives, message boxes are caught into Boxes() (each answered with IDOK) instead of
/// being shown; the hook in force before comes back when it goes.
class MessageBoxCatcher {
  public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    const std::vector<CaughtBox>& Boxes() const;
    /// Forgets the boxes caught so far.
    void Clear();
};

} // namespace nsvc::test
