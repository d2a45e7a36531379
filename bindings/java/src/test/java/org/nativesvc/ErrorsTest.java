// Errors a Java caller meets: misuse as the standard exceptions, a failed settings write as
// NativeServiceException with the Windows code and the library's words, the library's file
// messages as results, texts that do not fit the code page.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.time.LocalDate;
import java.util.HashSet;
import java.util.Optional;
import java.util.Set;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class ErrorsTest {
    private final Path dir = TestState.folder(ErrorsTest.class);

    @Test
    void misuseIsTheStandardException() {
        record Case(String name, Class<? extends Throwable> thrown, Executable call) {}
        Path file = dir.resolve("misuse.ini");
        Case[] cases = {
            new Case("read, null section", NullPointerException.class,
                () -> Settings.read(null, "Key", "d", file)),
            new Case("write, null key", NullPointerException.class,
                () -> Settings.write("S", null, "v", file)),
            new Case("write, null value", NullPointerException.class,
                () -> Settings.write("S", "K", null, file)),
            new Case("readInt, null key", NullPointerException.class,
                () -> Settings.readInt("S", null, 0, file)),
            new Case("log, null tag", NullPointerException.class, () -> Log.write(null, "x", 1)),
            new Case("launch, null command", NullPointerException.class,
                () -> Launcher.fileLaunch(null, false)),
            new Case("file size, null path", NullPointerException.class,
                () -> FileChores.fileSize(null)),
            new Case("load, null path", NullPointerException.class, () -> TextFiles.load(null)),
            new Case("open, null key", NullPointerException.class,
                () -> RegistryKey.open(RegistryKey.HKEY_CURRENT_USER, null, RegistryKey.KEY_READ)),
            new Case("get, null url", NullPointerException.class, () -> Http.get(null)),
            new Case("getBytes, null url", NullPointerException.class, () -> Http.getBytes(null)),
            new Case("fromText, null", NullPointerException.class, () -> DateTime.fromText(null)),
            new Case(
                "of, null date", NullPointerException.class, () -> DateTime.of((LocalDate) null)),
            new Case("style 31", IllegalArgumentException.class,
                () -> DateTime.of(20240101, 0).toText(31)),
            new Case("year 2156", IllegalArgumentException.class,
                () -> DateTime.of(LocalDate.of(2156, 1, 1))),
            new Case("date 0", IllegalArgumentException.class, () -> DateTime.of(0, 0)),
            new Case("settings path too long", IllegalArgumentException.class,
                () -> Settings.useFile(dir.resolve("p".repeat(600)))),
        };
        for (Case c : cases) {
            assertThrows(c.thrown, () -> c.call.execute(), c.name);
        }
    }

    @Test
    void aFailedSettingsWriteThrowsTheWindowsCodeAndTheLibrarysWords() throws Exception {
        Path plain = Files.writeString(dir.resolve("plain"), "x");
        Path below = plain.resolve("a.ini");
        NativeServiceException e =
            assertThrows(NativeServiceException.class, () -> Settings.write("S", "K", "v", below));
        assertTrue(e.code() > 0 && e.code() != WindowsError.INVALID_PARAMETER.code(), e.toString());
        assertTrue(e.words().contains(plain.toString()), e.words());
        // The library's words for the code are the binding's.
        assertTrue(e.words().contains(WindowsError.wordsOf(e.code())), e.words());
        assertTrue(e.windowsError().isPresent(), e.toString());
        assertFalse(e.isInterfaceError());

        Path file = dir.resolve("names.ini");
        String[][] unstorable = {{"S", "a=b"}, {"S]", "k"}, {"S", "line\nbreak"}};
        for (String[] names : unstorable) {
            NativeServiceException n = assertThrows(NativeServiceException.class,
                () -> Settings.writeInt(names[0], names[1], 1, file), names[1]);
            assertEquals(Optional.of(WindowsError.INVALID_PARAMETER), n.windowsError());
        }
    }

    @Test
    void windowsErrorsAreOneCodeEachWithWords() {
        Set<Integer> codes = new HashSet<>();
        for (WindowsError e : WindowsError.values()) {
            assertTrue(codes.add(e.code()), e + " repeats a code");
            assertEquals(Optional.of(e), WindowsError.of(e.code()));
            assertFalse(e.words().isEmpty());
        }
        assertEquals("ERROR_PATH_NOT_FOUND", WindowsError.PATH_NOT_FOUND.windowsName());
        assertEquals("Error 4321", WindowsError.wordsOf(4321));
        NativeServiceException e = new NativeServiceException(3, "registry open X");
        assertEquals("registry open X: Path not found (code 3)", e.getMessage());
        assertTrue(e.isNotFound());
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void longOutputsAreGrownUntilTheyFit() {
        String value = "v".repeat(3000) + "é";
        Path file = dir.resolve("long.ini");
        Settings.write("S", "K", value, file);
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
