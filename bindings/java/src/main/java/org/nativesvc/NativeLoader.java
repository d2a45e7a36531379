// Finds and loads the JNI library: from the file named by the system property
// "nativesvc.library" when set, else from the jar's resource natives/<os>-<arch>/, copied to a
// temporary file first (a JVM can only load a library from a file).
package org.nativesvc;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Locale;

final class NativeLoader {
    /** The system property that names a JNI library file to load instead of the jar's own. */
    static final String LIBRARY_PROPERTY = "nativesvc.library";

    private static boolean loaded;

    private NativeLoader() {}

    /** Loads the library once per class loader; later calls return at once. */
    static synchronized void load() {
        if (loaded)
            return;
        String override = System.getProperty(LIBRARY_PROPERTY);
        if (override != null && !override.isEmpty()) {
            System.load(Path.of(override).toAbsolutePath().toString());
        } else {
            System.load(extract(resourceName()).toString());
        }
        loaded = true;
    }

    /** "natives/linux-x86_64/libnativesvc_jni.so" and the like, for the running JVM. */
    static String resourceName() {
        return "/natives/" + platformFolder() + "/" + System.mapLibraryName("nativesvc_jni");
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

    /**
     * Copies the resource into a fresh temporary folder. The file is deleted when the JVM ends
     * (Windows keeps a loaded DLL locked, so there it stays until the temp folder is cleaned).
     */
    private static Path extract(String resource) {
        try (InputStream in = NativeLoader.class.getResourceAsStream(resource)) {
            if (in == null) {
                throw new UnsatisfiedLinkError("nativesvc: no native library for "
                    + platformFolder() + " in the jar (" + resource + ")");
            }
            Path dir = Files.createTempDirectory("nativesvc-");
            Path file = dir.resolve(resource.substring(resource.lastIndexOf('/') + 1));
            Files.copy(in, file, StandardCopyOption.REPLACE_EXISTING);
            file.toFile().deleteOnExit();
            dir.toFile().deleteOnExit();
            return file;
        } catch (IOException e) {
            throw new UncheckedIOException("nativesvc: cannot extract " + resource, e);
        }
    }
}
