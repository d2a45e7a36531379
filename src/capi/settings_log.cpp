// The C interface over the settings file beside the executable and the log writer.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "capi/guard.h"

#include <nativesvc/log.h>
#include <nativesvc/settings.h>

using nsvc::capi::Guard;
using nsvc::capi::PutUncut;

namespace {

/// The platform's longest path: the size the folder and path services fill.
constexpr int32_t kPathRoom = 520;

// The shared way out for the folder, path, setting and log name texts. The fill is a callable that
// takes a buffer and its size and returns an int; PutUncut gets it with kPathRoom as the room, and
// Guard surrounds both.
template <class Fill>
int32_t PutPath(Fill&& fill, char* out, int32_t outSize, int32_t* needed) {
    return Guard([&] { return PutUncut(fill, kPathRoom, out, outSize, needed); });
}

/// A write with the thread's failure record cleared first, so that a 0 it gives is explained
/// by this write's own failure and never by an older one.
template <class Write>
int32_t FreshWrite(Write&& write) {
    ForgetSettingsFailure();
    return Guard(write);
}

} // namespace

extern "C" {

int32_t nsvc_settings_program_folder(char* out, int32_t out_size, int32_t* needed) {
    // GetProgramFolder is not told the buffer's size, so the lambda checks it instead: with room
    // for 519 bytes it gives 0 and leaves the buffer alone, with 520 it makes the call.
    return PutPath([](char* b, int32_t s) { return s >= kPathRoom ? GetProgramFolder(b) : 0; }, out,
                   out_size, needed);
}

int32_t nsvc_settings_path(char* out, int32_t out_size, int32_t* needed) {
    // GetSettingsPath takes no size either and needs the same check before it may write.
    return PutPath([](char* b, int32_t s) { return s >= kPathRoom ? GetSettingsPath(b) : 0; }, out,
                   out_size, needed);
}

int32_t nsvc_settings_program_folder_of(const char* exe_path, int32_t lower_case_folder, char* out,
                                        int32_t out_size, int32_t* needed) {
    if (exe_path == nullptr) return NSVC_E_ARGUMENT;
    // This service is given the size along with the buffer, so no minimum has to be checked first.
    return PutPath(
        [&](char* b, int32_t s) { return ProgramFolderOf(exe_path, lower_case_folder, b, s); }, out,
        out_size, needed);
}

int32_t nsvc_settings_path_of(const char* exe_path, int32_t lower_case_folder, char* out,
                              int32_t out_size, int32_t* needed) {
    if (exe_path == nullptr) return NSVC_E_ARGUMENT;
    return PutPath(
        [&](char* b, int32_t s) { return SettingsPathOf(exe_path, lower_case_folder, b, s); }, out,
        out_size, needed);
}

int32_t nsvc_settings_read(const char* section, const char* key, const char* default_text,
                           const char* file, char* out, int32_t out_size, int32_t* needed) {
    if (section == nullptr || key == nullptr) return NSVC_E_ARGUMENT;
    // A missing default is read as an empty one, so ReadSetting is never handed a null fallback.
    const char* fallback = default_text != nullptr ? default_text : "";
    return PutPath(
        [&](char* b, int32_t s) { return ReadSetting(section, key, fallback, b, s, file); }, out,
        out_size, needed);
}

int32_t nsvc_settings_write(const char* section, const char* key, const char* value,
                            const char* file) {
    if (section == nullptr || key == nullptr || value == nullptr) return NSVC_E_ARGUMENT;
    // The failure record is cleared by each write, so after a 0 ask nsvc_settings_write_failure on
    // the same thread before writing again.
    return FreshWrite([&] { return WriteSetting(section, key, value, file); });
}

int32_t nsvc_settings_write_int(const char* section, const char* key, int32_t value,
                                const char* file) {
    if (section == nullptr || key == nullptr) return NSVC_E_ARGUMENT;
    return FreshWrite([&] { return WriteSettingInt(section, key, value, file); });
}

int32_t nsvc_settings_use_file(const char* path) {
    // Folds every nonzero answer into NSVC_E_ARGUMENT; the path goes on untested, null included.
    return Guard([&] { return SettingsUseFile(path) == 0 ? 0 : NSVC_E_ARGUMENT; });
}

int32_t nsvc_settings_write_failure(int32_t* code, char* out, int32_t out_size, int32_t* needed) {
    if (code == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] {
        int found = 0;
        // The first of two queries: this one asks for the code alone, with no buffer, and the one
        // below asks for the text alone. The code is stored before the text is placed, so the
        // caller has it even when the text does not fit.
        SettingsWriteFailure(&found, nullptr, 0);
        *code = found;
        return PutUncut([](char* b, int32_t s) { return SettingsWriteFailure(nullptr, b, s); },
                        kPathRoom, out, out_size, needed);
    });
}

int32_t nsvc_settings_read_int(const char* section, const char* key, int32_t default_value,
                               const char* file) {
    if (section == nullptr || key == nullptr) return NSVC_E_ARGUMENT;
    // The setting's value is itself the return value; there is no separate out parameter for it.
    return Guard([&] { return ReadSettingInt(section, key, default_value, file); });
}

int32_t nsvc_settings_read_bool(const char* section, const char* key, int32_t default_flag,
                                const char* file) {
    if (section == nullptr || key == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return ReadSettingBool(section, key, default_flag, file); });
}

int32_t nsvc_log_write(const char* tag, const char* text, int32_t level) {
    if (tag == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] {
        // The writer turns line breaks into '+' in place: it works on a copy of the caller's.
        const char* from = text != nullptr ? text : "";
        // The extra 1 takes the terminator along: "ab" makes three chars, and an empty text still
        // makes one, so the writer gets a terminated string in either case.
        std::vector<char> copy(from, from + std::strlen(from) + 1);
        return LogWrite(tag, copy.data(), level);
    });
}

int32_t nsvc_log_trace(const char* tag, int32_t level, const char* format, ...) {
    if (tag == nullptr || format == nullptr) return NSVC_E_ARGUMENT;
    va_list args;
    // va_start has to stand in the function that declares the "...", so the list is opened here
    // and the lambda uses it by reference.
    va_start(args, format);
    int32_t result = Guard([&] {
        CTxt message;
        // A format that fails gives -1 and logs nothing. A finished message is passed on as an
        // argument of "%s", so a percent sign in it is not read as a format again.
        if (message.FormatV(format, args) < 0) return -1;
        // Formatted once here; LOGTRACE then applies its own rules (empty, overlong) to it.
        return LOGTRACE(tag, level, "%s", message.Text());
    });
    // The result is held in a local so that va_end runs in the same function as va_start before
    // returning.
    va_end(args);
    return result;
}

int32_t nsvc_log_file_name(char* out, int32_t out_size, int32_t* needed) {
    return PutPath([](char* b, int32_t s) { return LogFileName(b, s); }, out, out_size, needed);
}

} // extern "C"
