// The Java benchmark's floors: the same calls made directly in C++, and through the C interface,
// in a loop timed natively, so that the Java figures can be set against both in one run. A
// helper library of the benchmark only (it reaches the C++ interface; the binding never does).
#include <jni.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include <nativesvc/ctxt.h>
#include <nativesvc/datetime.h>
#include <nativesvc/fields.h>
#include <nativesvc/nativesvc.h>

namespace {

volatile int64_t g_sink; // keeps each result alive, so no loop is optimised away

template <class Body>
jlong TimeLoop(jint iterations, Body body) {
    int64_t sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (jint i = 0; i < iterations; ++i) sum += body(i);
    auto end = std::chrono::steady_clock::now();
    g_sink = sum;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

// The values both ToText loops format in turn, prepared before the loop as bench/capi_bench
// does: a value whose bytes were stored one by one just before the call costs the C entry a
// failed store-to-load forwarding (its wide load of the six bytes), which is the caller's
// pattern, not the interface's cost.
const std::array<DateTime, 256>& Values() {
    static const std::array<DateTime, 256> values = [] {
        std::array<DateTime, 256> v;
        for (size_t i = 0; i < v.size(); ++i) v[i].Set(20240305, 140700 + static_cast<int>(i % 60));
        return v;
    }();
    return values;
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
    const std::array<DateTime, 256>& values = Values();
    CTxt text; // reused, as a caller formatting many values keeps one text
    return TimeLoop(n, [&](jint i) {
        values[static_cast<size_t>(i) & 255].ToText(text, 0);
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
    std::array<nsvc_datetime, 256> values;
    for (size_t k = 0; k < values.size(); ++k) {
        const DateTime& d = Values()[k];
        values[k] = nsvc_datetime{d.m_year, d.m_month, d.m_day, d.m_hour, d.m_minute, d.m_second};
    }
    char out[NSVC_DATETIME_TEXT_MAX];
    return TimeLoop(n, [&](jint i) {
        return nsvc_datetime_to_text(&values[static_cast<size_t>(i) & 255], 0, out, sizeof out,
                                     nullptr);
    });
}

} // extern "C"
