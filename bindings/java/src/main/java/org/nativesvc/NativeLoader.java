// Finds and loads the native library (the JNI glue, or on Java 22+ the C library itself for the
// foreign-function path): a given file ("nativesvc.library"), an installed library in a
// given folder ("nativesvc.library.path"), or else the jar's resource natives/<os>-<arch>/, copied
// into a folder of its own under "nativesvc.native.dir" or java.io.tmpdir (a JVM loads only files).
package org.nativesvc;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.Locale;

final class NativeLoader {
    /** The system property that names a JNI library file to load instead of the jar's own. */
    static final String LIBRARY_PROPERTY = "nativesvc.library";
    /** The system property that names a folder holding an installed JNI library to load. */
    static final String LIBRARY_PATH_PROPERTY = "nativesvc.library.path";
    /** The system property that names the folder to extract into instead of java.io.tmpdir. */
    static final String NATIVE_DIR_PROPERTY = "nativesvc.native.dir";
    /** The file each extraction folder holds, locked for as long as its JVM runs. */
    static final String LOCK_FILE = "lock";

    /** The JNI glue's base name (Java 17 to 21, or -Dnativesvc.jni=true). */
    static final String JNI_LIBRARY = "nativesvc_jni";
    /** The C library's base name, which the foreign-function path of Java 22+ loads. */
    static final String C_LIBRARY = "nativesvc";

    private static boolean loaded;
    private static Path loadedFrom;
    private static String base = JNI_LIBRARY;

    private NativeLoader() {}

    /** Loads the JNI library once per class loader; later calls return at once. */
    static void load() {
        load(JNI_LIBRARY);
    }

    /**
     * Loads the library of base name {@code name} once per class loader; later calls return at
     * once (one JVM takes one path, so only one of the two is ever loaded).
     */
    static synchronized void load(String name) {
        if (loaded)
            return;
        base = name;
        String file = System.getProperty(LIBRARY_PROPERTY, "");
        String folder = System.getProperty(LIBRARY_PATH_PROPERTY, "");
        if (!file.isEmpty()) {
            loadedFrom = loadFile(Path.of(file).toAbsolutePath());
        } else if (!folder.isEmpty()) {
            loadedFrom = loadFile(Path.of(folder, libraryName()).toAbsolutePath());
        } else {
            loadedFrom = extractAndLoad();
        }
        loaded = true;
    }

    /** The file the library was loaded from (for an extracted one it may be gone already). */
    static synchronized Path loadedFrom() {
        return loadedFrom;
    }

    /** "libnativesvc_jni.so", "nativesvc_jni.dll" and the like (the path's own library). */
    static synchronized String libraryName() {
        return System.mapLibraryName(base);
    }

    /** "natives/linux-x86_64/libnativesvc_jni.so" and the like, for the running JVM. */
    static String resourceName() {
        return "/natives/" + platformFolder() + "/" + libraryName();
    }

    /** The os-arch folder of the running JVM: linux-x86_64, windows-x86_64, linux-aarch64... */
    static String platformFolder() {
        String os = System.getProperty("os.name", "").toLowerCase(Locale.ROOT);
        if (os.startsWith("windows"))
            os = "windows";
        else if (os.startsWith("mac"))
            os = "darwin";
        else if (os.startsWith("linux"))
            os = "linux";
        String arch = System.getProperty("os.arch", "").toLowerCase(Locale.ROOT);
        if (arch.equals("amd64") || arch.equals("x86_64"))
            arch = "x86_64";
        else if (arch.equals("arm64"))
            arch = "aarch64";
        return os + "-" + arch;
    }

    /** A named file must be there: a missing one fails here rather than falling back. */
    private static Path loadFile(Path file) {
        if (!Files.isRegularFile(file))
            throw new UnsatisfiedLinkError("nativesvc: no native library at " + file);
        System.load(file.toString());
        return file;
    }

    /**
     * Loads an extracted copy; a refusal says how to choose another folder or an installed file.
     */
    private static void loadExtracted(Path file) {
        try {
            System.load(file.toString());
        } catch (UnsatisfiedLinkError e) {
            String hint = " (if code may not run from that folder, choose another with -D"
                + NATIVE_DIR_PROPERTY + "=FOLDER, or load an installed library with -D"
                + LIBRARY_PATH_PROPERTY + "=FOLDER)";
            UnsatisfiedLinkError error = new UnsatisfiedLinkError(e.getMessage() + hint);
            error.initCause(e);
            throw error;
        }
    }

    /**
     * The parent of extraction folders: "nativesvc.native.dir" (made if missing) or the temp
     * folder.
     */
    private static Path extractionParent() {
        String chosen = System.getProperty(NATIVE_DIR_PROPERTY, "");
        Path parent = Path.of(chosen.isEmpty() ? System.getProperty("java.io.tmpdir") : chosen);
        try {
            return Files.createDirectories(parent.toAbsolutePath());
        } catch (IOException e) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError(
                "nativesvc: cannot use " + parent + " to extract the JNI library into (" + e + ")");
            error.initCause(e);
            throw error;
        }
    }

    /**
     * Copies the resource into a fresh folder under the extraction parent, holding the folder's
     * lock file locked while the file is written and loaded. Where a loaded library can be
     * deleted (POSIX) the folder goes at once; where it cannot (Windows), the lock stays held until
     * this JVM ends and a later JVM's sweep removes the folder.
     */
    private static Path extractAndLoad() {
        String resource = resourceName();
        Path parent = extractionParent();
        ExtractionFolders.sweep(parent, libraryName());
        try (InputStream in = NativeLoader.class.getResourceAsStream(resource)) {
            if (in == null) {
                throw new UnsatisfiedLinkError("nativesvc: no native library for "
                    + platformFolder() + " in the jar (" + resource + ")");
            }
            Path dir = Files.createTempDirectory(parent, ExtractionFolders.PREFIX);
            FileChannel lock = null;
            try {
                lock = FileChannel.open(dir.resolve(LOCK_FILE), StandardOpenOption.CREATE_NEW,
                    StandardOpenOption.WRITE);
                lock.lock();
                Path file = dir.resolve(libraryName());
                Files.copy(in, file);
                loadExtracted(file);
                if (!ExtractionFolders.remove(dir, lock))
                    ExtractionFolders.keepHeld(lock);
                return file;
            } catch (IOException | RuntimeException | Error e) {
                ExtractionFolders.discard(dir, lock);
                throw e;
            }
        } catch (IOException e) {
            throw new UncheckedIOException(
                "nativesvc: cannot extract " + resource + " into " + parent, e);
        }
    }
}
