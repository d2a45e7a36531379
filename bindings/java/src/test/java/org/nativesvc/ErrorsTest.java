// Errors a Java caller meets: the C interface's own refusals as NativeServiceException, the
// library's file messages as results, texts that do not fit the code page.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

class ErrorsTest {
    private final Path dir = TestState.folder(ErrorsTest.class);

    @Test
    void interfaceRefusalsThrow() {
        NativeServiceException e =
            assertThrows(NativeServiceException.class, () -> Settings.read(null, "Key", "d", null));
        assertEquals(-1900000001, e.code());
        assertTrue(e.getMessage().contains("NSVC_E_ARGUMENT"), e.getMessage());
        assertThrows(NativeServiceException.class, () -> Log.write(null, "x", 1));
        assertThrows(NativeServiceException.class, () -> Launcher.fileLaunch(null, false));
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void longOutputsAreGrownUntilTheyFit() {
        String value = "v".repeat(3000) + "é";
        Path file = dir.resolve("long.ini");
        assertTrue(Settings.write("S", "K", value, file));
        assertEquals(value, Settings.read("S", "K", "", file), "past the first 256-byte buffer");
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void fileTextsReportTheLibrarysMessages() {
        String path = dir.resolve("notes-ü.txt").toString();
        TextResult saved = TextFiles.save(path, "line €1\n", false);
        assertEquals(8, saved.code());
        assertEquals(8, TextFiles.save(path, "line €2\n", true).code(), "the bytes written");
        TextResult loaded = TextFiles.load(path);
        assertEquals(16, loaded.code());
        assertEquals("line €1\nline €2\n", loaded.text());
        TextResult missing = TextFiles.load(dir.resolve("absent.txt").toString());
        assertEquals(-1, missing.code());
        assertTrue(missing.text().startsWith("Cannot open '"), missing.text());
        String scrambled = TextFiles.scramble("Secret 42", true, 7);
        assertTrue(!scrambled.equals("Secret 42"));
        assertEquals("Secret 42", TextFiles.scramble(scrambled, false, 7));
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void charactersOutsideTheCodePage() {
        assertThrows(IllegalArgumentException.class, () -> Fields.count("a☃b", '☃'));
        assertEquals("a?b", Fields.get("a☃b", ',', 1, 0).text(), "in a text they become '?'");
    }
}
