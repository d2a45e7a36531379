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
 * in *result. Returns nonzero when the url could not be read (a Java exception is pending). */
static int fetch(JNIEnv* env, jbyteArray url, nsvc_text** body, int32_t* result) {
    InText u;
    if (in_open(env, url, &u)) return 1;
    *body = nsvc_text_new();
    *result = *body == NULL ? NSVC_E_NO_MEMORY : nsvc_http_get(u.chars, *body);
    in_close(&u);
    return 0;
}

JNIEXPORT jint NATIVES(httpGet)(JNIEnv* env, jclass cls, jbyteArray url, jobjectArray out) {
    (void)cls;
    nsvc_text* body;
    int32_t r;
    if (fetch(env, url, &body, &r)) return 0;
    if (!NSVC_IS_INTERFACE_ERROR(r))
        set_first(env, out, new_bytes(env, nsvc_text_data(body), nsvc_text_length(body)));
    nsvc_text_free(body);
    return checked(env, r);
}

JNIEXPORT jlong NATIVES(httpGetDirect)(JNIEnv* env, jclass cls, jbyteArray url, jintArray code) {
    (void)cls;
    nsvc_text* body;
    int32_t r;
    if (fetch(env, url, &body, &r)) return 0;
    if (throw_if_interface_error(env, r)) {
        nsvc_text_free(body);
        return 0;
    }
    set_int(env, code, 0, r);
    atomic_fetch_add(&live_bodies, 1);
    atomic_fetch_add(&live_body_bytes, nsvc_text_length(body));
    return (jlong)(intptr_t)body;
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
