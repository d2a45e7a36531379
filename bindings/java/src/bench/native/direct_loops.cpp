// The Java benchmark's floor: the same calls made directly in C++ in a loop, timed natively, so
// that the Java figures can be set against direct C++ in one run. A helper library of the
// benchmark only (it reaches the C++ interface, which the binding's glue never does).
#include <jni.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <nativesvc/ctxt.h>
#include <nativesvc/datetime.h>
#include <nativesvc/fields.h>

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
    char out[256];
    return TimeLoop(n, [&](jint) {
        return GetField(rec.data(), static_cast<char>(sep), field, 0, out, sizeof out);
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

} // extern "C"
