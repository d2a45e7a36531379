// The library's small file-system chores: folder paths, removal, size and folder-name form.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.util.Objects;

/** Folder creation, file removal and size, and folder-name normalisation. */
public final class FileChores {
    /** {@link #makeDirPath}: made or there; not made. */
    public static final int MADE = 0, NOT_MADE = -1;
    /** {@link #removeFile}: removed; there was no such file; the read-only mark stayed. */
    public static final int REMOVED = 0, NO_SUCH_FILE = 1, READ_ONLY_KEPT = -1;
    /** {@link #fileSize}: the file's status could not be read. */
    public static final int NO_STATUS = -1;

    private FileChores() {}

    private static byte[] path(String path) {
        return z(Objects.requireNonNull(path, "path"));
    }

    /**
     * Creates every folder along the path; with {@code isFile} the last part is a file name.
     *
     * @return 0 when the last folder was made or exists, -1 otherwise
     */
    public static int makeDirPath(String path, boolean isFile) {
        return Natives.makeDirPath(path(path), isFile ? 1 : 0);
    }

    /**
     * Deletes a file.
     *
     * @return 0 deleted, 1 no such file, -1 the read-only attribute could not be cleared,
     *     otherwise minus the Windows error code
     */
    public static int removeFile(String path, boolean clearReadOnly) {
        return Natives.removeFile(path(path), clearReadOnly ? 1 : 0);
    }

    /** The file's size in bytes, or -1 when its status cannot be read. */
    public static int fileSize(String path) {
        return Natives.fileSize(path(path));
    }

    /** Backslashes become '/', and every '/' at the end is removed. */
    public static String normalizeFolder(String path) {
        byte[] in = path(path);
        return Buffers.text(out -> Natives.normalizeFolder(in, out));
    }
}
