// Thrown where a call has no result to say it failed: the native library's own interface
// refused it (no memory, an internal failure), a registry call failed, a settings write failed.
package org.nativesvc;

import java.util.Optional;

/**
 * A failure reported by the native library: its code and the words for it.
 *
 * <p>A Windows code ({@link #code()} 0 or above, see {@link WindowsError}) comes from the
 * registry facade, the store and the settings file; a code of the library's own interface
 * ({@link #isInterfaceError()}: below -1,900,000,000) from the C interface itself, with its name
 * ("NSVC_E_NO_MEMORY") as the words.
 */
public class NativeServiceException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    /** The range of the interface's own codes. */
    static final int INTERFACE_FIRST = -1900000099, INTERFACE_LAST = -1900000001;

    private final int code;
    private final String words;

    /**
     * @param code a Windows code, or an interface code
     * @param what what failed (for an interface code: its name, which are then the words)
     */
    public NativeServiceException(int code, String what) {
        this(code, what, isInterface(code) ? what : WindowsError.wordsOf(code));
    }

    /** The same with the words given (the library's own line for a settings failure). */
    public NativeServiceException(int code, String what, String words) {
        super((what.equals(words) ? words : what + ": " + words) + " (code " + code + ")");
        this.code = code;
        this.words = words;
    }

    private static boolean isInterface(int code) {
        return code >= INTERFACE_FIRST && code <= INTERFACE_LAST;
    }

    /** The code as the library gave it (a Windows error code unless an interface error). */
    public int code() {
        return code;
    }

    /** What the code means. */
    public String words() {
        return words;
    }

    /** The Windows error, when the code is one the library gives. */
    public Optional<WindowsError> windowsError() {
        return isInterfaceError() ? Optional.empty() : WindowsError.of(code);
    }

    /** true for a code of the C interface itself (bad argument, no memory, internal...). */
    public boolean isInterfaceError() {
        return isInterface(code);
    }

    /**
     * true for a key or file that does not exist: ERROR_FILE_NOT_FOUND (2, the registry's code
     * for a missing key) or ERROR_PATH_NOT_FOUND (3, the store's).
     */
    public boolean isNotFound() {
        return code == WindowsError.FILE_NOT_FOUND.code()
            || code == WindowsError.PATH_NOT_FOUND.code();
    }
}
