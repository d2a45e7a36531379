/* JNI glue for the library as a whole, delimited fields, comparison and search, scrambling,
 * the file and environment chores and whole-file texts. */
#include "jni_support.h"

#include <stdint.h>
#include <string.h>

JNIEXPORT jint NATIVES(abiVersion)(JNIEnv* env, jclass cls) {
    (void)env, (void)cls;
    return nsvc_abi_version();
}

JNIEXPORT jint NATIVES(version)(JNIEnv* env, jclass cls, jbyteArray out) {
    (void)cls;
    const char* v = nsvc_library_version();
    int32_t n = (int32_t)strlen(v);
    /* A result of -(length + 1) reports the room needed without writing anything, so a null array
       can be used to ask for the length: a 5-byte version given 4 elements returns -6. The added 1
       keeps even an empty text's answer below zero. */
    if (out == NULL || (*env)->GetArrayLength(env, out) < n) return -n - 1;
    (*env)->SetByteArrayRegion(env, out, 0, n, (const jbyte*)v);
    return n;
}

JNIEXPORT jint NATIVES(fieldCount)(JNIEnv* env, jclass cls, jbyteArray record, jbyte sep) {
    (void)cls;
    InText t;
    /* When in_open fails, OutOfMemoryError is already pending, so the 0 returned here never
       reaches Java as a count. The other entries that return 0 after a failed open rely on the
       same rule. */
    if (in_open(env, record, &t)) return 0;
    int32_t r = nsvc_field_count(t.chars, (char)sep);
    in_close(&t);
    return checked(env, r);
}

/* A field read into out (size bytes: the record's length and one, so a field always fits).
 * \returns the result, carrying NON_ASCII_FLAG for a field with bytes outside ASCII. */
static jint field_at(JNIEnv* env, const char* record, jbyte sep, jint from, jint to, char* out,
                     int32_t size) {
    int32_t r = nsvc_field_get(record, (char)sep, from, to, out, size, NULL);
    if (throw_if_interface_error(env, r)) return 0;
    /* Only a positive length may carry the flag: an empty field has no bytes to test, and a
       negative result must keep its value. A 3-byte field with a byte outside ASCII returns 3 +
       2^30 = 1073741827. */
    return r > 0 ? r | ascii_flag(out, r) : r;
}

/* The record's bytes into room for them and a terminator (null stays null). */
static const char* record_copy(JNIEnv* env, jbyteArray record, jint length, char* room) {
    if (record == NULL) return NULL;
    (*env)->GetByteArrayRegion(env, record, 0, length, (jbyte*)room);
    /* GetByteArrayRegion copies only the array's bytes, while the library reads up to a zero, so
       the room must be at least length + 1 bytes. */
    room[length] = 0;
    return room;
}

JNIEXPORT jint NATIVES(getField)(JNIEnv* env, jclass cls, jbyteArray record, jint length, jbyte sep,
                                 jint from, jint to, jbyteArray out) {
    (void)cls;
    /* One buffer holds the record and, after it, the field. */
    Scratch s;
    /* The cast comes before the arithmetic so that doubling is done in size_t, not in 32-bit jint.
       For length 10 this takes 22 bytes: the record and its zero in 0..10, the field and its zero
       in 11..21. */
    char* rec = scratch_open(env, &s, 2 * ((size_t)length + 1));
    if (rec == NULL) return 0;
    char* field = rec + length + 1;
    jint r = field_at(env, record_copy(env, record, length, rec), sep, from, to, field, length + 1);
    /* The flag has to come off before the result can serve as a byte count; Java still gets r with
       the flag in it. */
    int32_t n = r & ~NON_ASCII_FLAG;
    /* The test skips empty fields, negative results and the 0 that field_at gives after throwing,
       so the array is not touched while that exception is pending. */
    if (r > 0) (*env)->SetByteArrayRegion(env, out, 0, n, (const jbyte*)field);
    scratch_close(&s);
    return r;
}

/* Works as getField does, but the library writes the field and its terminator straight to the
   native address, which saves the copy into a Java array. The caller must keep length + 1 writable
   bytes there for the whole call. */
JNIEXPORT jint NATIVES(getFieldAt)(JNIEnv* env, jclass cls, jbyteArray record, jint length,
                                   jbyte sep, jint from, jint to, jlong address) {
    (void)cls;
    Scratch s;
    char* rec = scratch_open(env, &s, (size_t)length + 1);
    if (rec == NULL) return 0;
    /* The thread's scratch holds more than length bytes: a field always fits. */
    jint r = field_at(env, record_copy(env, record, length, rec), sep, from, to,
                      (char*)(intptr_t)address, length + 1);
    scratch_close(&s);
    return r;
}

JNIEXPORT jint NATIVES(getFieldString)(JNIEnv* env, jclass cls, jstring record, jint length,
                                       jbyte sep, jint from, jint to, jlong address) {
    (void)cls;
    Scratch s;
    char* rec = scratch_open(env, &s, (size_t)length + 1);
    if (rec == NULL) return 0;
    /* This stays the answer when string_ascii refuses the String; no field is read then, and the
       caller has to come back with encoded bytes. */
    jint r = RECORD_NOT_ASCII;
    if (string_ascii(env, record, length, rec))
        r = field_at(env, rec, sep, from, to, (char*)(intptr_t)address, length + 1);
    scratch_close(&s);
    return r;
}

JNIEXPORT jint NATIVES(getFieldInt)(JNIEnv* env, jclass cls, jbyteArray record, jbyte sep,
                                    jint field) {
    (void)cls;
    InText t;
    if (in_open(env, record, &t)) return 0;
    int32_t r = nsvc_field_get_int(t.chars, (char)sep, field);
    in_close(&t);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(compareText)(JNIEnv* env, jclass cls, jbyteArray a, jbyteArray b,
                                    jint mode) {
    (void)cls;
    return call_text_text_int(env, a, b, mode, nsvc_str_compare);
}

/* Gives nsvc_str_find the three-argument shape that call_text_text_int expects; the number is
   dropped. */
static int32_t find_text(const char* text, const char* sought, int32_t unused) {
    (void)unused;
    return nsvc_str_find(text, sought);
}

JNIEXPORT jint NATIVES(findText)(JNIEnv* env, jclass cls, jbyteArray text, jbyteArray sought) {
    (void)cls;
    return call_text_text_int(env, text, sought, 0, find_text);
}

JNIEXPORT jint NATIVES(findChar)(JNIEnv* env, jclass cls, jbyte c, jbyteArray text) {
    (void)cls;
    InText t;
    if (in_open(env, text, &t)) return 0;
    int32_t r = nsvc_str_find_char((char)c, t.chars);
    in_close(&t);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(scramble)(JNIEnv* env, jclass cls, jbyteArray chars, jint direction,
                                 jint key) {
    (void)cls;
    jsize n = chars == NULL ? 0 : (*env)->GetArrayLength(env, chars);
    jbyte* p = chars == NULL ? NULL : (*env)->GetByteArrayElements(env, chars, NULL);
    /* A null array is passed on as null with length 0, but a null pointer for a real array means
       the JVM could not provide the elements, so the library is not called. */
    if (chars != NULL && p == NULL) return 0;
    int32_t r = nsvc_str_scramble((char*)p, n, direction, key);
    /* The library scrambles in place, perhaps in a copy made by the JVM. Mode 0 writes that copy
       back to the Java array and frees it; without this the change could be lost. */
    if (p != NULL) (*env)->ReleaseByteArrayElements(env, chars, p, 0);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(osFamily)(JNIEnv* env, jclass cls) {
    (void)env, (void)cls;
    return nsvc_env_os_family();
}

JNIEXPORT jint NATIVES(makeDirPath)(JNIEnv* env, jclass cls, jbyteArray path, jint isFile) {
    (void)cls;
    return call_text_int_int(env, path, isFile, nsvc_fs_make_dir_path);
}

JNIEXPORT jint NATIVES(removeFile)(JNIEnv* env, jclass cls, jbyteArray path, jint clearReadOnly) {
    (void)cls;
    return call_text_int_int(env, path, clearReadOnly, nsvc_fs_remove_file);
}

JNIEXPORT jint NATIVES(fileSize)(JNIEnv* env, jclass cls, jbyteArray path) {
    (void)cls;
    return call_text_int(env, path, nsvc_fs_file_size);
}

JNIEXPORT jint NATIVES(normalizeFolder)(JNIEnv* env, jclass cls, jbyteArray path, jbyteArray out) {
    (void)cls;
    InText t;
    if (in_open(env, path, &t)) return 0;
    /* Changes the native copy made by in_open, so the caller's path array keeps its bytes. */
    int32_t r = nsvc_fs_normalize_folder(t.chars);
    if (r >= 0) {
        /* In place and never longer: the result goes back as a short output does. */
        if ((*env)->GetArrayLength(env, out) < r) {
            /* A 5-byte result for a 4-element array becomes -6, and out is left as it was. */
            r = -r - 1;
        } else {
            (*env)->SetByteArrayRegion(env, out, 0, r, (const jbyte*)t.chars);
        }
    }
    in_close(&t);
    /* Only interface errors are thrown; the negative answer for a short array must reach the
       caller as a number. */
    return r < 0 && NSVC_IS_INTERFACE_ERROR(r) ? checked(env, r) : r;
}

/* Whole-file texts: the content (or the library's message) comes back as bytes in out[0]. */
JNIEXPORT jint NATIVES(saveToFile)(JNIEnv* env, jclass cls, jbyteArray bytes, jbyteArray path,
                                   jint append, jobjectArray message) {
    (void)cls;
    InText p;
    if (in_open(env, path, &p)) return 0;
    nsvc_text* text = nsvc_text_new();
    jsize n = (*env)->GetArrayLength(env, bytes);
    jbyte* data = (*env)->GetByteArrayElements(env, bytes, NULL);
    /* Either failed allocation becomes an ordinary result code, so the releases below run on every
       path from here. */
    int32_t r = text == NULL || data == NULL ? NSVC_E_NO_MEMORY
                                             : nsvc_text_assign_bytes(text, (const char*)data, n);
    /* The bytes were only read, so JNI_ABORT frees a possible copy without writing it back. */
    if (data != NULL) (*env)->ReleaseByteArrayElements(env, bytes, data, JNI_ABORT);
    if (r == 0) r = nsvc_text_save_to_file(text, p.chars, append);
    /* A negative result outside the interface's errors is the library's own failure: its message
       is in text and the code itself is returned. A null text gives NSVC_E_NO_MEMORY and so does
       not get here. */
    if (r < 0 && !NSVC_IS_INTERFACE_ERROR(r))
        set_first(env, message, new_bytes(env, nsvc_text_data(text), nsvc_text_length(text)));
    /* Must follow new_bytes, which reads the message out of this text. */
    nsvc_text_free(text);
    in_close(&p);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(loadFromFile)(JNIEnv* env, jclass cls, jbyteArray path,
                                     jobjectArray content) {
    (void)cls;
    InText p;
    if (in_open(env, path, &p)) return 0;
    nsvc_text* text = nsvc_text_new();
    int32_t r = text == NULL ? NSVC_E_NO_MEMORY : nsvc_text_load_from_file(text, p.chars);
    /* Runs for success and for the library's own failures alike, so the caller must look at the
       returned code to tell content from message. */
    if (!NSVC_IS_INTERFACE_ERROR(r))
        set_first(env, content, new_bytes(env, nsvc_text_data(text), nsvc_text_length(text)));
    nsvc_text_free(text);
    in_close(&p);
    return checked(env, r);
}
