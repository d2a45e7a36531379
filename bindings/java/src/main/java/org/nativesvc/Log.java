// The log writer: one log file per process under a dated folder, one tagged, time-stamped
// line per call, and the commands "*OPENLOG", "*FLUSH" and "*CLOSE".
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.util.Objects;

/**
 * The process's log.
 *
 * <pre>{@code
 * Log.write("Front", "window opened", 1);
 * }</pre>
 */
public final class Log {
    /** {@link #write}: a line written (or a command other than "*OPENLOG" done). */
    public static final int WRITTEN = 0;
    /** {@link #write} of "*OPENLOG": opened; already open; could not be opened. */
    public static final int OPENED = 1, ALREADY_OPEN = -1, CANNOT_OPEN = -2;

    private Log() {}

    /**
     * Writes one line (line breaks in the text become '+'), or carries out a command when the
     * tag begins with '*'.
     *
     * @return 0 for a line; for "*OPENLOG" 1 opened, -1 already open, -2 could not be opened
     */
    public static int write(String tag, String text, int level) {
        return Natives.logWrite(z(Objects.requireNonNull(tag, "tag")), z(text), level);
    }

    /** The path of the file "*OPENLOG" opened last; empty while none was opened. */
    public static String fileName() {
        return Buffers.text(Natives::logFileName);
    }
}
