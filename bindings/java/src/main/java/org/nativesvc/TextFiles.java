// Whole files as the library's text type saves and loads them, and its reversible scrambling
// of printable characters; file errors come back as the library's message.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.util.Objects;

/**
 * Whole-file texts.
 *
 * <pre>{@code
 * TextResult saved = TextFiles.save("notes.txt", "first line\n", false); // code: the length
 * TextResult read = TextFiles.load("notes.txt");  // code -1: text is "Cannot open '...' (...)"
 * }</pre>
 */
public final class TextFiles {
    /** The code of a save or load that failed (the text is then the library's message). */
    public static final int FAILED = -1;

    private TextFiles() {}

    /** Writes the text in the system code page (appending when asked). */
    public static TextResult save(String path, String text, boolean append) {
        return save(path, text.getBytes(NativeText.CHARSET), append);
    }

    /**
     * Writes the bytes.
     *
     * @return the length written and an empty text, or -1 and the library's message
     */
    public static TextResult save(String path, byte[] bytes, boolean append) {
        byte[][] message = new byte[1][];
        int code = Natives.saveToFile(Objects.requireNonNull(bytes, "bytes"),
            z(Objects.requireNonNull(path, "path")), append ? 1 : 0, message);
        return new TextResult(code, NativeText.s(message[0]));
    }

    /** The file's content as text, or -1 and the library's message. */
    public static TextResult load(String path) {
        byte[][] content = new byte[1][];
        int code = Natives.loadFromFile(z(Objects.requireNonNull(path, "path")), content);
        return new TextResult(code, NativeText.s(content[0]));
    }

    /**
     * The text with its printable characters transformed reversibly; {@code scramble(scramble(t,
     * true, k), false, k)} gives t back. It obfuscates; it does not encrypt.
     */
    public static String scramble(String text, boolean forward, int key) {
        byte[] bytes = text.getBytes(NativeText.CHARSET);
        Natives.scramble(bytes, forward ? 1 : 0, key);
        return NativeText.s(bytes);
    }
}
