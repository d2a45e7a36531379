// The folders the JNI library is extracted into: each is "nativesvc-jni-<random>" holding the
// library and a lock file that its JVM holds locked while it runs. A folder whose lock can be
// taken belonged to a JVM that has ended (on Windows its loaded DLL could not be deleted).
package org.nativesvc;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.SecureDirectoryStream;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;

final class ExtractionFolders {
    /** The name every extraction folder starts with. */
    static final String PREFIX = "nativesvc-jni-";
    /** A sweep looks at no more folders than this, so a flooded temp folder costs little. */
    private static final int SWEEP_LIMIT = 256;
    /** Locks of folders whose library could not be deleted, held until the JVM ends. */
    private static final List<FileChannel> HELD = new ArrayList<>();

    private ExtractionFolders() {}

    /** Keeps the lock (and so the folder) for the rest of this JVM's life. */
    static synchronized void keepHeld(FileChannel lock) {
        HELD.add(lock);
    }

    /**
     * Removes the folders under parent that an ended JVM left: a real folder (not a link) holding
     * only regular files, among them the lock file and the library, whose lock can be taken. A
     * folder without its library is being set up by a live JVM, which takes the lock first. Every
     * failure leaves that folder as it is.
     */
    static void sweep(Path parent, String library) {
        List<Path> folders = new ArrayList<>();
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(parent, PREFIX + "*")) {
            for (Path dir : stream) {
                if (folders.size() == SWEEP_LIMIT)
                    break;
                folders.add(dir);
            }
        } catch (IOException | RuntimeException e) {
            return;
        }
        for (Path dir : folders) sweepOne(dir, library);
    }

    private static void sweepOne(Path dir, String library) {
        if (!Files.isDirectory(dir, LinkOption.NOFOLLOW_LINKS))
            return;
        List<String> names = regularFiles(dir);
        if (names == null || !names.contains(NativeLoader.LOCK_FILE) || !names.contains(library))
            return;
        FileChannel lock;
        try {
            lock = FileChannel.open(dir.resolve(NativeLoader.LOCK_FILE), StandardOpenOption.WRITE,
                LinkOption.NOFOLLOW_LINKS);
        } catch (IOException | RuntimeException e) {
            return;
        }
        try {
            FileLock taken = lock.tryLock();
            if (taken != null && remove(dir, lock))
                return;
        } catch (IOException | OverlappingFileLockException e) {
            // Held by a live JVM (or by this one): not ours to remove.
        }
        close(lock);
    }

    /**
     * The names in dir when every entry is a regular file (links and folders are not), else null.
     */
    private static List<String> regularFiles(Path dir) {
        List<String> names = new ArrayList<>();
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(dir)) {
            for (Path entry : stream) {
                if (!Files.isRegularFile(entry, LinkOption.NOFOLLOW_LINKS) || names.size() > 8)
                    return null;
                names.add(entry.getFileName().toString());
            }
        } catch (IOException | RuntimeException e) {
            return null;
        }
        return names;
    }

    /**
     * Removes an extraction folder whose lock is held through lock: its files other than the lock
     * file first, then the lock file, the lock itself and the folder. Gives false, with the lock
     * still held, when a file cannot be deleted (a DLL still loaded on Windows).
     */
    static boolean remove(Path dir, FileChannel lock) {
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(dir)) {
            List<String> names = new ArrayList<>();
            for (Path entry : stream) names.add(entry.getFileName().toString());
            names.remove(NativeLoader.LOCK_FILE);
            for (String name : names) delete(stream, dir, name);
            delete(stream, dir, NativeLoader.LOCK_FILE);
        } catch (IOException | RuntimeException e) {
            return false;
        }
        close(lock);
        try {
            Files.deleteIfExists(dir);
        } catch (IOException e) {
            // Another JVM's sweep may have taken the freed lock and removed it first.
        }
        return true;
    }

    /** Removes a folder whose extraction failed part way (lock null: not opened yet). */
    static void discard(Path dir, FileChannel lock) {
        if (lock != null && remove(dir, lock))
            return;
        if (lock != null)
            close(lock);
        try {
            Files.deleteIfExists(dir);
        } catch (IOException e) {
            // Not empty: a later sweep cannot take it either, but it holds nothing that runs.
        }
    }

    /** Deletes the entry itself, through the open folder where the platform allows it. */
    private static void delete(DirectoryStream<Path> stream, Path dir, String name)
        throws IOException {
        Path relative = dir.getFileSystem().getPath(name);
        try {
            if (stream instanceof SecureDirectoryStream<Path> secure)
                secure.deleteFile(relative);
            else
                Files.delete(dir.resolve(relative));
        } catch (NoSuchFileException e) {
            // Already gone: another JVM's sweep got there first.
        }
    }

    private static void close(FileChannel lock) {
        try {
            lock.close();
        } catch (IOException e) {
            // Closing releases the lock; nothing else is left to do.
        }
    }
}
