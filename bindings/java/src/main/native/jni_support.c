/* The JNI glue's shared helpers: copying texts in and out, date-time packing, and interface
 * errors as NativeServiceException. Texts are copied rather than pinned, so a call that
 * blocks (a download, a waited-for program) never holds the garbage collector up. */
#include "jni_support.h"

#include <stdlib.h>
#include <string.h>

/* Gives the rest of the glue its way of moving data between Java and C. A text takes a fixed array
   inside its holder when it fits and the heap when it does not, and the matching close tells the
   two apart by comparing pointers. An open that fails leaves a Java exception pending, so callers
   return at once. The call_ helpers bundle open, call, close and error check for common
   signatures. */
static void throw_oom(JNIEnv* env) {
    jclass cls = (*env)->FindClass(env, "java/lang/OutOfMemoryError");
    if (cls != NULL) (*env)->ThrowNew(env, cls, "nativesvc: native buffer");
}

/* Returns local when size fits, the exact size included, and otherwise a heap block that the
   caller must free. Null means an OutOfMemoryError has been raised. */
static char* take(JNIEnv* env, char* local, size_t localSize, size_t size) {
    if (size <= localSize) return local;
    char* p = malloc(size);
    if (p == NULL) throw_oom(env);
    return p;
}

jint ascii_flag(const char* s, int32_t n) {
    unsigned char any = 0;
    for (int32_t i = 0; i < n; ++i) any |= (unsigned char)s[i]; /* no early exit: vectorised */
    /* ORing keeps any high bit seen: 0x41 and 0xC3 give 0xC3, whose 0x80 bit is set, so the flag
       is returned. An empty text gives 0. */
    return (any & 0x80) != 0 ? NON_ASCII_FLAG : 0;
}

/* Returns 1 only if every unit is below 0x80. On 0 the content of out is not to be used: it may be
   untouched, or hold units cut to their low byte. out needs length + 1 bytes. */
int string_ascii(JNIEnv* env, jstring string, jint length, char* out) {
    /* One copy of the UTF-16 units (short ones on the stack), then narrowed into out. */
    jchar units[512];
    jchar* u = length <= 512 ? units : malloc((size_t)length * sizeof(jchar));
    if (u == NULL) return 0; /* the caller's encoding path reports the shortage */
    (*env)->GetStringRegion(env, string, 0, length, u);
    jchar any = 0;
    for (jint i = 0; i < length; ++i) {
        any |= u[i];
        out[i] = (char)u[i];
    }
    out[length] = 0;
    if (u != units) free(u);
    /* Tests all units at once: 0x41 and 0x20AC OR to 0x20ED, which has bits in 0xFF80, so the
       answer is 0. */
    return (any & 0xFF80) == 0;
}

char* scratch_open(JNIEnv* env, Scratch* s, size_t size) {
    s->chars = take(env, s->local, sizeof s->local, size);
    return s->chars;
}

/* Also works after a failed open, as free accepts null. Clearing the pointer makes a second close
   harmless. */
void scratch_close(Scratch* s) {
    if (s->chars != s->local) free(s->chars);
    s->chars = NULL;
}

/* Returns nonzero only when memory ran out. A null array is a success with null chars, so the C
   function sees Java's null as a null pointer. */
int in_open(JNIEnv* env, jbyteArray array, InText* text) {
    text->chars = NULL;
    if (array == NULL) return 0;
    jsize n = (*env)->GetArrayLength(env, array);
    /* The Java side ends every text with a zero; one more keeps a stray array terminated. */
    text->chars = take(env, text->local, sizeof text->local, (size_t)n + 1);
    if (text->chars == NULL) return -1;
    (*env)->GetByteArrayRegion(env, array, 0, n, (jbyte*)text->chars);
    text->chars[n] = 0;
    return 0;
}

void in_close(InText* text) {
    if (text->chars != NULL && text->chars != text->local) free(text->chars);
    text->chars = NULL;
}

int out_open(JNIEnv* env, jbyteArray array, OutText* out) {
    jsize n = array == NULL ? 0 : (*env)->GetArrayLength(env, array);
    /* One byte more than the array holds, for the terminator that never goes to Java. A null array
       leaves room for the terminator alone. */
    out->size = (int32_t)n + 1;
    /* Stays 0 if the call never sets it, and out_close then copies nothing. */
    out->needed = 0;
    out->chars = take(env, out->local, sizeof out->local, (size_t)out->size);
    return out->chars == NULL ? -1 : 0;
}

/* Must follow each successful out_open once, whatever the result, because it also frees the
   buffer. needed counts the terminator, hence the needed - 1 bytes copied. */
jint out_close(JNIEnv* env, jbyteArray array, OutText* out, int32_t result) {
    jint back = result;
    if (result == NSVC_E_BUFFER_TOO_SMALL) {
        /* Encodes the length as -length - 1, so that even length 0 would be negative. A text of
           300 characters has needed 301 and gives -301, from which Java gets 300 back. */
        back = -(out->needed - 1) - 1;
    } else if (throw_if_interface_error(env, result)) {
        back = 0;
    } else if (array != NULL && out->needed > 1) {
        (*env)->SetByteArrayRegion(env, array, 0, out->needed - 1, (const jbyte*)out->chars);
    }
    if (out->chars != out->local) free(out->chars);
    return back;
}

int throw_if_interface_error(JNIEnv* env, int32_t code) {
    if (!NSVC_IS_INTERFACE_ERROR(code)) return 0;
    jclass cls = (*env)->FindClass(env, "org/nativesvc/NativeServiceException");
    /* FindClass has already left its own exception pending, so the caller is still told that one
       was thrown. */
    if (cls == NULL) return 1;
    jmethodID init = (*env)->GetMethodID(env, cls, "<init>", "(ILjava/lang/String;)V");
    const char* name = nsvc_error_name(code);
    jstring message = (*env)->NewStringUTF(env, name != NULL ? name : "nativesvc error");
    if (init == NULL || message == NULL) return 1;
    jobject error = (*env)->NewObject(env, cls, init, (jint)code, message);
    if (error != NULL) (*env)->Throw(env, (jthrowable)error);
    return 1;
}

/* A 0 from here may be a real result or an error. Java never confuses them, since the exception is
   thrown as soon as the native method returns. */
jint checked(JNIEnv* env, int32_t code) {
    return throw_if_interface_error(env, code) ? 0 : code;
}

/* One byte per field with the year highest: fields 1, 2, 3, 4, 5, 6 pack to 0x010203040506. The
   two top bytes stay zero. */
jlong pack_datetime(const nsvc_datetime* v) {
    return ((jlong)v->year << 40) | ((jlong)v->month << 32) | ((jlong)v->day << 24) |
           ((jlong)v->hour << 16) | ((jlong)v->minute << 8) | (jlong)v->second;
}

nsvc_datetime unpack_datetime(jlong p) {
    nsvc_datetime v;
    v.year = (uint8_t)(p >> 40);
    v.month = (uint8_t)(p >> 32);
    v.day = (uint8_t)(p >> 24);
    v.hour = (uint8_t)(p >> 16);
    v.minute = (uint8_t)(p >> 8);
    v.second = (uint8_t)p;
    return v;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "unpack_datetime_whole assumes a little-endian target"
#endif

DateTimeWhole unpack_datetime_whole(jlong p) {
    /* File order in memory is year first: the packed bytes reversed (little-endian targets). */
    uint64_t u = (uint64_t)p;
    DateTimeWhole v;
    /* Builds all six fields as one integer, so that they reach memory in a single store.
       0x010203040506 becomes 0x060504030201, which a little-endian machine lays out as 01 02 03 04
       05 06, year first. */
    v.whole = ((u >> 40) & 0xFF) | ((u >> 24) & 0xFF00) | ((u >> 8) & 0xFF0000) |
              ((u << 8) & 0xFF000000) | ((u << 24) & 0xFF00000000) | ((u << 40) & 0xFF0000000000);
    return v;
}

/* Returns null with an exception pending if Java has no memory for the array. For length 0, bytes
   is not read. */
jbyteArray new_bytes(JNIEnv* env, const char* bytes, int32_t length) {
    jbyteArray array = (*env)->NewByteArray(env, length);
    if (array != NULL && length > 0)
        (*env)->SetByteArrayRegion(env, array, 0, length, (const jbyte*)bytes);
    return array;
}

void set_first(JNIEnv* env, jobjectArray holder, jobject value) {
    if (holder != NULL && (*env)->GetArrayLength(env, holder) > 0)
        (*env)->SetObjectArrayElement(env, holder, 0, value);
}

/* A null or too short holder is skipped without an error, which lets a Java caller leave out
   results it does not want. */
void set_int(JNIEnv* env, jintArray holder, jint index, jint value) {
    if (holder != NULL && (*env)->GetArrayLength(env, holder) > index)
        (*env)->SetIntArrayRegion(env, holder, index, 1, &value);
}

void set_long(JNIEnv* env, jlongArray holder, jint index, jlong value) {
    if (holder != NULL && (*env)->GetArrayLength(env, holder) > index)
        (*env)->SetLongArrayRegion(env, holder, index, 1, &value);
}

/* Runs when Java loads the library. The major version sits above the low 16 bits, so 0x00020005
   counts as 2. On a mismatch JNI_ERR makes the load itself fail, before any native method can run. */
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
    (void)vm;
    (void)reserved;
    /* The glue was compiled against this major version of the interface. */
    if ((nsvc_abi_version() >> 16) != NSVC_C_ABI_VERSION_MAJOR) return JNI_ERR;
    return JNI_VERSION_1_8;
}

jint call_text_int(JNIEnv* env, jbyteArray array, int32_t (*call)(const char*)) {
    InText t;
    if (in_open(env, array, &t)) return 0;
    int32_t r = call(t.chars);
    in_close(&t);
    return checked(env, r);
}

jint call_text_int_int(JNIEnv* env, jbyteArray array, int32_t arg,
                       int32_t (*call)(const char*, int32_t)) {
    InText t;
    if (in_open(env, array, &t)) return 0;
    int32_t r = call(t.chars, arg);
    in_close(&t);
    return checked(env, r);
}

jint call_text_text_int(JNIEnv* env, jbyteArray a, jbyteArray b, int32_t arg,
                        int32_t (*call)(const char*, const char*, int32_t)) {
    InText ta, tb;
    if (in_open(env, a, &ta)) return 0;
    /* Only the first text needs closing here, because a failed in_open holds no memory. */
    if (in_open(env, b, &tb)) {
        in_close(&ta);
        return 0;
    }
    int32_t r = call(ta.chars, tb.chars, arg);
    in_close(&tb);
    in_close(&ta);
    return checked(env, r);
}

jint call_out(JNIEnv* env, jbyteArray out, int32_t (*call)(char*, int32_t, int32_t*)) {
    OutText o;
    if (out_open(env, out, &o)) return 0;
    /* The call is an argument, so it has finished and set o.needed before out_close starts to read
       it. */
    return out_close(env, out, &o, call(o.chars, o.size, &o.needed));
}
