// ViewInBrowser: the browser command refreshed from the registry's http handler, the start
// with the target as one argument (launch plan), its log line and the "View Error" box.
#include <cstring>
#include <string>

#include <nativesvc/launch.h>
#include "launch/launchplan.h"
#include "launch/storedvalue.h"
#include <nativesvc/log.h>
#include "formats/cmdline.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"
#include <nativesvc/settings.h>
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace platform = nsvc::platform;
namespace formats = nsvc::formats;

namespace {

constexpr int kBrowserBuffer = 1001; // the setting, and the registry value read in its place
constexpr int kWordBuffer = 1001;    // at most 1000 characters a word
const char kHttpOpenKey[] = "Software\\Classes\\http\\shell\\open\\command";

void ReadBrowserSetting(char* browser) {
    ReadSetting("INTERNET", "Browser", "", browser, kBrowserBuffer);
}

// Leaves out the address placeholders ("%1", "\"%1\"") and any "http:" word.
bool IsPlaceholder(const char* word) {
    return (word[0] == '"' && word[1] == '%') || word[0] == '%' ||
           CompareText(word, "http:", 0) == 0;
}

// The browser command from an http open command: its words but the placeholders, with
// backslashes turned into "/", each followed by one blank.
CTxt RebuildBrowserCommand(const char* openCommand) {
    CTxt command("");
    char word[kWordBuffer];
    for (int i = 1; GetField(openCommand, ' ', i, i, word, sizeof word) > 0; ++i) {
        if (IsPlaceholder(word)) continue;
        CTxt kept(word);
        kept.Replace('\\', '/');
        command += kept.Text();
        command += " ";
    }
    return command;
}

// When the http open command's key opens, its value (or, when it cannot be read, the setting
// already in \p browser) is rebuilt into the setting.
void RefreshBrowserSetting(char* browser) {
    HKEY key = nullptr;
    if (platform::RegOpenKey(HKEY_LOCAL_MACHINE, kHttpOpenKey, 0, KEY_READ | KEY_WOW64_32KEY,
                             &key) != ERROR_SUCCESS)
        return;
    char value[kBrowserBuffer + 1];
    DWORD size = kBrowserBuffer;
    if (platform::RegQueryValue(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                &size) == ERROR_SUCCESS) {
        value[size < kBrowserBuffer ? size : kBrowserBuffer] = '\0'; // stored without its zero
        size_t n = strnlen(value, kBrowserBuffer - 1);
        std::memcpy(browser, value, n);
        browser[n] = '\0';
    }
    CTxt stored = nsvc::launch::AsStoredValue(RebuildBrowserCommand(browser));
    WriteSetting("INTERNET", "Browser", stored.Text());
    platform::RegCloseKey(key);
}

void LogCommandLine(const std::string& line) {
    CTxt text;
    text.Format("HELP: Cmd=%s<", line.c_str());
    LogWrite("Test", text.Buffer(), 0);
}

} // namespace

int ViewInBrowser(const char* target, int wait) {
    char browser[kBrowserBuffer];
    ReadBrowserSetting(browser);
    RefreshBrowserSetting(browser);
    ReadBrowserSetting(browser);
    formats::CommandWithArgument command = nsvc::launch::PlanBrowser(browser, target);
    LogCommandLine(command.line);
    platform::StartOptions options{STARTF_USESHOWWINDOW, SW_SHOW, 0, wait == 1};
    platform::ProcessHandles process;
    int code = platform::StartProgram(command, options, process);
    if (code != 0) {
        CTxt text;
        text.Format("Cannot start '%s' (%d)\r\n", browser, code);
        platform::ShowMessageBox(text.Text(), "View Error", MB_OK);
        return -1;
    }
    if (wait == 1) platform::WaitForExit(process, nullptr);
    platform::CloseProcess(process);
    return 0;
}
