// Thrown where a call cannot be answered with a result: the native library's own interface
// refused it (a bad argument, no memory, an internal failure) or a registry call failed.
package org.nativesvc;

/** A failure reported by the native library, with its code. */
public class NativeServiceException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    private final int code;

    public NativeServiceException(int code, String message) {
        super(message + " (code " + code + ")");
        this.code = code;
    }

    /** The code as the library gave it (a Windows error code for registry calls). */
    public int code() {
        return code;
    }
}
