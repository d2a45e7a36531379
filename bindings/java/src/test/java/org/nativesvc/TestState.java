// Folders for the Java tests' files, inside the build folder's test state (NSVC_JAVA_STATE),
// one per test class, made fresh.
package org.nativesvc;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;

final class TestState {
    private TestState() {}

    /** A fresh, empty folder named after the test class. */
    static Path folder(Class<?> test) {
        String root = System.getenv("NSVC_JAVA_STATE");
        try {
            Path base = root != null ? Path.of(root) : Files.createTempDirectory("nativesvc-java");
            Path dir = base.resolve(test.getSimpleName());
            if (Files.exists(dir)) {
                try (var walk = Files.walk(dir)) {
                    walk.sorted(java.util.Comparator.reverseOrder())
                        .forEach(p -> p.toFile().delete());
                }
            }
            return Files.createDirectories(dir);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }
}
