// The C interface over the delimited fields, the case-insensitive comparison and search, and
// the file and environment chores.
#include "capi/guard.h"

#include <nativesvc/fields.h>

using nsvc::capi::Guard;

extern "C" {

int32_t nsvc_field_count(const char* record, char separator) {
    return Guard([&] { return FieldCount(record, separator); });
}

int32_t nsvc_field_get(const char* record, char separator, int32_t from, int32_t to, char* out,
                       int32_t out_size, int32_t* needed) {
    if (!nsvc::capi::BufferUsable(out, out_size)) return NSVC_E_ARGUMENT;
    return Guard([&]() -> int32_t {
        // A field is never longer than its record: a buffer longer than the record cannot cut
        // it, so the field goes straight there; otherwise through scratch of the record's size.
        size_t recordLength = record != nullptr ? std::strlen(record) : 0;
        if (static_cast<size_t>(out_size) > recordLength) {
            int32_t result = GetField(record, separator, from, to, out, out_size);
            if (needed != nullptr) *needed = static_cast<int32_t>(std::strlen(out)) + 1;
            return result;
        }
        std::string scratch(recordLength + 1, '\0');
        int32_t result = GetField(record, separator, from, to, scratch.data(),
                                  static_cast<int>(scratch.size()));
        return nsvc::capi::PutText(scratch.data(), std::strlen(scratch.data()), result, out,
                                   out_size, needed);
    });
}

int32_t nsvc_field_get_text(const char* record, char separator, int32_t from, int32_t to,
                            nsvc_text* out) {
    if (out == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return GetFieldTxt(record, separator, from, to, out->txt); });
}

int32_t nsvc_field_get_int(const char* record, char separator, int32_t field) {
    return Guard([&] { return GetFieldInt(record, separator, field); });
}

int32_t nsvc_str_compare(const char* a, const char* b, int32_t mode) {
    return Guard([&] { return CompareText(a, b, mode); });
}

int32_t nsvc_str_find(const char* text, const char* sought) {
    return Guard([&] { return FindText(text, sought); });
}

int32_t nsvc_str_find_char(char c, const char* text) {
    return Guard([&] { return FindChar(c, text); });
}

int32_t nsvc_str_scramble(char* chars, int32_t length, int32_t direction, int32_t key) {
    if (length < 0 || (chars == nullptr && length > 0)) return NSVC_E_ARGUMENT;
    return Guard([&] {
        ScrambleChars(chars, length, direction, key);
        return 0;
    });
}

int32_t nsvc_env_os_family(void) {
    return Guard([] { return GetOsFamily(); });
}

int32_t nsvc_fs_make_dir_path(const char* path, int32_t is_file) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return MakeDirPath(path, is_file); });
}

int32_t nsvc_fs_remove_file(const char* path, int32_t clear_read_only) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return RemoveFile(path, clear_read_only); });
}

int32_t nsvc_fs_file_size(const char* path) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return FileSize(path); });
}

int32_t nsvc_fs_normalize_folder(char* path) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] {
        NormalizeFolder(path);
        return static_cast<int32_t>(std::strlen(path));
    });
}

} // extern "C"
