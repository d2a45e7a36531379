/* JNI glue for the date-time value, its text styles and the parsers. Values cross packed into
 * a long; every call that changes a value gives the new one back. */
#include "jni_support.h"

#include <stdint.h>

/* Passes date-time work from Java to the C interface. A value has no native object behind it: the
   six fields arrive packed in a long, are unpacked into a local struct, handed to the C call, and
   packed again if the call changed them. Texts come in through in_open and in_close, or
   call_text_int, which wraps both. Where a result goes through checked, an interface error becomes
   a pending Java exception and the returned number means nothing. */
JNIEXPORT jint NATIVES(daysInMonth)(JNIEnv* env, jclass cls, jint year, jint month) {
    (void)env, (void)cls;
    return nsvc_datetime_days_in_month(year, month);
}

JNIEXPORT jboolean NATIVES(isValidDateInt)(JNIEnv* env, jclass cls, jint date) {
    (void)env, (void)cls;
    /* A jboolean is eight bits wide, so the int is compared with 0 rather than cast: a plain cast
       would turn a result of 256 into false. */
    return nsvc_datetime_is_valid_date_int(date) != 0;
}

JNIEXPORT jboolean NATIVES(isValidTimeInt)(JNIEnv* env, jclass cls, jint time) {
    (void)env, (void)cls;
    return nsvc_datetime_is_valid_time_int(time) != 0;
}

JNIEXPORT jint NATIVES(monthName)(JNIEnv* env, jclass cls, jint month, jint abbreviated,
                                  jbyteArray out) {
    (void)cls;
    OutText o;
    /* When out_open fails it has left an OutOfMemoryError pending and holds no buffer, so the
       return needs no out_close. Otherwise the C call runs as an argument of out_close, which
       reads o.needed through the pointer after the call has set it. */
    if (out_open(env, out, &o)) return 0;
    return out_close(env, out, &o,
                     nsvc_datetime_month_name(month, abbreviated, o.chars, o.size, &o.needed));
}

JNIEXPORT jlong NATIVES(dateTimeSet)(JNIEnv* env, jclass cls, jint date, jint time,
                                     jintArray code) {
    (void)cls;
    /* The zeros give pack_datetime defined fields to read even if the call stores nothing. */
    nsvc_datetime v = {0, 0, 0, 0, 0, 0};
    set_int(env, code, 0, checked(env, nsvc_datetime_set(&v, date, time)));
    return pack_datetime(&v);
}

JNIEXPORT jlong NATIVES(dateTimeNow)(JNIEnv* env, jclass cls) {
    (void)cls;
    nsvc_datetime v;
    checked(env, nsvc_datetime_set_now(&v));
    return pack_datetime(&v);
}

JNIEXPORT jboolean NATIVES(dateTimeIsValid)(JNIEnv* env, jclass cls, jlong value) {
    (void)env, (void)cls;
    nsvc_datetime v = unpack_datetime(value);
    return nsvc_datetime_is_valid(&v) != 0;
}

JNIEXPORT jint NATIVES(dateTimeDateAsInt)(JNIEnv* env, jclass cls, jlong value, jint form) {
    (void)env, (void)cls;
    nsvc_datetime v = unpack_datetime(value);
    /* The number goes back as it comes, without checked, so no exception can arise here. */
    return nsvc_datetime_date_as_int(&v, form);
}

/* The value changes in the local copy alone. The Java side must keep the returned long, since the
   one it passed in still holds the old date. */
JNIEXPORT jlong NATIVES(dateTimeAddDays)(JNIEnv* env, jclass cls, jlong value, jint days) {
    (void)cls;
    nsvc_datetime v = unpack_datetime(value);
    checked(env, nsvc_datetime_add_days(&v, days));
    return pack_datetime(&v);
}

JNIEXPORT jlong NATIVES(dateTimeAddSeconds)(JNIEnv* env, jclass cls, jlong value, jint seconds) {
    (void)cls;
    nsvc_datetime v = unpack_datetime(value);
    checked(env, nsvc_datetime_add_seconds(&v, seconds));
    return pack_datetime(&v);
}

JNIEXPORT jint NATIVES(dateTimeWeekday)(JNIEnv* env, jclass cls, jlong value, jint mondayFirst) {
    (void)cls;
    nsvc_datetime v = unpack_datetime(value);
    return checked(env, nsvc_datetime_weekday(&v, mondayFirst));
}

JNIEXPORT jint NATIVES(dateTimeJulianDay)(JNIEnv* env, jclass cls, jlong value) {
    (void)cls;
    nsvc_datetime v = unpack_datetime(value);
    return checked(env, nsvc_datetime_julian_day(&v));
}

JNIEXPORT jint NATIVES(dateTimeCompare)(JNIEnv* env, jclass cls, jlong value, jlong other,
                                        jint fields) {
    (void)cls;
    nsvc_datetime a = unpack_datetime(value), b = unpack_datetime(other);
    /* checked reacts to interface error codes alone, so any other result, whatever its sign,
       reaches Java unchanged. */
    return checked(env, nsvc_datetime_compare(&a, &b, fields));
}

JNIEXPORT jlong NATIVES(dateTimeSecondsTo)(JNIEnv* env, jclass cls, jlong value, jlong other) {
    (void)cls;
    nsvc_datetime a = unpack_datetime(value), b = unpack_datetime(other);
    /* The count is 64 bits wide and comes back through a pointer, which leaves the int32_t return
       free for the error code. It starts at 0 so that a failed call still returns a defined number
       under the pending exception. */
    int64_t seconds = 0;
    checked(env, nsvc_datetime_seconds_to(&a, &b, &seconds));
    return seconds;
}

JNIEXPORT jfloat NATIVES(dateTimeDaysTo)(JNIEnv* env, jclass cls, jlong value, jlong other) {
    (void)cls;
    nsvc_datetime a = unpack_datetime(value), b = unpack_datetime(other);
    float days = 0;
    checked(env, nsvc_datetime_days_to(&a, &b, &days));
    return days;
}

/* A positive result is the text's length with ascii_flag's bit ORed in, so Java must take the flag
   off before using the length. Zero and negative results go back without it. */
JNIEXPORT jint NATIVES(dateTimeToText)(JNIEnv* env, jclass cls, jlong value, jint style,
                                       jbyteArray out) {
    (void)cls;
    /* Stored whole (see unpack_datetime_whole); out holds NSVC_DATETIME_TEXT_MAX bytes. */
    DateTimeWhole v = unpack_datetime_whole(value);
    /* The text is formatted on the stack and only its r characters are copied to out, without the
       terminator. */
    char text[NSVC_DATETIME_TEXT_MAX];
    int32_t r = nsvc_datetime_to_text(&v.value, style, text, sizeof text, NULL);
    if (throw_if_interface_error(env, r)) return 0;
    if (r > 0) (*env)->SetByteArrayRegion(env, out, 0, r, (const jbyte*)text);
    return r > 0 ? r | ascii_flag(text, r) : r;
}

/* Works as dateTimeToText does, but writes straight to native memory, which saves the array copy.
   Nothing checks the address: it must point to at least NSVC_DATETIME_TEXT_MAX writable bytes that
   stay allocated during the call. */
JNIEXPORT jint NATIVES(dateTimeToTextAt)(JNIEnv* env, jclass cls, jlong value, jint style,
                                         jlong address) {
    (void)cls;
    DateTimeWhole v = unpack_datetime_whole(value);
    char* text = (char*)(intptr_t)address; /* the thread's scratch: room for any style */
    int32_t r = nsvc_datetime_to_text(&v.value, style, text, NSVC_DATETIME_TEXT_MAX, NULL);
    if (throw_if_interface_error(env, r)) return 0;
    return r > 0 ? r | ascii_flag(text, r) : r;
}

JNIEXPORT jint NATIVES(parseDate)(JNIEnv* env, jclass cls, jbyteArray text) {
    (void)cls;
    /* A null array reaches the parser as a null pointer, because in_open counts null as a text and
       not as a failure. */
    return call_text_int(env, text, nsvc_datetime_parse_date);
}

JNIEXPORT jint NATIVES(parseTime)(JNIEnv* env, jclass cls, jbyteArray text) {
    (void)cls;
    return call_text_int(env, text, nsvc_datetime_parse_time);
}

JNIEXPORT jint NATIVES(parseTimeDecimal)(JNIEnv* env, jclass cls, jbyteArray text) {
    (void)cls;
    return call_text_int(env, text, nsvc_datetime_parse_time_decimal);
}

JNIEXPORT jint NATIVES(parseDateFields)(JNIEnv* env, jclass cls, jbyteArray text, jint yearField,
                                        jint monthField, jint dayField, jbyte sep) {
    (void)cls;
    InText t;
    if (in_open(env, text, &t)) return 0;
    int32_t r =
        nsvc_datetime_parse_date_fields(t.chars, yearField, monthField, dayField, (char)sep);
    /* The copy is given back before checked may throw, so the error path frees it too. */
    in_close(&t);
    return checked(env, r);
}

JNIEXPORT jlong NATIVES(dateTimeFromText)(JNIEnv* env, jclass cls, jbyteArray text,
                                          jintArray code) {
    (void)cls;
    InText t;
    nsvc_datetime v = {0, 0, 0, 0, 0, 0};
    /* This early return needs no in_close: a failed in_open leaves nothing allocated. */
    if (in_open(env, text, &t)) return 0;
    set_int(env, code, 0, checked(env, nsvc_clock_from_text(&v, t.chars)));
    in_close(&t);
    return pack_datetime(&v);
}
