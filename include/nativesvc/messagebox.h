// The class library's message box: a box with the library's default icon and the running
// program as its title, over the platform's message box.
#pragma once
#include <nativesvc/api.h>

/// Shows \p text in a modal box with the MB_* flags of \p type. Without an icon flag in
/// \p type the box gets the exclamation icon. There being no application object in the
/// library, the title is the full path of the running program. \p helpId is accepted for the
/// class library's signature and not used. \returns the button that closed the box, or 0 when
/// no box could be shown.
NSVC_API int AfxMessageBox(const char* text, unsigned type = 0, unsigned helpId = 0);
