// Delimited fields of a record, and comparison and search ignoring the case of ASCII letters.
// Fields are numbered from 1; negative numbers count from the end (-1 is the last).
package org.nativesvc;

import static org.nativesvc.NativeText.b;
import static org.nativesvc.NativeText.z;

/**
 * Fields of delimited records, as the library cuts them.
 *
 * <pre>{@code
 * Fields.get("a,b,c", ',', 2, 99).text();   // "b,c"
 * Fields.get("Software\\Vendor\\Tool", '\\', -1, -1).text(); // "Tool"
 * }</pre>
 */
public final class Fields {
    /** Codes of {@link #get}: the range is reversed; the first field does not exist. */
    public static final int REVERSED_RANGE = -1, NO_SUCH_FIELD = -2;
    /** Modes of {@link #compare}: either begins with the other; whole texts; a begins b. */
    public static final int EITHER_BEGINS = 0, WHOLE = 1, PREFIX = 2;
    /** Results of {@link #compare}. */
    public static final int EQUAL = 0, CHARACTER_DIFFERS = 1, LENGTH_DIFFERS = 2, NULL_TEXT = 3;
    /** What {@link #find} and {@link #findChar} give when there is none. */
    public static final int NOT_FOUND = -1;

    private Fields() {}

    /** Number of fields of the record cut at the separator; 0 for an empty or null record. */
    public static int count(String record, char separator) {
        return Natives.fieldCount(z(record), b(separator));
    }

    /**
     * Fields {@code from} to {@code to} (0: just {@code from}; 99 and -99 the last and first).
     *
     * @return the length and the text; code -1 for a reversed range, -2 when the first field
     *     does not exist (the text then empty)
     */
    public static TextResult get(String record, char separator, int from, int to) {
        byte sep = b(separator);
        if (record != null && record.length() < Scratch.SIZE && NativeText.ASCII_COMPATIBLE) {
            // An ASCII record is read by the glue as it is (no encoding step) and its field
            // comes back through the thread's scratch.
            Scratch scratch = Scratch.get();
            int code =
                Natives.getFieldString(record, record.length(), sep, from, to, scratch.address);
            if (code != Natives.RECORD_NOT_ASCII)
                return scratch.result(code);
        }
        return get(z(record), sep, from, to);
    }

    /** As {@link #get(String, char, int, int)} on a record already in the system code page. */
    public static TextResult get(byte[] record, byte separator, int from, int to) {
        // A field is never longer than its record, so the output always fits.
        int n = record == null ? 0 : record.length;
        if (n < Scratch.SIZE) {
            Scratch scratch = Scratch.get();
            return scratch.result(
                Natives.getFieldAt(record, n, separator, from, to, scratch.address));
        }
        byte[] out = new byte[n];
        return result(Natives.getField(record, n, separator, from, to, out), out);
    }

    private static TextResult result(int codeAndFlag, byte[] out) {
        int code = codeAndFlag > 0 ? codeAndFlag & ~Natives.NON_ASCII : codeAndFlag;
        return new TextResult(code, code > 0 ? NativeText.result(out, codeAndFlag) : "");
    }

    /** Field {@code field} read as a decimal integer; 0 when missing or empty. */
    public static int getInt(String record, char separator, int field) {
        return Natives.getFieldInt(z(record), b(separator), field);
    }

    /**
     * Compares ignoring the case of ASCII letters. Mode 1: whole-text equality; mode 2: does b
     * begin with a; mode 0: does either begin with the other.
     *
     * @return 0 equal under the mode, 1 a character differs, 2 the lengths differ, 3 a null text
     */
    public static int compare(String a, String b, int mode) {
        return Natives.compareText(z(a), z(b), mode);
    }

    /** Index (in bytes of the system code page) of the first case-insensitive occurrence, or -1. */
    public static int find(String text, String sought) {
        return Natives.findText(z(text), z(sought));
    }

    /** Index of the first {@code c} in the text, or -1. */
    public static int findChar(char c, String text) {
        return Natives.findChar(b(c), z(text));
    }
}
