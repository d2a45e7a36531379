// Launching through the binding with real child processes: an exit code waited for, a path
// that does not exist, and the browser setting's program started with the target.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

class LaunchTest {
    private final Path dir = TestState.folder(LaunchTest.class);

    private static final String HANDLER = "Software\\Classes\\http\\shell\\open\\command";

    @AfterEach
    void forgetBrowser() {
        Settings.write("INTERNET", "Browser", "", null);
        try (RegistryKey key = RegistryKey.create(RegistryKey.HKEY_LOCAL_MACHINE, HANDLER)) {
            key.setString("", "xdg-open \"%1\"");
        }
    }

    @Test
    void waitsForTheExitCode() {
        assertEquals(3, Launcher.fileLaunch("<!sh -c 'exit 3'", false));
        assertEquals(0, Launcher.fileLaunch("<!true", false));
        assertEquals(-1, Launcher.fileLaunch("<" + dir.resolve("no such program"), false));
    }

    @Test
    void browserGetsTheTarget() throws Exception {
        Path seen = dir.resolve("seen.txt");
        Path browser = dir.resolve("browser.sh");
        Files.writeString(browser, "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen + "'\n");
        Files.setPosixFilePermissions(browser, PosixFilePermissions.fromString("rwx------"));
        // The registry's http open command names the browser; the library rebuilds the
        // setting from it without the placeholder.
        try (RegistryKey key = RegistryKey.create(RegistryKey.HKEY_LOCAL_MACHINE, HANDLER)) {
            key.setString("", "\"" + browser + "\" \"%1\"");
        }
        assertEquals(0, Launcher.viewInBrowser("http://127.0.0.1/a\\b", true));
        assertEquals("http://127.0.0.1/a/b", Files.readString(seen), "backslashes become /");
        assertTrue(Settings.read("INTERNET", "Browser", "", null).contains(browser.toString()));
    }
}
