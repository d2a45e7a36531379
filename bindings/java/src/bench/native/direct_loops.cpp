// The Java benchmark's floors: the same calls made directly in C++, and through the C interface,
// in a loop timed natively, so that the Java figures can be set against both in one run. A
// helper library of the benchmark only (it reaches the C++ interface; the binding never does).
#include <jni.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <nativesvc/ctxt.h>
#include <nativesvc/datetime.h>
#include <nativesvc/fields.h>
#include <nativesvc/nativesvc.h>

namespace {

volatile int64_t g_sink; // keeps each result alive, so no loop is optimised away

template <class Body> jlong TimeLoop(jint iterations, Body body) {
    int64_t sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (jint i = 0; i < iterations; ++i) sum += body(i);
    auto end = std::chrono::steady_clock::now();
    g_sink = sum;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_nativesvc_bench_DirectLoops_daysInMonth(JNIEnv*, jclass, jint n) {
    return TimeLoop(n, [](jint i) { return DaysInMonth(2000 + (i & 63), 1 + (i % 12)); });
}

JNIEXPORT jlong JNICALL Java_org_nativesvc_bench_DirectLoops_getField(JNIEnv* env, jclass,
                                                                      jbyteArray record, jbyte sep,
                                                                      jint field, jint n) {
    std::vector<char> rec(static_cast<size_t>(env->GetArrayLength(record)) + 1, 0);
    env->GetByteArrayRegion(record, 0, static_cast<jsize>(rec.size() - 1),
                            reinterpret_cast<jbyte*>(rec.data()));
    std::vector<char> out(rec.size()); // the record's length and one: what the binding passes
    return TimeLoop(n, [&](jint) {
        return GetField(rec.data(), static_cast<char>(sep), field, 0, out.data(),
                        static_cast<int>(out.size()));
    });
}

JNIEXPORT jlong JNICALL Java_org_nativesvc_bench_DirectLoops_toText(JNIEnv*, jclass, jint n) {
    DateTime d;
    d.Set(20240305, 140709);
    CTxt text;
    return TimeLoop(n, [&](jint i) {
        d.m_second = static_cast<BYTE>(i % 60);
        d.ToText(text, 0);
        return static_cast<int64_t>(text.Length());
    });
}

JNIEXPORT jlong JNICALL Java_org_nativesvc_bench_DirectLoops_cGetField(JNIEnv* env, jclass,
                                                                       jbyteArray record, jbyte sep,
                                                                       jint field, jint n) {
    std::vector<char> rec(static_cast<size_t>(env->GetArrayLength(record)) + 1, 0);
    env->GetByteArrayRegion(record, 0, static_cast<jsize>(rec.size() - 1),
                            reinterpret_cast<jbyte*>(rec.data()));
    std::vector<char> out(rec.size());
    return TimeLoop(n, [&](jint) {
        return nsvc_field_get(rec.data(), static_cast<char>(sep), field, 0, out.data(),
                              static_cast<int32_t>(out.size()), nullptr);
    });
}

JNIEXPORT jlong JNICALL Java_org_nativesvc_bench_DirectLoops_cToText(JNIEnv*, jclass, jint n) {
    nsvc_datetime d{124, 3, 5, 14, 7, 9};
    char out[NSVC_DATETIME_TEXT_MAX];
    return TimeLoop(n, [&](jint i) {
        d.second = static_cast<uint8_t>(i % 60);
        return nsvc_datetime_to_text(&d, 0, out, sizeof out, nullptr);
    });
}

} // extern "C"
