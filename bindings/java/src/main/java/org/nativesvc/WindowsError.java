// The Windows error codes the library gives (the registry facade, the store, file and settings
// failures), on both targets, each with the words the library's own error table has for it.
package org.nativesvc;

import java.util.Optional;

/**
 * A Windows error code as the library gives it.
 *
 * <pre>{@code
 * try (RegistryKey key = RegistryKey.open(RegistryKey.HKEY_CURRENT_USER, "Software\\Tool",
 *         RegistryKey.KEY_READ)) {
 *     ...
 * } catch (NativeServiceException e) {
 *     if (!e.isNotFound()) throw e;    // 2 from the registry, 3 from the store
 * }
 * }</pre>
 */
public enum WindowsError {
    SUCCESS(0, "Success"),
    INVALID_FUNCTION(1, "Incorrect function"),
    FILE_NOT_FOUND(2, "No such file or directory"),
    PATH_NOT_FOUND(3, "Path not found"),
    TOO_MANY_OPEN_FILES(4, "Too many open files"),
    ACCESS_DENIED(5, "Permission denied"),
    INVALID_HANDLE(6, "Bad file descriptor"),
    NOT_ENOUGH_MEMORY(8, "Not enough memory"),
    OUTOFMEMORY(14, "Not enough memory"),
    WRITE_PROTECT(19, "Read-only file system"),
    WRITE_FAULT(29, "Input/output error"),
    READ_FAULT(30, "Input/output error"),
    SHARING_VIOLATION(32, "The file is in use"),
    LOCK_VIOLATION(33, "The file is locked by another writer"),
    NOT_SUPPORTED(50, "Not supported"),
    FILE_EXISTS(80, "File exists"),
    INVALID_PARAMETER(87, "Invalid argument"),
    BROKEN_PIPE(109, "Broken pipe"),
    DISK_FULL(112, "No space left on device"),
    INVALID_NAME(123, "Invalid file name"),
    DIR_NOT_EMPTY(145, "Directory not empty"),
    NOT_LOCKED(158, "The thread holds no group of the store"),
    BAD_PATHNAME(161, "Invalid file name"),
    ALREADY_EXISTS(183, "File exists"),
    BAD_EXE_FORMAT(193, "Exec format error"),
    FILENAME_EXCED_RANGE(206, "File name too long"),
    MORE_DATA(234, "More data is available"),
    DIRECTORY(267, "Not a directory"),
    NOACCESS(998, "Invalid access to memory location"),
    CANTWRITE(1013, "Input/output error"),
    KEY_DELETED(1018, "The key was deleted"),
    FILE_CORRUPT(1392, "The file is corrupted");

    private final int code;
    private final String words;

    WindowsError(int code, String words) {
        this.code = code;
        this.words = words;
    }

    /** The code as Windows numbers it. */
    public int code() {
        return code;
    }

    /** What the code means, in the library's words. */
    public String words() {
        return words;
    }

    /** The Windows name: "ERROR_" and the constant's name. */
    public String windowsName() {
        return "ERROR_" + name();
    }

    /** The constant for a code, if it is one the library gives. */
    public static Optional<WindowsError> of(int code) {
        for (WindowsError e : values()) {
            if (e.code == code)
                return Optional.of(e);
        }
        return Optional.empty();
    }

    /** The words for any code: "Error 1234" for one the library does not give. */
    public static String wordsOf(int code) {
        return of(code).map(WindowsError::words).orElse("Error " + code);
    }
}
