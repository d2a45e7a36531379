// An immutable date and time of day to the second, without zone, as the library's six-byte
// value holds it: its arithmetic, its 31 text styles and the parsers, all done by the library.
package org.nativesvc;

import static org.nativesvc.NativeText.b;
import static org.nativesvc.NativeText.z;

import java.time.LocalDate;
import java.time.LocalDateTime;
import java.time.LocalTime;
import java.util.Objects;

/**
 * A date and time of day to the second (years 1900..2155). Values need not be valid: 31
 * February can be held, and {@link #isValid()} then says false. All zero is the empty value.
 *
 * <pre>{@code
 * DateTime d = DateTime.of(20240105, 93005);  // 2024-01-05 09:30:05
 * d.plusDays(-5).toText(0);                   // "20231231 09:30:05"
 * }</pre>
 *
 * @param year 1900..2155
 * @param month 0..255 (1..12 when valid)
 * @param day 0..255
 * @param hour 0..255
 * @param minute 0..255
 * @param second 0..255
 */
public record DateTime(int year, int month, int day, int hour, int minute, int second)
    implements Comparable<DateTime> {
    /** The longest text of any style, and more. */
    static final int TEXT_MAX = 32;

    /** The empty value. */
    public static final DateTime EMPTY = new DateTime(1900, 0, 0, 0, 0, 0);

    /** {@link #fromText} code: read. */
    public static final int OK = 0;
    /** Codes of {@link #fromText}, {@link #parseDate} and {@link #parseTime}: a bad field. */
    public static final int BAD_DATE = -1, BAD_TIME = -2, NOT_A_DATE_TIME = -3;
    /** Codes of {@link #parseDate}: a bad year, month or day. */
    public static final int BAD_YEAR = -1, BAD_MONTH = -2, BAD_DAY = -3;
    /** Codes of {@link #parseTime} and {@link #parseTimeDecimal}: a bad field. */
    public static final int BAD_HOUR = -1, BAD_MINUTE = -2, BAD_SECOND = -3;
    /** Codes of {@link #parseDateFields}: a bad year, month or day field. */
    public static final int FIELD_BAD_YEAR = 1, FIELD_BAD_MONTH = 2, FIELD_BAD_DAY = 3;

    public DateTime {
        if (year < 1900 || year > 2155)
            throw new IllegalArgumentException("year " + year);
        for (int f : new int[] {month, day, hour, minute, second}) {
            if (f < 0 || f > 255)
                throw new IllegalArgumentException("field " + f);
        }
    }

    /**
     * The value of a date integer yyyymmdd and a time integer hhmmss (range-checked only).
     *
     * @throws IllegalArgumentException for a date outside 19000101..21551231 or a bad time
     */
    public static DateTime of(int date, int time) {
        int[] code = new int[1];
        long packed = Natives.dateTimeSet(date, time, code);
        if (code[0] == -1)
            throw new IllegalArgumentException("Invalid Date: " + date);
        if (code[0] == -2)
            throw new IllegalArgumentException("Invalid Time: " + time);
        return unpack(packed);
    }

    /**
     * The value of a java.time date-time, to the second (a fraction of a second is dropped).
     *
     * @throws IllegalArgumentException for a year outside 1900..2155
     */
    public static DateTime of(LocalDateTime value) {
        Objects.requireNonNull(value, "value");
        return new DateTime(value.getYear(), value.getMonthValue(), value.getDayOfMonth(),
            value.getHour(), value.getMinute(), value.getSecond());
    }

    /** The value of a date at midnight. @throws IllegalArgumentException as above */
    public static DateTime of(LocalDate date) {
        return of(Objects.requireNonNull(date, "date").atStartOfDay());
    }

    /** The value of a date and a time of day. @throws IllegalArgumentException as above */
    public static DateTime of(LocalDate date, LocalTime time) {
        return of(LocalDateTime.of(
            Objects.requireNonNull(date, "date"), Objects.requireNonNull(time, "time")));
    }

    /**
     * This value as a java.time date-time.
     *
     * @throws java.time.DateTimeException for a value java.time cannot hold: an invalid one
     *     (31 February, 25 o'clock, the empty value)
     */
    public LocalDateTime toLocalDateTime() {
        return LocalDateTime.of(toLocalDate(), toLocalTime());
    }

    /** The date part. @throws java.time.DateTimeException for an invalid date */
    public LocalDate toLocalDate() {
        return LocalDate.of(year, month, day);
    }

    /** The time of day. @throws java.time.DateTimeException for an invalid time */
    public LocalTime toLocalTime() {
        return LocalTime.of(hour, minute, second);
    }

    /** The current local time. */
    public static DateTime now() {
        return unpack(Natives.dateTimeNow());
    }

    /**
     * Reads a date and time as the clock keywords and written forms give it: "" (empty),
     * "Now", "Today", "NowEST", "TodayEST", "LIVE", "2024-01-05 10:30", "1/5/2024 2:30 PM"...
     *
     * @return code 0 with the value; -1 bad date, -2 bad time, -3 neither keyword nor number
     *     (the value then empty)
     */
    public static Parsed fromText(String text) {
        int[] code = new int[1];
        long packed = Natives.dateTimeFromText(z(Objects.requireNonNull(text, "text")), code);
        return new Parsed(code[0], unpack(packed));
    }

    /** The outcome of {@link #fromText}: the library's code and the value it set. */
    public record Parsed(int code, DateTime value) {}

    /** true when all six fields are 0 (the year 1900 counting as 0). */
    public boolean isEmpty() {
        return equals(EMPTY);
    }

    /** true when month, day, hour, minute and second are in range for the date. */
    public boolean isValid() {
        return Natives.dateTimeIsValid(pack());
    }

    /** yyyymmdd, or 0 when the value is invalid. */
    public int dateAsInt() {
        return Natives.dateTimeDateAsInt(pack(), 0);
    }

    /** hhmmss, valid or not. */
    public int timeAsInt() {
        return hour * 10000 + minute * 100 + second;
    }

    /** Moved by n days; the time of day stays, the date stops at the years a value holds. */
    public DateTime plusDays(int n) {
        return unpack(Natives.dateTimeAddDays(pack(), n));
    }

    /** Moved by n seconds across days as needed. */
    public DateTime plusSeconds(int n) {
        return unpack(Natives.dateTimeAddSeconds(pack(), n));
    }

    /** Sunday 0 .. Saturday 6, or with {@code mondayFirst} Monday 0 .. Sunday 6. */
    public int weekday(boolean mondayFirst) {
        return Natives.dateTimeWeekday(pack(), mondayFirst ? 1 : 0);
    }

    /** Julian day number of the date: 2000-01-01 is 2451545. */
    public int julianDay() {
        return Natives.dateTimeJulianDay(pack());
    }

    /** Field by field, the first {@code fieldCount} fields (1..5; else all six): -1, 0 or 1. */
    public int compare(DateTime other, int fieldCount) {
        return Natives.dateTimeCompare(pack(), other.pack(), fieldCount);
    }

    @Override
    public int compareTo(DateTime other) {
        return compare(other, 6);
    }

    /** Seconds from this value to {@code other} (positive when other is later). */
    public long secondsTo(DateTime other) {
        return Natives.dateTimeSecondsTo(pack(), other.pack());
    }

    /** Days from this value to {@code other}, in single precision: 12 hours is 0.5. */
    public float daysTo(DateTime other) {
        return Natives.dateTimeDaysTo(pack(), other.pack());
    }

    /**
     * The value written in text style 0..30 ("20231231 09:30:05" for style 0).
     *
     * @throws IllegalArgumentException for a style above 30
     */
    public String toText(int style) {
        if (style < 0 || style > 30)
            throw new IllegalArgumentException("style " + style);
        // Every style fits the scratch, so one call always gives the whole text.
        Scratch scratch = Scratch.get();
        return scratch.text(Natives.dateTimeToTextAt(pack(), style, scratch.address));
    }

    /** 28 to 31 by the Gregorian leap rule, or 0 for a month outside 1..12. */
    public static int daysInMonth(int year, int month) {
        return Natives.daysInMonth(year, month);
    }

    /** true when 19000101 &lt;= date &lt;= 29991231 (a range test only). */
    public static boolean isValidDateInt(int date) {
        return Natives.isValidDateInt(date);
    }

    /** true when 0 &lt;= time &lt;= 240000 (a range test only). */
    public static boolean isValidTimeInt(int time) {
        return Natives.isValidTimeInt(time);
    }

    /** "January".."December" ("Jan".."Dec" abbreviated), or "?13" and the like outside 1..12. */
    public static String monthName(int month, boolean abbreviated) {
        return Buffers.text(out -> Natives.monthName(month, abbreviated ? 1 : 0, out));
    }

    /** A date as people type it: the date integer, or -1 bad year, -2 bad month, -3 bad day. */
    public static int parseDate(String text) {
        return Natives.parseDate(z(text));
    }

    /** A time "h:m[:s] [PM]" or a number: the time integer, or -1, -2, -3 for a bad field. */
    public static int parseTime(String text) {
        return Natives.parseTime(z(text));
    }

    /** A date from fields of a record: the date integer, or 1 bad year, 2 bad month, 3 bad day. */
    public static int parseDateFields(
        String text, int yearField, int monthField, int dayField, char separator) {
        return Natives.parseDateFields(z(text), yearField, monthField, dayField, b(separator));
    }

    /** As {@link #parseTime} without "PM", a number may carry a fraction of an hour ("9.5"). */
    public static int parseTimeDecimal(String text) {
        return Natives.parseTimeDecimal(z(text));
    }

    /** The six bytes in file order, the first in the highest used byte. */
    long pack() {
        return ((long) (year - 1900) << 40) | ((long) month << 32) | ((long) day << 24)
            | ((long) hour << 16) | ((long) minute << 8) | second;
    }

    static DateTime unpack(long p) {
        return new DateTime((int) (p >>> 40 & 0xFF) + 1900, (int) (p >>> 32 & 0xFF),
            (int) (p >>> 24 & 0xFF), (int) (p >>> 16 & 0xFF), (int) (p >>> 8 & 0xFF),
            (int) (p & 0xFF));
    }
}
