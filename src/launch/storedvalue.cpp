// The launcher's commands as stored in the settings file (see storedvalue.h).
#include "launch/storedvalue.h"

namespace nsvc::launch {

// The settings file drops one pair of quotes around a value when it is read back, which
// would take the opening quote off the program and the closing quote off a last argument
// ("\"C:/x/b.exe\" \"-a b\"" would come back as C:/x/b.exe" "-a b). Such a command is stored
// within one more pair of quotes, so that it reads back as it was, less its trailing blank.
CTxt AsStoredValue(CTxt command) {
    CTxt trimmed(command.Text());
    trimmed.Trim(' ');
    const char* text = trimmed.Text();
    int n = trimmed.Length();
    if (n < 2 || (text[0] != '"' && text[0] != '\'') || text[n - 1] != text[0]) return command;
    CTxt wrapped;
    wrapped.Format("\"%s\"", text);
    return wrapped;
}

} // namespace nsvc::launch
