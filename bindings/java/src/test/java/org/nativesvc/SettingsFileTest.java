// The settings file a host chooses: Settings.useFile in this JVM, and in JVMs of their own the
// system property nativesvc.settings.file (applied when the library loads) and the variable
// NATIVESVC_SETTINGS_FILE, with the default rule where neither is set.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

class SettingsFileTest {
    private final Path dir = TestState.folder(SettingsFileTest.class);

    @AfterEach
    void backToTheDefault() {
        Settings.useFile(null);
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void aChosenFileServesEveryCallThatNamesNone() throws Exception {
        String before = Settings.settingsPath();
        Path chosen = dir.resolve("chosen-é.ini");
        Settings.useFile(chosen);
        assertEquals(chosen.toString(), Settings.settingsPath());
        Settings.write("S", "Name", "Zoë", null);
        Settings.writeInt("S", "Count", 7, null);
        assertEquals("Zoë", Settings.read("S", "Name", "", chosen));
        assertEquals(7, Settings.readInt("S", "Count", 0, null));
        assertTrue(Files.readString(chosen, NativeText.CHARSET).contains("Name=Zoë"));

        Path tooLong = dir.resolve("x".repeat(600));
        assertThrows(IllegalArgumentException.class, () -> Settings.useFile(tooLong));
        assertEquals(chosen.toString(), Settings.settingsPath(), "a refused path changes nothing");

        Settings.useFile(null);
        assertEquals(before, Settings.settingsPath());
        assertEquals("<absent>", Settings.read("S", "Name", "<absent>", null));
    }

    @Test
    void thePropertyAndTheVariableMoveTheFileOfANewJvm() throws Exception {
        // The child runs the JDK's own launcher: its default file lies beside that one.
        Path launcher = Path.of(System.getProperty("java.home"), "bin", "java").toRealPath();
        String standard = Settings.settingsPathOf(launcher.toString(), false);
        Path byProperty = dir.resolve("property.ini"), byVariable = dir.resolve("variable.ini");
        String property = "-D" + Settings.FILE_PROPERTY + "=";
        record Case(String name, List<String> options, String variable, String expected) {}
        Case[] cases = {
            new Case("neither", List.of(), null, standard),
            new Case("property", List.of(property + byProperty), null, byProperty.toString()),
            new Case("empty property", List.of(property), null, standard),
            new Case("variable", List.of(), byVariable.toString(), byVariable.toString()),
            new Case("both", List.of(property + byProperty), byVariable.toString(),
                byProperty.toString()),
        };
        for (Case c : cases) {
            assertEquals("settings " + c.expected, settingsLine(c.options, c.variable), c.name);
        }
    }

    /** The "settings" line of a LoaderChild JVM started with the options and the variable. */
    private String settingsLine(List<String> options, String variable) throws Exception {
        Path tmp = Files.createDirectories(dir.resolve("tmp"));
        List<String> command = new ArrayList<>();
        command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        command.add("-Djava.io.tmpdir=" + tmp);
        command.addAll(options);
        command.add("-cp");
        command.add(LoaderTest.codeSource(NativeLoader.class) + java.io.File.pathSeparator
            + LoaderTest.codeSource(LoaderChild.class));
        command.add(LoaderChild.class.getName());
        command.add(tmp.toString());
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        Map<String, String> env = builder.environment();
        env.remove("NATIVESVC_SETTINGS_FILE");
        if (variable != null)
            env.put("NATIVESVC_SETTINGS_FILE", variable);
        Process process = builder.start();
        String output;
        try (var in = process.getInputStream()) {
            output = new String(in.readAllBytes(), StandardCharsets.UTF_8);
        }
        assertTrue(process.waitFor(60, TimeUnit.SECONDS), "the child JVM hangs");
        assertEquals(0, process.exitValue(), output);
        return output.lines().filter(l -> l.startsWith("settings ")).findFirst().orElse(output);
    }
}
