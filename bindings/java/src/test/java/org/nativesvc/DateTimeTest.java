// DateTime through the binding: every text style, the arithmetic, the parsers and the errors
// a Java caller meets (bad dates and times, styles out of range, field limits).
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.DateTimeException;
import java.time.DayOfWeek;
import java.time.LocalDate;
import java.time.LocalDateTime;
import java.time.LocalTime;
import java.time.format.DateTimeFormatter;
import java.time.temporal.ChronoUnit;
import java.time.temporal.JulianFields;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class DateTimeTest {
    private static final DateTime SAMPLE = DateTime.of(20240305, 140709);

    @ParameterizedTest(name = "style {0}")
    @CsvSource(delimiter = '|', quoteCharacter = '"',
        value = {"0|20240305 14:07:09", "1|20240305", "2|14:07:09", "3|3/5/24 14:07:09", "4|3/5/24",
            "5|14:07", "6|3/5/2024", "7|02:07:09PM", "8|02:07PM", "9|3/5/2024 14:07:09",
            "10|20240305_140709", "11|140709", "12|03/05/2024", "13|03/05/2024 14:07", "14|03/05",
            "15|03/05/2024 02:07PM", "16|03/05/2024 02:07:09PM", "17|03/05/2024 14:07:09",
            "18|3/5/2024,14:07:09", "19|\"03/05/2024|14:07:09\"", "20|3/2024", "21|2024-Q1",
            "22|Mar/2024", "23|Mar/24", "24|03/05/2024,14:07:09", "25|03/05/2024,14:07", "26|3/5",
            "27|3/5/2024 14:07", "28|Mar+5%2C+2024", "29|Mar/5/2024 14:07:09", "30|2024/3/5"})
    void
    everyStyleAsTheTableGivesIt(int style, String expected) {
        assertEquals(expected, SAMPLE.toText(style));
    }

    @Test
    void valuesAreHeldAsGivenAndReportValidity() {
        DateTime feb31 = new DateTime(2024, 2, 31, 24, 0, 0);
        assertFalse(feb31.isValid());
        assertEquals("20240231 24:00:00", feb31.toText(0));
        assertEquals(0, feb31.dateAsInt());
        assertEquals("19000000 00:00:00", DateTime.EMPTY.toText(0));
        assertTrue(DateTime.EMPTY.isEmpty());
        assertTrue(SAMPLE.isValid());
        assertEquals(20240305, SAMPLE.dateAsInt());
        assertEquals(140709, SAMPLE.timeAsInt());
        assertThrows(IllegalArgumentException.class, () -> new DateTime(2156, 1, 1, 0, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> new DateTime(2024, 256, 1, 0, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> SAMPLE.toText(31));
        assertThrows(IllegalArgumentException.class, () -> SAMPLE.toText(-1));
    }

    @Test
    void badIntegersAreRefused() {
        IllegalArgumentException date =
            assertThrows(IllegalArgumentException.class, () -> DateTime.of(21560101, 0));
        assertTrue(date.getMessage().contains("Invalid Date"));
        IllegalArgumentException time =
            assertThrows(IllegalArgumentException.class, () -> DateTime.of(20240101, 240001));
        assertTrue(time.getMessage().contains("Invalid Time"));
    }

    @Test
    void arithmeticGivesNewValues() {
        DateTime d = DateTime.of(20240105, 93005);
        assertEquals("20231231 09:30:05", d.plusDays(-5).toText(0));
        assertEquals("20240105 09:30:05", d.toText(0), "the value itself is unchanged");
        assertEquals("20240106 00:00:04", d.plusSeconds(14 * 3600 + 29 * 60 + 59).toText(0));
        assertEquals(
            "19000101 09:30:05", d.plusDays(-1_000_000).toText(0), "stops at the first day");
        assertEquals(5, d.weekday(false)); // a Friday
        assertEquals(4, d.weekday(true));
        assertEquals(2451545, DateTime.of(20000101, 0).julianDay());
        DateTime later = d.plusSeconds(43200);
        assertEquals(43200, d.secondsTo(later));
        assertEquals(0.5f, d.daysTo(later));
        assertEquals(-1, d.compareTo(later));
        assertEquals(0, d.compare(later, 3), "same date when only three fields count");
        assertEquals(1, later.compareTo(d));
    }

    @Test
    void calendarHelpers() {
        assertEquals(29, DateTime.daysInMonth(2024, 2));
        assertEquals(28, DateTime.daysInMonth(1900, 2));
        assertEquals(0, DateTime.daysInMonth(2024, 13));
        assertEquals("September", DateTime.monthName(9, false));
        assertEquals("?13", DateTime.monthName(13, true));
        assertTrue(DateTime.isValidDateInt(20230231));
        assertFalse(DateTime.isValidDateInt(30000101));
        assertTrue(DateTime.isValidTimeInt(240000));
        assertFalse(DateTime.isValidTimeInt(-1));
    }

    @ParameterizedTest(name = "{0}(\"{1}\") = {2}")
    @CsvSource({"date, 24-02-29, 20240229", "date, 1/5/24, 20240105", "date, 20240105, 20240105",
        "date, 2024-13-01, -2", "date, 2024-02-32, -3", "date, nonsense, -1",
        "time, 2:30:15 PM, 143015", "time, 930, 93000", "time, 24:00, -1", "time, 10:60, -2",
        "decimal, 9.5, 93000", "decimal, 14.25, 141500", "decimal, 10:00:61, -3"})
    void
    parsers(String parser, String text, int expected) {
        int got = switch (parser) {
            case "date" -> DateTime.parseDate(text);
            case "time" -> DateTime.parseTime(text);
            default -> DateTime.parseTimeDecimal(text);
        };
        assertEquals(expected, got);
    }

    @Test
    void fieldParserAndText() {
        assertEquals(20240105, DateTime.parseDateFields("January/5/2024", 3, 1, 2, '/'));
        assertEquals(20240105, DateTime.parseDateFields("05-Jan-24", 1, 2, 3, '/'));
        assertEquals(2, DateTime.parseDateFields("2024/Foo/5", 1, 2, 3, '/'));
        DateTime.Parsed written = DateTime.fromText("2024-01-05 10:30");
        assertEquals(0, written.code());
        assertEquals("20240105 10:30:00", written.value().toText(0));
        assertEquals(0, DateTime.fromText("").code());
        assertTrue(DateTime.fromText("").value().isEmpty());
        assertEquals(-3, DateTime.fromText("whenever").code());
        DateTime now = DateTime.fromText("Now").value();
        assertTrue(Math.abs(now.secondsTo(DateTime.now())) <= 2, "Now is the local time");
    }

    @Test
    void javaTimeValuesCrossBothWaysAndTheLibraryAgreesWithJavaTime() {
        DateTimeFormatter style0 = DateTimeFormatter.ofPattern("yyyyMMdd HH:mm:ss");
        LocalDateTime[] values = {LocalDateTime.of(1900, 1, 1, 0, 0, 0),
            LocalDateTime.of(1900, 2, 28, 23, 59, 59), LocalDateTime.of(2000, 2, 29, 12, 0, 1),
            LocalDateTime.of(2024, 3, 5, 14, 7, 9), LocalDateTime.of(2100, 3, 1, 0, 0, 0),
            LocalDateTime.of(2155, 12, 31, 23, 59, 59)};
        for (LocalDateTime t : values) {
                    DateTime d = DateTime.of(t);
                    assertEquals(t, d.toLocalDateTime(), t.toString());
                    assertEquals(t.toLocalDate(), d.toLocalDate());
                    assertEquals(t.toLocalTime(), d.toLocalTime());
                    assertEquals(d, DateTime.of(t.toLocalDate(), t.toLocalTime()));
                    assertTrue(d.isValid(), t.toString());
                    assertEquals(
                        t.format(style0), d.toText(0), "the library's text is java.time's");
                    assertEquals(t.getLong(JulianFields.JULIAN_DAY), d.julianDay(), t.toString());
                    assertEquals(t.getDayOfWeek().getValue() % 7, d.weekday(false), t.toString());
                    LocalDateTime later = t.minusDays(40).plusSeconds(3601);
                    if (later.getYear() >= 1900)
                        assertEquals(
                            ChronoUnit.SECONDS.between(later, t), DateTime.of(later).secondsTo(d));
                }
                assertEquals(DayOfWeek.MONDAY.getValue() - 1,
                    DateTime.of(LocalDate.of(2024, 3, 4)).weekday(true));
                assertEquals(DateTime.of(20240305, 0), DateTime.of(LocalDate.of(2024, 3, 5)));
                assertEquals(DateTime.of(20240305, 140709),
                    DateTime.of(LocalDateTime.of(2024, 3, 5, 14, 7, 9, 999_999_999)),
                    "a fraction of a second is dropped");
        }

        @Test
        void valuesJavaTimeCannotHoldAreRefusedBothWays() {
            for (LocalDate outside : new LocalDate[] {LocalDate.of(1899, 12, 31),
                     LocalDate.of(2156, 1, 1), LocalDate.MIN, LocalDate.MAX}) {
                assertThrows(
                    IllegalArgumentException.class, () -> DateTime.of(outside), outside.toString());
            }
            record Case(String name, DateTime value, boolean dateOk, boolean timeOk) {}
            Case[] cases = {
                new Case("31 February", new DateTime(2024, 2, 31, 10, 0, 0), false, true),
                new Case("29 February 1900", new DateTime(1900, 2, 29, 0, 0, 0), false, true),
                new Case("month 13", new DateTime(2024, 13, 1, 0, 0, 0), false, true),
                new Case("the empty value", DateTime.EMPTY, false, true),
                new Case("25 o'clock", new DateTime(2024, 1, 1, 25, 0, 0), true, false),
                new Case("second 60", new DateTime(2024, 1, 1, 0, 0, 60), true, false),
            };
            for (Case c : cases) {
                assertThrows(DateTimeException.class, c.value::toLocalDateTime, c.name);
                if (c.dateOk)
                    assertEquals(LocalDate.of(c.value.year(), c.value.month(), c.value.day()),
                        c.value.toLocalDate(), c.name);
                else
                    assertThrows(DateTimeException.class, c.value::toLocalDate, c.name);
                if (c.timeOk)
                    assertEquals(LocalTime.of(c.value.hour(), c.value.minute(), c.value.second()),
                        c.value.toLocalTime(), c.name);
                else
                    assertThrows(DateTimeException.class, c.value::toLocalTime, c.name);
                assertFalse(c.value.isValid(), c.name + ": the library calls it invalid too");
            }
        }
    }
