/* Helpers the JNI glue shares: texts in from Java byte arrays (copied, zero-terminated by the
 * Java side), short texts out into the caller's byte array, date-time values packed into a
 * long, and the interface's own errors turned into Java exceptions. */
#ifndef NATIVESVC_JNI_SUPPORT_H
#define NATIVESVC_JNI_SUPPORT_H

#include <jni.h>
#include <nativesvc/nativesvc.h>

/** A text from Java: a copy of the byte array (null stays null), on the stack when short. */
typedef struct {
    char* chars;
    char local[256];
} InText;

/** Copies \p array into \p text. \returns 0, or -1 with OutOfMemoryError pending. */
int in_open(JNIEnv* env, jbyteArray array, InText* text);
/** Releases what in_open took. */
void in_close(InText* text);

/** A short output: a native buffer one byte longer than the caller's Java array. */
typedef struct {
    char* chars;
    int32_t size;
    int32_t needed;
    char local[512];
} OutText;

/** Prepares a buffer for \p array. \returns 0, or -1 with OutOfMemoryError pending. */
int out_open(JNIEnv* env, jbyteArray array, OutText* out);
/**
 * Hands the result of a call that wrote into \p out back to Java: the bytes are copied into
 * \p array and the result returned as it is; a buffer too small gives -(length needed + 1);
 * any other interface error is thrown as NativeServiceException (the return value then 0).
 */
jint out_close(JNIEnv* env, jbyteArray array, OutText* out, int32_t result);

/** Throws NativeServiceException for an interface error and \returns 1; else \returns 0. */
int throw_if_interface_error(JNIEnv* env, int32_t code);
/** \returns \p code, or 0 after throwing when it is one of the interface's errors. */
jint checked(JNIEnv* env, int32_t code);

/** The six bytes in file order, the first in bits 40..47 (as DateTime.pack does). */
jlong pack_datetime(const nsvc_datetime* value);
nsvc_datetime unpack_datetime(jlong packed);

/** A new Java byte array holding \p length bytes at \p bytes, or null with an error pending. */
jbyteArray new_bytes(JNIEnv* env, const char* bytes, int32_t length);
/** Stores \p value into element 0 of the array of arrays \p holder (ignored when null). */
void set_first(JNIEnv* env, jobjectArray holder, jobject value);
/** Stores \p value into element \p index of the int array \p holder (ignored when null). */
void set_int(JNIEnv* env, jintArray holder, jint index, jint value);
void set_long(JNIEnv* env, jlongArray holder, jint index, jlong value);

/** The JNI name of a native method of org.nativesvc.Natives. */
#define NATIVES(name) JNICALL Java_org_nativesvc_Natives_##name



/** Calls \p call with the text of \p array; interface errors thrown. */
jint call_text_int(JNIEnv* env, jbyteArray array, int32_t (*call)(const char*));
/** Calls \p call with the text of \p array and \p arg. */
jint call_text_int_int(JNIEnv* env, jbyteArray array, int32_t arg,
                       int32_t (*call)(const char*, int32_t));
/** Calls \p call with the texts of \p a and \p b. */
jint call_text_text_int(JNIEnv* env, jbyteArray a, jbyteArray b, int32_t arg,
                        int32_t (*call)(const char*, const char*, int32_t));
/** A call that only fills a short output. */
jint call_out(JNIEnv* env, jbyteArray out, int32_t (*call)(char*, int32_t, int32_t*));
#endif
