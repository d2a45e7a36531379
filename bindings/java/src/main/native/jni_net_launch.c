/* JNI glue for HTTP GET (bodies copied onto the heap, or left in a library-owned text seen
 * through a direct buffer), the clock services and launching. */
#include "jni_support.h"

#include <stdatomic.h>
#include <stdint.h>

/* Bodies handed to Java and not yet freed, and their bytes: what the tests watch to see that
 * closed or dropped bodies give their memory back. */
static atomic_llong live_bodies;
static atomic_llong live_body_bytes;

/* Fetches \p url into a new library text (*body, null when none could be had) with the result
 * in *result and the first answer's status in *status. Returns nonzero when the url could not
 * be read (a Java exception is pending). */
static int fetch(JNIEnv* env, jbyteArray url, nsvc_text** body, int32_t* result, int32_t* status) {
    InText u;
    if (in_open(env, url, &u)) return 1;
    *body = nsvc_text_new();
    *status = 0;
    *result = *body == NULL ? NSVC_E_NO_MEMORY : nsvc_http_get_status(u.chars, *body, status);
    in_close(&u);
    return 0;
}

JNIEXPORT jint NATIVES(httpGet)(JNIEnv* env, jclass cls, jbyteArray url, jobjectArray out,
                                jintArray status) {
    (void)cls;
    nsvc_text* body;
    int32_t r, s;
    if (fetch(env, url, &body, &r, &s)) return 0;
    if (!NSVC_IS_INTERFACE_ERROR(r))
        set_first(env, out, new_bytes(env, nsvc_text_data(body), nsvc_text_length(body)));
    nsvc_text_free(body);
    set_int(env, status, 0, s);
    return checked(env, r);
}

JNIEXPORT jlong NATIVES(httpGetDirect)(JNIEnv* env, jclass cls, jbyteArray url,
                                       jintArray codeAndStatus) {
    (void)cls;
    nsvc_text* body;
    int32_t r, s;
    if (fetch(env, url, &body, &r, &s)) return 0;
    if (throw_if_interface_error(env, r)) {
        nsvc_text_free(body);
        return 0;
    }
    set_int(env, codeAndStatus, 0, r);
    set_int(env, codeAndStatus, 1, s);
    atomic_fetch_add(&live_bodies, 1);
    atomic_fetch_add(&live_body_bytes, nsvc_text_length(body));
    return (jlong)(intptr_t)body;
}

/* The Java sink of one httpGetTo call. A pending Java exception stops the transfer and is
 * thrown when the call returns. */
typedef struct {
    JNIEnv* env;
    jobject sink;
    jmethodID begin, piece;
} JavaSink;

static int32_t sink_begin(void* context, int32_t status, int64_t length) {
    JavaSink* j = (JavaSink*)context;
    jint stop = (*j->env)->CallIntMethod(j->env, j->sink, j->begin, (jint)status, (jlong)length);
    return (*j->env)->ExceptionCheck(j->env) ? 1 : stop;
}

static int32_t sink_piece(void* context, const void* data, int32_t size) {
    JavaSink* j = (JavaSink*)context;
    jint stop =
        (*j->env)->CallIntMethod(j->env, j->sink, j->piece, (jlong)(intptr_t)data, (jint)size);
    return (*j->env)->ExceptionCheck(j->env) ? 1 : stop;
}

JNIEXPORT jint NATIVES(httpGetTo)(JNIEnv* env, jclass cls, jbyteArray url, jobject sink,
                                  jintArray status) {
    (void)cls;
    if (sink == NULL) return checked(env, NSVC_E_ARGUMENT);
    JavaSink j = {env, sink, NULL, NULL};
    jclass type = (*env)->GetObjectClass(env, sink);
    j.begin = (*env)->GetMethodID(env, type, "begin", "(IJ)I");
    if (j.begin != NULL) j.piece = (*env)->GetMethodID(env, type, "piece", "(JI)I");
    if (j.piece == NULL) return 0; /* NoSuchMethodError pending */
    InText u;
    if (in_open(env, url, &u)) return 0;
    nsvc_http_sink callbacks = {&j, sink_begin, sink_piece};
    int32_t s = 0;
    int32_t r = nsvc_http_get_to(u.chars, &callbacks, &s);
    in_close(&u);
    if ((*env)->ExceptionCheck(env)) return 0;
    set_int(env, status, 0, s);
    return checked(env, r);
}

JNIEXPORT void NATIVES(copyBytes)(JNIEnv* env, jclass cls, jlong address, jbyteArray to,
                                  jint offset, jint size) {
    (void)cls;
    (*env)->SetByteArrayRegion(env, to, offset, size, (const jbyte*)(intptr_t)address);
}

JNIEXPORT jobject NATIVES(textBuffer)(JNIEnv* env, jclass cls, jlong text) {
    (void)cls;
    const nsvc_text* t = (const nsvc_text*)(intptr_t)text;
    /* An empty text still gets a (zero-length) buffer over its terminator. */
    return (*env)->NewDirectByteBuffer(env, (void*)nsvc_text_data(t), nsvc_text_length(t));
}

JNIEXPORT jlong NATIVES(bufferAddress)(JNIEnv* env, jclass cls, jobject buffer) {
    (void)cls;
    return (jlong)(intptr_t)(*env)->GetDirectBufferAddress(env, buffer);
}

JNIEXPORT void NATIVES(textFree)(JNIEnv* env, jclass cls, jlong text) {
    (void)env, (void)cls;
    nsvc_text* t = (nsvc_text*)(intptr_t)text;
    atomic_fetch_sub(&live_body_bytes, nsvc_text_length(t));
    atomic_fetch_sub(&live_bodies, 1);
    nsvc_text_free(t);
}

JNIEXPORT jlong NATIVES(liveBodies)(JNIEnv* env, jclass cls) {
    (void)env, (void)cls;
    return atomic_load(&live_bodies);
}

JNIEXPORT jlong NATIVES(liveBodyBytes)(JNIEnv* env, jclass cls) {
    (void)env, (void)cls;
    return atomic_load(&live_body_bytes);
}

JNIEXPORT jlong NATIVES(syncTime)(JNIEnv* env, jclass cls, jint mode, jintArray code,
                                  jobjectArray message) {
    (void)cls;
    nsvc_datetime v = {0, 0, 0, 0, 0, 0};
    nsvc_text* m = nsvc_text_new();
    int32_t r = m == NULL ? NSVC_E_NO_MEMORY : nsvc_clock_sync_time(&v, m, mode);
    if (!NSVC_IS_INTERFACE_ERROR(r))
        set_first(env, message, new_bytes(env, nsvc_text_data(m), nsvc_text_length(m)));
    nsvc_text_free(m);
    set_int(env, code, 0, checked(env, r));
    return pack_datetime(&v);
}

JNIEXPORT jlong NATIVES(nowEst)(JNIEnv* env, jclass cls) {
    (void)cls;
    nsvc_datetime v;
    checked(env, nsvc_clock_now_est(&v));
    return pack_datetime(&v);
}

JNIEXPORT jint NATIVES(estOffset)(JNIEnv* env, jclass cls) {
    (void)env, (void)cls;
    return nsvc_clock_est_offset();
}

JNIEXPORT jint NATIVES(fileLaunch)(JNIEnv* env, jclass cls, jbyteArray command, jint showErrors) {
    (void)cls;
    return call_text_int_int(env, command, showErrors, nsvc_launch_file);
}

JNIEXPORT jint NATIVES(viewInBrowser)(JNIEnv* env, jclass cls, jbyteArray target, jint wait) {
    (void)cls;
    return call_text_int_int(env, target, wait, nsvc_launch_view_in_browser);
}
