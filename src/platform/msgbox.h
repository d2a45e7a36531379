// The message box: a modal box with a text, a caption and MB_* type flags, or, where no box
// can be shown (or must not be), one line on standard error. A hook lets tests see the box.
#pragma once
#include <nativesvc/api.h>
#include <nativesvc/wintypes.h>

namespace nsvc::platform {

/// Receives a box's text, caption and type in place of the box; its result is the box's.
using MessageBoxHook = int (*)(const char* text, const char* caption, unsigned type);

/// Installs \p hook for the whole process (null removes it). \returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

/// Shows a modal box without owner window and waits for it to be closed. With a hook set, the
/// hook gets the box instead. With the environment variable NATIVESVC_MESSAGE_BOX set to
/// "stderr" (and always off Windows), the box is one line "caption: text" on standard error,
/// line breaks of the text turned into blanks, and the result is IDOK.
/// \returns the button that closed the box (IDOK, ...), or 0 when no box could be shown.
int ShowMessageBox(const char* text, const char* caption, unsigned type);

/// The hook in force (null when none); for the platform's ShowMessageBox.
MessageBoxHook CurrentMessageBoxHook();

/// Writes the box as one line on standard error. \returns IDOK.
int MessageBoxToStderr(const char* text, const char* caption);

} // namespace nsvc::platform
