/* JNI glue for the settings file and the log writer. */
#include "jni_support.h"

/* Connects Java to the settings file and the log writer. The functions open their Java texts as
   native copies, make one C call and free the copies whether or not it succeeded. Calls with the
   same signature share a helper that takes the C function as a pointer: location_of for paths,
   int_setting for numbers. Texts going out pass through out_open and out_close, which also tell
   Java when its array was too small. A return of 0 can mean a pending exception. */
JNIEXPORT jint NATIVES(programFolder)(JNIEnv* env, jclass cls, jbyteArray out) {
    (void)cls;
    return call_out(env, out, nsvc_settings_program_folder);
}

JNIEXPORT jint NATIVES(settingsPath)(JNIEnv* env, jclass cls, jbyteArray out) {
    (void)cls;
    return call_out(env, out, nsvc_settings_path);
}

/* The location calls for a given executable path. */
typedef int32_t (*LocationOfCall)(const char*, int32_t, char*, int32_t, int32_t*);

/* Needs two buffers at once, so the order counts: if the output cannot be opened, the path copy
   already taken must be closed before returning. */
static jint location_of(JNIEnv* env, jbyteArray exePath, jint lowerCase, jbyteArray out,
                        LocationOfCall call) {
    InText exe;
    OutText o;
    if (in_open(env, exePath, &exe)) return 0;
    if (out_open(env, out, &o)) {
        in_close(&exe);
        return 0;
    }
    int32_t r = call(exe.chars, lowerCase, o.chars, o.size, &o.needed);
    /* The path can go before out_close, which works only on the output buffer and the result. */
    in_close(&exe);
    return out_close(env, out, &o, r);
}

JNIEXPORT jint NATIVES(programFolderOf)(JNIEnv* env, jclass cls, jbyteArray exePath, jint lowerCase,
                                        jbyteArray out) {
    (void)cls;
    return location_of(env, exePath, lowerCase, out, nsvc_settings_program_folder_of);
}

JNIEXPORT jint NATIVES(settingsPathOf)(JNIEnv* env, jclass cls, jbyteArray exePath, jint lowerCase,
                                       jbyteArray out) {
    (void)cls;
    return location_of(env, exePath, lowerCase, out, nsvc_settings_path_of);
}

/* The four texts of a settings call: section, key, a value or default, and the file. */
typedef struct {
    /* An InText may point into its own local array, so this struct must be passed by pointer. A
       copy would still point into the original. */
    InText section, key, value, file;
} SettingTexts;

static int open_setting(JNIEnv* env, jbyteArray s, jbyteArray k, jbyteArray v, jbyteArray f,
                        SettingTexts* t) {
    /* All four pointers are cleared first because the chain below stops at the first failure. If
       key fails, value and file are never opened, yet close_setting still visits them and must
       find null there. */
    t->section.chars = t->key.chars = t->value.chars = t->file.chars = NULL;
    return in_open(env, s, &t->section) || in_open(env, k, &t->key) || in_open(env, v, &t->value) ||
           in_open(env, f, &t->file);
}

/* Works after a full or a partial open, since in_close skips a null pointer. Callers therefore run
   it on both paths. */
static void close_setting(SettingTexts* t) {
    in_close(&t->section);
    in_close(&t->key);
    in_close(&t->value);
    in_close(&t->file);
}

JNIEXPORT jint NATIVES(readSetting)(JNIEnv* env, jclass cls, jbyteArray section, jbyteArray key,
                                    jbyteArray defaultText, jbyteArray file, jbyteArray out) {
    (void)cls;
    SettingTexts t;
    OutText o;
    jint r = 0;
    /* The order of the two tests keeps the output buffer balanced: it is opened only when all the
       texts are, and out_close runs only when it was opened. On any failure r stays 0 with the
       exception pending. */
    if (!open_setting(env, section, key, defaultText, file, &t) && !out_open(env, out, &o)) {
        r = out_close(env, out, &o,
                      nsvc_settings_read(t.section.chars, t.key.chars, t.value.chars, t.file.chars,
                                         o.chars, o.size, &o.needed));
    }
    close_setting(&t);
    return r;
}

JNIEXPORT jint NATIVES(writeSetting)(JNIEnv* env, jclass cls, jbyteArray section, jbyteArray key,
                                     jbyteArray value, jbyteArray file) {
    (void)cls;
    SettingTexts t;
    jint r = 0;
    if (!open_setting(env, section, key, value, file, &t))
        r = checked(env,
                    nsvc_settings_write(t.section.chars, t.key.chars, t.value.chars, t.file.chars));
    close_setting(&t);
    return r;
}

/* The integer calls: which one, by its C function. */
typedef int32_t (*IntSettingCall)(const char*, const char*, int32_t, const char*);

/* Shares open_setting with the text calls by passing NULL for the value text. That opens as a null
   pointer without allocating, and the number goes to the call directly. */
static jint int_setting(JNIEnv* env, jbyteArray section, jbyteArray key, jint value,
                        jbyteArray file, IntSettingCall call) {
    SettingTexts t;
    jint r = 0;
    if (!open_setting(env, section, key, NULL, file, &t))
        r = checked(env, call(t.section.chars, t.key.chars, value, t.file.chars));
    close_setting(&t);
    return r;
}

JNIEXPORT jint NATIVES(readSettingInt)(JNIEnv* env, jclass cls, jbyteArray section, jbyteArray key,
                                       jint defaultValue, jbyteArray file) {
    (void)cls;
    return int_setting(env, section, key, defaultValue, file, nsvc_settings_read_int);
}

JNIEXPORT jint NATIVES(writeSettingInt)(JNIEnv* env, jclass cls, jbyteArray section, jbyteArray key,
                                        jint value, jbyteArray file) {
    (void)cls;
    return int_setting(env, section, key, value, file, nsvc_settings_write_int);
}

JNIEXPORT jint NATIVES(readSettingBool)(JNIEnv* env, jclass cls, jbyteArray section, jbyteArray key,
                                        jint defaultFlag, jbyteArray file) {
    (void)cls;
    /* The flag crosses as an int in both directions, and the answer is passed on as the C function
       gives it, not reduced to 0 or 1 here. */
    return int_setting(env, section, key, defaultFlag, file, nsvc_settings_read_bool);
}

JNIEXPORT jint NATIVES(settingsWriteFailure)(JNIEnv* env, jclass cls, jintArray code,
                                             jbyteArray out) {
    (void)cls;
    OutText o;
    if (out_open(env, out, &o)) return 0;
    /* Preset so that Java reads 0 if the call stores no code. */
    int32_t c = 0;
    int32_t r = nsvc_settings_write_failure(&c, o.chars, o.size, &o.needed);
    /* The code is stored before out_close, which may throw. It also reaches Java when the text did
       not fit, so the caller has it even if it must ask again with a larger array. */
    set_int(env, code, 0, c);
    return out_close(env, out, &o, r);
}

JNIEXPORT jint NATIVES(settingsUseFile)(JNIEnv* env, jclass cls, jbyteArray path) {
    (void)cls;
    InText p;
    /* Nonzero here means the copy failed, not that path was null: a null path opens as a null
       pointer and goes on to the library. */
    if (in_open(env, path, &p)) return 0;
    /* The library's own rule for null: the default file again. */
    int32_t r = nsvc_settings_use_file(p.chars);
    in_close(&p);
    /* NSVC_E_ARGUMENT is the answer for a path too long: a value for the caller to report. */
    return r == NSVC_E_ARGUMENT ? r : checked(env, r);
}

JNIEXPORT jint NATIVES(logWrite)(JNIEnv* env, jclass cls, jbyteArray tag, jbyteArray text,
                                 jint level) {
    (void)cls;
    InText t, m;
    /* If the tag fails to open, the text is never tried, yet in_close still runs on m. The tag
       needs no such preset because in_open clears it before anything else. */
    m.chars = NULL;
    jint r = 0;
    if (!in_open(env, tag, &t) && !in_open(env, text, &m))
        r = checked(env, nsvc_log_write(t.chars, m.chars, level));
    in_close(&m);
    in_close(&t);
    return r;
}

JNIEXPORT jint NATIVES(logFileName)(JNIEnv* env, jclass cls, jbyteArray out) {
    (void)cls;
    /* The array needs no room for a terminator, since out_open adds that byte itself: a
       12-character name fits in 12 bytes. */
    return call_out(env, out, nsvc_log_file_name);
}
