// Texts between Java and the library: the library's texts are narrow, in the system code page,
// so Strings cross as zero-terminated byte arrays in the charset of "native.encoding".
package org.nativesvc;

import java.nio.charset.Charset;
import java.util.Arrays;

final class NativeText {
    /** The system code page, as the JVM found it at start-up. */
    static final Charset CHARSET = systemCharset();

    private NativeText() {}

    private static Charset systemCharset() {
        String name = System.getProperty("native.encoding");
        try {
            return name == null ? Charset.defaultCharset() : Charset.forName(name);
        } catch (IllegalArgumentException unknown) {
            return Charset.defaultCharset();
        }
    }

    /** The text's bytes with a terminating zero; null stays null. */
    static byte[] z(String text) {
        if (text == null) return null;
        byte[] bytes = text.getBytes(CHARSET);
        return Arrays.copyOf(bytes, bytes.length + 1);
    }

    /** The bytes with a terminating zero added (an array that already ends in one is kept). */
    static byte[] z(byte[] bytes) {
        if (bytes == null) return null;
        if (bytes.length > 0 && bytes[bytes.length - 1] == 0) return bytes;
        return Arrays.copyOf(bytes, bytes.length + 1);
    }

    /** A String from the library's bytes (no terminator in them); null stays null. */
    static String s(byte[] bytes) {
        return bytes == null ? null : new String(bytes, CHARSET);
    }

    /**
     * One character as the single byte the library compares with. Unlike a text, whose
     * characters outside the code page become '?' as String.getBytes makes them, a separator
     * that the code page cannot hold is refused: cutting at '?' instead would be a silent error.
     */
    static byte b(char c) {
        byte[] bytes = String.valueOf(c).getBytes(CHARSET);
        if (bytes.length != 1 || !CHARSET.newEncoder().canEncode(c)) {
            throw new IllegalArgumentException("not a single byte in " + CHARSET + ": " + c);
        }
        return bytes[0];
    }
}
