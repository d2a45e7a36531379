// Fields, comparison, search and the file chores through the binding, with texts outside
// ASCII crossing in the system code page (the test JVM runs with CP1252 as its code page).
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class FieldsTest {
    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @ParameterizedTest(name = "get(\"{0}\", {1}, {2}, {3})")
    @CsvSource(delimiter = '|',
        value = {"a,b,c|,|2|99|3|b,c", "a,b,c|,|-1|0|1|c", "a,b,c|,|5|0|-2|", "a,b,c|,|3|1|-1|",
            "Software\\Vendor\\Tool|\\|-1|-1|4|Tool", "'  x   y  '|' '|2|0|2|'y '",
            "café;€uro;ü|;|2|0|4|€uro"})
    void
    getField(String record, char separator, int from, int to, int code, String text) {
        TextResult r = Fields.get(record, separator, from, to);
        assertEquals(code, r.code());
        assertEquals(text == null ? "" : text, r.text());
    }

    @Test
    void fieldNumbersAtTheEndsOfInt() {
        // Fields count from 1 and negative numbers from the end, so a number whose magnitude
        // passes the field count names no field, however large: for "a,b,c" (three fields) a
        // first field of MIN or MAX gives -2, never the whole record.
        final int min = Integer.MIN_VALUE;
        final int max = Integer.MAX_VALUE;
        record Case(int from, int to, int code, String text) {}
        Case[] cases = {
            new Case(min, max, -2, ""),
            new Case(max, min, -1, ""), // reversed before any adjustment
            new Case(min, min, -2, ""),
            new Case(max, max, -2, ""),
            new Case(min, 0, -2, ""),
            new Case(max, 0, -2, ""),
            new Case(min, -1, -2, ""),
            new Case(min, 1, -2, ""),
            new Case(min + 1, max, -2, ""),
            new Case(-4, max, -2, ""),
            new Case(-1, min, -1, ""),
            new Case(1, min, -1, ""),
            new Case(0, max, 5, "a,b,c"), // `to` clamps to the last field
            new Case(1, max, 5, "a,b,c"),
            new Case(-3, max, 5, "a,b,c"),
            new Case(-1, max, 1, "c"),
            new Case(99, max, 1, "c"),
            new Case(-99, max, 5, "a,b,c"),
            new Case(0, min, 1, "a"), // `to` clamps to the first field
            new Case(-1, 0, 1, "c"),
            new Case(0, -1, 5, "a,b,c"),
            new Case(0, 0, 0, ""),
        };
        byte[] bytes = "a,b,c".getBytes(java.nio.charset.StandardCharsets.US_ASCII);
        List<Executable> checks = new ArrayList<>();
        for (Case c : cases) {
            TextResult want = new TextResult(c.code(), c.text());
            String where = "get(\"a,b,c\", " + c.from() + ", " + c.to() + ")";
            checks.add(() -> assertEquals(want, Fields.get("a,b,c", ',', c.from(), c.to()), where));
            checks.add(()
                           -> assertEquals(want, Fields.get(bytes, (byte) ',', c.from(), c.to()),
                               where + " bytes"));
        }
        // A single field (k, k): 0 for one that does not exist.
        checks.add(() -> assertEquals(0, Fields.getInt("1,2,3", ',', min), "getInt MIN"));
        checks.add(() -> assertEquals(0, Fields.getInt("1,2,3", ',', max), "getInt MAX"));
        checks.add(() -> assertEquals(3, Fields.getInt("1,2,3", ',', -1), "getInt -1"));
        checks.add(() -> assertEquals(0, Fields.getInt("1,2,3", ',', 0), "getInt 0"));
        assertAll(checks); // every case reported, not only the first that fails
    }

    @Test
    void countsAndIntegers() {
        assertEquals(2, Fields.count("a,b,", ','));
        assertEquals(2, Fields.count("  a b  ", ' '));
        assertEquals(0, Fields.count(null, ','));
        assertEquals(42, Fields.getInt("x;42;y", ';', 2));
        assertEquals(0, Fields.getInt("x;;y", ';', 2));
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void comparisonAndSearchIgnoreAsciiCaseOnly() {
        assertEquals(0, Fields.compare("ABC", "abc", 1));
        assertEquals(2, Fields.compare("ab", "abc", 1));
        assertEquals(0, Fields.compare("ab", "ABC", 2));
        assertEquals(3, Fields.compare(null, "abc", 1));
        assertEquals(1, Fields.compare("É", "é", 1), "letters outside ASCII keep their case");
        assertEquals(0, Fields.compare("é", "é", 1));
        assertEquals(5, Fields.find("Zürich Zoo", "h z"), "indexes count bytes of the code page");
        assertEquals(-1, Fields.find("abc", null));
        assertEquals(1, Fields.findChar('€', "x€"));
        assertEquals(-1, Fields.findChar('q', "abc"));
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void textsCrossInTheSystemCodePage() {
        Charset cs = Charset.forName(System.getProperty("native.encoding"));
        assertEquals(1, "€".getBytes(cs).length, "the test JVM runs with a single-byte code page");
        // The library sees one byte per character: "café" is four characters long to it.
        assertEquals("é", Fields.get("café", 'f', 2, 0).text());
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void asciiRecordsAndCodePageRecordsCutAlike() {
        // An ASCII String is read by the glue as it is; any other goes through the code page.
        assertEquals(
            "abc", Fields.get("café;abc", ';', 2, 0).text(), "ASCII field of a code-page record");
        assertEquals("b", Fields.get("a,b\u0000,c", ',', 2, 99).text(), "a NUL ends the record");
        assertEquals("?", Fields.get("\u03a9,b", ',', 1, 0).text(), "outside the code page: '?'");
        String tail = ",tail-"
            + "y".repeat(700);
        TextResult longField = Fields.get("x".repeat(600) + tail, ',', 2, 0);
        assertEquals(tail.length() - 1, longField.code());
        assertEquals(tail.substring(1), longField.text());
        Charset cs = Charset.forName(System.getProperty("native.encoding"));
        byte[] bytes = "é,ü€".getBytes(cs);
        assertEquals(new TextResult(2, "ü€"), Fields.get(bytes, (byte) ',', 2, 0));
        assertEquals(new TextResult(1, "é"), Fields.get(bytes, (byte) ',', 1, 0));
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void fileChores() throws Exception {
        Path dir = TestState.folder(FieldsTest.class);
        Path deep = dir.resolve("naïve/sub/file.txt");
        assertEquals(0, FileChores.makeDirPath(deep.toString(), true));
        assertEquals(true, Files.isDirectory(deep.getParent()), "made with its non-ASCII name");
        Files.write(deep, new byte[1234]);
        assertEquals(1234, FileChores.fileSize(deep.toString()));
        assertEquals(0, FileChores.removeFile(deep.toString(), false));
        assertEquals(1, FileChores.removeFile(deep.toString(), false));
        assertEquals(-1, FileChores.fileSize(deep.toString()));
        assertEquals("C:/a/b", FileChores.normalizeFolder("C:\\a\\b\\\\"));
        assertEquals(9501, Nativesvc.osFamily());
    }
}
