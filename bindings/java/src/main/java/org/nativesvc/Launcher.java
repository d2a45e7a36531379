// Launching: a command line, a document or program by its path, a document in the editor, as
// the prefix characters of the command text say; and targets opened in the browser.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.util.Objects;

/**
 * Starting programs and documents.
 *
 * <pre>{@code
 * int exit = Launcher.fileLaunch("<!cmd /C exit 3", false);  // 3: waited for, its exit code
 * }</pre>
 */
public final class Launcher {
    /** {@link #fileLaunch}: started (not waited for); a path that does not exist. */
    public static final int STARTED = 1, NO_SUCH_PATH = -1;
    /** {@link #viewInBrowser}: started; refused. */
    public static final int BROWSER_STARTED = 0, BROWSER_REFUSED = -1;

    private Launcher() {}

    /**
     * Starts what the command names (prefixes "^", "&lt;", "#", "~", "@", "!").
     *
     * @return 1 started; with "&lt;" the exit code; -1 a path that does not exist; minus the
     *     platform's error code when the start is refused
     */
    public static int fileLaunch(String command, boolean showErrors) {
        return Natives.fileLaunch(
            z(Objects.requireNonNull(command, "command")), showErrors ? 1 : 0);
    }

    /** Opens a web address or file in the browser: 0 started, -1 refused. */
    public static int viewInBrowser(String target, boolean wait) {
        return Natives.viewInBrowser(z(Objects.requireNonNull(target, "target")), wait ? 1 : 0);
    }
}
