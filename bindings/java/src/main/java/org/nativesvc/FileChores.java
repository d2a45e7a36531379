// The library's small file-system chores: folder paths, removal, size and folder-name form.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

/** Folder creation, file removal and size, and folder-name normalisation. */
public final class FileChores {
    private FileChores() {}

    /**
     * Creates every folder along the path; with {@code isFile} the last part is a file name.
     *
     * @return 0 when the last folder was made or exists, -1 otherwise
     */
    public static int makeDirPath(String path, boolean isFile) {
        return Natives.makeDirPath(z(path), isFile ? 1 : 0);
    }

    /**
     * Deletes a file.
     *
     * @return 0 deleted, 1 no such file, -1 the read-only attribute could not be cleared,
     *     otherwise minus the Windows error code
     */
    public static int removeFile(String path, boolean clearReadOnly) {
        return Natives.removeFile(z(path), clearReadOnly ? 1 : 0);
    }

    /** The file's size in bytes, or -1 when its status cannot be read. */
    public static int fileSize(String path) {
        return Natives.fileSize(z(path));
    }

    /** Backslashes become '/', and every '/' at the end is removed. */
    public static String normalizeFolder(String path) {
        byte[] in = z(path);
        return Buffers.text(out -> Natives.normalizeFolder(in, out));
    }
}
