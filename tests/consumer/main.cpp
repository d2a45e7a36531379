// A user's program: one call of each service through the installed headers and the shared
// library, each result checked. Exits 0 when every service answered as documented.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nativesvc/clock.h>
#include <nativesvc/ctxt.h>
#include <nativesvc/dateparse.h>
#include <nativesvc/datetime.h>
#include <nativesvc/fields.h>
#include <nativesvc/httpget.h>
#include <nativesvc/launch.h>
#include <nativesvc/library.h>
#include <nativesvc/linereader.h>
#include <nativesvc/log.h>
#include <nativesvc/regdb.h>
#include <nativesvc/settings.h>

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++g_failures;
}

std::string Folder() {
    const char* folder = std::getenv("CONSUMER_STATE");
    return folder != nullptr ? folder : ".";
}

} // namespace

int main() {
    Check(std::strcmp(NativesvcVersion(), NATIVESVC_VERSION_STRING) == 0, "version");

    CTxt field;
    GetFieldTxt("Software\\Vendor\\Tool", '\\', -1, -1, field);
    Check(std::strcmp(field.Text(), "Tool") == 0, "text and fields: GetFieldTxt");

    std::string ini = Folder() + "/consumer.ini";
    char value[32] = "";
    Check(WriteSetting("SYS", "Colour", "blue", ini.c_str()) != 0 &&
              ReadSetting("SYS", "Colour", "none", value, sizeof value, ini.c_str()) == 4 &&
              std::strcmp(value, "blue") == 0,
          "settings: WriteSetting, ReadSetting");

    char logName[512] = "";
    Check(LOGTRACE("Test", 1, "consumer %d", 1) == 0 && LogFileName(logName, sizeof logName) > 0,
          "log: LOGTRACE, LogFileName");

    DateTime when;
    CTxt text;
    when.Set(ParseDate("24-02-29"), 93005);
    when.ToText(text, 0);
    Check(std::strcmp(text.Text(), "20240229 09:30:05") == 0, "dates: ParseDate, ToText");

    const char page[] = "first\nsecond\n";
    char line[16] = "";
    LineReaderOpen(page, sizeof page - 1);
    LineReaderGet(line, sizeof line);
    LineReaderClose();
    Check(std::strcmp(line, "first") == 0, "line reader");

    CTxt body;
    Check(HttpGet("ftp://127.0.0.1/", body) == 1, "http: HttpGet refuses a URL that is not http");

    DateTime parsed;
    CTxt parsedText;
    int parsedResult = DateTimeFromText(parsed, "2024-01-05 10:30");
    parsed.ToText(parsedText, 0);
    Check(parsedResult == 0 && std::strcmp(parsedText.Text(), "20240105 10:30:00") == 0,
          "clock: DateTimeFromText");
    int offset = GetESTOffset();
    Check(offset == -14400 || offset == -18000, "clock: GetESTOffset");

#if defined(_WIN32)
    const char* exit3 = "<!cmd /C exit 3";
#else
    const char* exit3 = "<!exit 3";
#endif
    Check(FileLaunch(exit3, 0) == 3, "launch: FileLaunch waits and gives the exit code");

    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG created = RegDB().CreateKey(HKEY_CURRENT_USER, "Software\\Consumer", 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, &disposition);
    Check(created == ERROR_SUCCESS && key != nullptr, "registry: CreateKey");

    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
