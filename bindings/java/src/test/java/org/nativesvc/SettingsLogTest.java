// The settings file and the log writer through the binding: values and lines outside ASCII
// land in the files as the system code page's bytes, defaults are written back, and the
// settings file of the running JVM lies beside its launcher.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

class SettingsLogTest {
    private static final Charset CODE_PAGE = Charset.forName(System.getProperty("native.encoding"));
    private final Path dir = TestState.folder(SettingsLogTest.class);

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void valuesRoundTripInTheCodePage() throws Exception {
        Path file = dir.resolve("values.ini");
        Settings.write("SYS", "Owner", "Zoë €5", file);
        assertEquals("Zoë €5", Settings.read("sys", "OWNER", "none", file), "case ignored");
        String onDisk = new String(Files.readAllBytes(file), CODE_PAGE);
        assertTrue(onDisk.contains("Owner=Zoë €5"), onDisk);
        byte[] bytes = Files.readAllBytes(file);
        assertTrue(
            Bytes.indexOf(bytes, new byte[] {'Z', 'o', (byte) 0xEB, ' ', (byte) 0x80, '5'}) >= 0,
            "ë and € as the CP1252 bytes EB and 80");
        assertEquals("none", Settings.read("SYS", "Missing", "none", file));
    }

    @Test
    void typedReadsWriteTheirDefaultsBack() throws Exception {
        Path file = dir.resolve("typed.ini");
        assertEquals(7, Settings.readInt("SYS", "Count", 7, file));
        assertTrue(Settings.readBool("SYS", "Switch", true, file));
        String text = Files.readString(file, CODE_PAGE);
        assertTrue(text.contains("Count=7") && text.contains("Switch=YES"), text);
        Settings.writeInt("SYS", "Count", -12, file);
        assertEquals(-12, Settings.readInt("SYS", "Count", 7, file));
        Settings.write("SYS", "Switch", "no", file);
        assertFalse(Settings.readBool("SYS", "Switch", true, file));
    }

    @Test
    void locationsOfOtherExecutables() {
        assertEquals(
            "C:/tools/ledger", Settings.programFolderOf("C:\\Tools\\Ledger\\Release\\L.exe", true));
        assertEquals(
            "C:/tools/Ledger.ini", Settings.settingsPathOf("C:\\Tools\\LedgerDebug.exe", true));
        assertEquals(
            "/opt/Tools/Ledger.ini", Settings.settingsPathOf("/opt/Tools/debug/Ledger", false));
    }

    @Test
    void theSettingsFileLiesBesideTheLauncher() {
        Path launcher = ProcessHandle.current().info().command().map(Path::of).orElseThrow();
        String folder = Settings.programFolder();
        assertEquals(launcher.getParent().toString(), folder);
        assertEquals(folder + "/java.ini", Settings.settingsPath());
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void logLinesCarryTheCodePagesBytes() throws Exception {
        Path log = dir.resolve("front.log");
        Log.write("*CLOSE", null, 0);
        assertEquals(1, Log.write("*OPENLOG", log.toString(), 1));
        assertEquals(-1, Log.write("*OPENLOG", log.toString(), 1), "already open");
        assertEquals(log.toString(), Log.fileName());
        assertEquals(0, Log.write("Front", "größe 5€\r\nnext", 1));
        Log.write("*CLOSE", null, 0);
        String text = Files.readString(log, CODE_PAGE);
        assertTrue(text.contains("größe 5€++next"), text);
        assertTrue(text.contains("\nFront           |"), "the 16-character tag column: " + text);
    }
}
