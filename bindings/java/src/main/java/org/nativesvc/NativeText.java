// Texts between Java and the library: the library's texts are narrow, in the system code page,
// so Strings cross as byte arrays in the charset of "native.encoding".
package org.nativesvc;

import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

final class NativeText {
    /** The system code page, as the JVM found it at start-up. */
    static final Charset CHARSET = systemCharset();

    /** true when the code page writes ASCII as itself (every code page a desktop uses). */
    static final boolean ASCII_COMPATIBLE = Arrays.equals(
        "azAZ09,;/\\".getBytes(CHARSET), "azAZ09,;/\\".getBytes(StandardCharsets.US_ASCII));

    private NativeText() {}

    private static Charset systemCharset() {
        String name = System.getProperty("native.encoding");
        try {
            return name == null ? Charset.defaultCharset() : Charset.forName(name);
        } catch (IllegalArgumentException unknown) {
            return Charset.defaultCharset();
        }
    }

    /**
     * The text's bytes for the library; null stays null. The glue copies them into a
     * zero-terminated buffer of its own, so the array needs no terminator (and a text that
     * holds a NUL character ends there for the library, as a C string does).
     */
    static byte[] z(String text) {
        return text == null ? null : text.getBytes(CHARSET);
    }

    /** A String from the library's bytes (no terminator in them); null stays null. */
    static String s(byte[] bytes) {
        return bytes == null ? null : new String(bytes, CHARSET);
    }

    /** A String from the first n bytes. */
    static String s(byte[] bytes, int n) {
        return new String(bytes, 0, n, CHARSET);
    }

    /**
     * A String from the first bytes of a result of the glue, whose length carries
     * Natives.NON_ASCII when a byte is not ASCII: ASCII bytes of an ASCII-compatible code page
     * are the characters themselves, so they are copied without a decoder.
     */
    static String result(byte[] bytes, int lengthAndFlag) {
        int n = lengthAndFlag & ~Natives.NON_ASCII;
        if ((lengthAndFlag & Natives.NON_ASCII) == 0 && ASCII_COMPATIBLE) {
            return new String(bytes, 0, n, StandardCharsets.ISO_8859_1);
        }
        return new String(bytes, 0, n, CHARSET);
    }

    /**
     * One character as the single byte the library compares with. Unlike a text, whose
     * characters outside the code page become '?' as String.getBytes makes them, a separator
     * that the code page cannot hold is refused: cutting at '?' instead would be a silent error.
     */
    static byte b(char c) {
        if (c < 0x80 && ASCII_COMPATIBLE)
            return (byte) c;
        byte[] bytes = String.valueOf(c).getBytes(CHARSET);
        if (bytes.length != 1 || !CHARSET.newEncoder().canEncode(c)) {
            throw new IllegalArgumentException("not a single byte in " + CHARSET + ": " + c);
        }
        return bytes[0];
    }
}
