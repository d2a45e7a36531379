// How the launcher stores a command in the settings file so that it reads back as it was: the
// reader drops one pair of quotes around a value.
#pragma once
#include <nativesvc/ctxt.h>

namespace nsvc::launch {

/// \p command as it is to be written into the settings file: a command that begins and ends
/// with the same quote ("\"C:/my editor/ed.exe\"") within one more pair of double quotes, which
/// the reader takes off again; any other command unchanged.
CTxt AsStoredValue(CTxt command);

} // namespace nsvc::launch
