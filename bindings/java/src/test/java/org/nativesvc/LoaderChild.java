// A JVM of its own for the loader tests: loads the library as an application would, then prints
// where it was loaded from and what the extraction folder's parent holds while it runs.
package org.nativesvc;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.stream.Collectors;

final class LoaderChild {
    private LoaderChild() {}

    /**
     * Prints "version V", "loaded PATH", "settings PATH" (the settings file) and "during NAMES"
     * (the entries of args[0], sorted).
     */
    public static void main(String[] args) throws IOException {
        System.out.println("version " + Nativesvc.version());
        System.out.println("settings " + Settings.settingsPath());
        System.out.println("loaded " + NativeLoader.loadedFrom());
        try (var entries = Files.list(Path.of(args[0]))) {
            System.out.println("during "
                + entries.map(p -> p.getFileName().toString())
                      .sorted()
                      .collect(Collectors.joining(" ")));
        }
    }
}
