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
/**
 * The same six bytes written by one 64-bit store. The library reads a value with wide loads;
 * bytes stored one by one just before cannot be forwarded to such a load, and the load then
 * waits for the stores to reach the cache (about 6 ns, a third of a style-0 text).
 */
typedef union {
    nsvc_datetime value;
    uint64_t whole;
} DateTimeWhole;
DateTimeWhole unpack_datetime_whole(jlong packed);

/** A new Java byte array holding \p length bytes at \p bytes, or null with an error pending. */
jbyteArray new_bytes(JNIEnv* env, const char* bytes, int32_t length);
/** Stores \p value into element 0 of the array of arrays \p holder (ignored when null). */
void set_first(JNIEnv* env, jobjectArray holder, jobject value);
/** Stores \p value into element \p index of the int array \p holder (ignored when null). */
void set_int(JNIEnv* env, jintArray holder, jint index, jint value);
void set_long(JNIEnv* env, jlongArray holder, jint index, jlong value);

/** Natives.NON_ASCII: set in a returned length when a byte of the text is not ASCII. */
#define NON_ASCII_FLAG (1 << 30)
/** Natives.RECORD_NOT_ASCII: a String given as text holds a character outside ASCII. */
#define RECORD_NOT_ASCII ((jint)0x80000000u)

/** NON_ASCII_FLAG when a byte of the \p n bytes at \p s is not ASCII, else 0. */
jint ascii_flag(const char* s, int32_t n);

/**
 * Copies the \p length characters of \p string into \p out as ASCII bytes and a terminator,
 * in one call into the JVM. \returns 0 when a character is outside ASCII (out is then of no
 * use: the caller encodes the String with the code page instead).
 */
int string_ascii(JNIEnv* env, jstring string, jint length, char* out);

/** Working room: on the stack when small, else taken from the heap. */
typedef struct {
    char* chars;
    char local[1024];
} Scratch;
/** \returns room for \p size bytes, or null with OutOfMemoryError pending. */
char* scratch_open(JNIEnv* env, Scratch* s, size_t size);
void scratch_close(Scratch* s);

/**
 * The JNI name of a native method of org.nativesvc.Natives, or, in the second compilation of
 * the entries (NSVC_JNI_NATIVES_CLASS), of org.nativesvc.JniNatives: the class that Java 22+
 * calls instead of its own foreign-function Natives when -Dnativesvc.jni=true.
 */
#ifdef NSVC_JNI_NATIVES_CLASS
#define NATIVES(name) JNICALL Java_org_nativesvc_JniNatives_##name
#else
#define NATIVES(name) JNICALL Java_org_nativesvc_Natives_##name
#endif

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
