/* JNI glue for the registry facade (handles as 64-bit values, Windows codes as they are) and
 * the store's last message. */
#include "jni_support.h"

#include <stdatomic.h>
#include <stdlib.h>

/* Keys handed to Java and not yet closed: what the tests watch to see that dropped keys are
 * closed. */
static atomic_llong live_keys;

/* Counts a key that the call \p r gave out. */
static void count_key(int32_t r, nsvc_hkey key) {
    /* Both tests matter: a failed call gives no key to close, and a zero handle is not one Java
       would hand back. Counting either would leave liveKeys above zero for good. */
    if (r == 0 && key != 0) atomic_fetch_add(&live_keys, 1);
}

/* The result is a Windows code as it stands, with 0 for success. Only interface errors are thrown,
   so Java must look at the code before it uses the handle. */
JNIEXPORT jint NATIVES(regOpenKey)(JNIEnv* env, jclass cls, jlong root, jbyteArray subKey,
                                   jint access, jlongArray handleOut) {
    (void)cls;
    InText k;
    if (in_open(env, subKey, &k)) return 0;
    /* Starts at 0 so that a failed call which stores nothing hands Java a zero handle and not
       stack contents. */
    nsvc_hkey key = 0;
    int32_t r = nsvc_reg_open_key((nsvc_hkey)root, k.chars, 0, (uint32_t)access, &key);
    in_close(&k);
    count_key(r, key);
    /* The handle is stored before checked runs, while no exception from this call's result is
       pending. */
    set_long(env, handleOut, 0, (jlong)key);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(regCreateKey)(JNIEnv* env, jclass cls, jlong root, jbyteArray subKey,
                                     jint access, jlongArray handleOut) {
    (void)cls;
    InText k;
    if (in_open(env, subKey, &k)) return 0;
    nsvc_hkey key = 0;
    uint32_t disposition = 0;
    int32_t r = nsvc_reg_create_key((nsvc_hkey)root, k.chars, 0, NULL, 0, (uint32_t)access, &key,
                                    &disposition);
    in_close(&k);
    count_key(r, key);
    set_long(env, handleOut, 0, (jlong)key);
    /* The second slot is optional: set_long skips an index past the end, so an array of one
       element receives the handle alone. */
    set_long(env, handleOut, 1, (jlong)disposition);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(regQueryValue)(JNIEnv* env, jclass cls, jlong key, jbyteArray name,
                                      jintArray typeAndLength, jbyteArray data) {
    (void)cls;
    InText n;
    if (in_open(env, name, &n)) return 0;
    /* A null or empty array gives capacity 0 and a null buffer, so the call can report type and
       length but has nowhere to put data. */
    jsize capacity = data == NULL ? 0 : (*env)->GetArrayLength(env, data);
    uint8_t* buffer = capacity > 0 ? malloc((size_t)capacity) : NULL;
    uint32_t type = 0, length = (uint32_t)capacity;
    /* A failed malloc is turned into a result code here, so it takes the same way out as other
       errors: the name is closed, and checked throws at the end. */
    int32_t r = capacity > 0 && buffer == NULL
                    ? NSVC_E_NO_MEMORY
                    : nsvc_reg_query_value((nsvc_hkey)key, n.chars, NULL, &type, buffer, &length);
    in_close(&n);
    /* Only the bytes the call reports are copied: with a capacity of 16 and a length of 4, the
       last 12 bytes of data keep what they held. */
    if (r == 0 && buffer != NULL && length <= (uint32_t)capacity)
        (*env)->SetByteArrayRegion(env, data, 0, (jsize)length, (const jbyte*)buffer);
    free(buffer);
    set_int(env, typeAndLength, 0, (jint)type);
    set_int(env, typeAndLength, 1, (jint)length);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(regSetValue)(JNIEnv* env, jclass cls, jlong key, jbyteArray name, jint type,
                                    jbyteArray data, jint length) {
    (void)cls;
    InText n;
    if (in_open(env, name, &n)) return 0;
    jbyte* bytes = data == NULL ? NULL : (*env)->GetByteArrayElements(env, data, NULL);
    int32_t r = nsvc_reg_set_value((nsvc_hkey)key, n.chars, 0, (uint32_t)type,
                                   (const uint8_t*)bytes, (uint32_t)length);
    /* JNI_ABORT frees the elements without copying them back, which is enough because the call
       only reads them. */
    if (bytes != NULL) (*env)->ReleaseByteArrayElements(env, data, bytes, JNI_ABORT);
    in_close(&n);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(regDeleteKey)(JNIEnv* env, jclass cls, jlong root, jbyteArray subKey) {
    (void)cls;
    InText k;
    if (in_open(env, subKey, &k)) return 0;
    int32_t r = nsvc_reg_delete_key((nsvc_hkey)root, k.chars);
    in_close(&k);
    return checked(env, r);
}

JNIEXPORT jint NATIVES(regCloseKey)(JNIEnv* env, jclass cls, jlong key) {
    (void)cls;
    /* Balances the add in count_key, so a key counted there has to come through here exactly once
       for liveKeys to fall back. */
    atomic_fetch_sub(&live_keys, 1);
    return checked(env, nsvc_reg_close_key((nsvc_hkey)key));
}

JNIEXPORT jlong NATIVES(liveKeys)(JNIEnv* env, jclass cls) {
    (void)env, (void)cls;
    return atomic_load(&live_keys);
}

JNIEXPORT jint NATIVES(storeMessage)(JNIEnv* env, jclass cls, jbyteArray out) {
    (void)cls;
    return call_out(env, out, nsvc_regstore_message);
}

/* The glue keeps no record of the lock being held, so pairing this with storeUnlock is up to the
   Java caller. */
JNIEXPORT jint NATIVES(storeLock)(JNIEnv* env, jclass cls) {
    (void)cls;
    return checked(env, nsvc_regstore_lock());
}

JNIEXPORT jint NATIVES(storeUnlock)(JNIEnv* env, jclass cls) {
    (void)cls;
    return checked(env, nsvc_regstore_unlock());
}
