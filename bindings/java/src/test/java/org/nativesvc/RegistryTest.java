// The registry facade through the binding: keys as AutoCloseable handles, text and binary
// values (a long one that needs a second read), Windows codes as exceptions, deletion.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

class RegistryTest {
    private static final long HKCU = RegistryKey.HKEY_CURRENT_USER;

    @Test
    void aMissingKeyIsNotFoundWhicheverAnswersAndFindGivesNone() {
        String path = "Software\\NativesvcJava\\Missing";
        RegistryKey.delete(HKCU, path);
        NativeServiceException e = assertThrows(
            NativeServiceException.class, () -> RegistryKey.open(HKCU, path, RegistryKey.KEY_READ));
        assertTrue(e.isNotFound(), e.toString());
        assertTrue(e.getMessage().contains(e.windowsError().orElseThrow().words()), e.getMessage());
        assertTrue(RegistryKey.find(HKCU, path, RegistryKey.KEY_READ).isEmpty());

        int view = RegistryKey.KEY_WOW64_32KEY;
        try (RegistryKey key = RegistryKey.create(HKCU, path, RegistryKey.KEY_ALL_ACCESS | view)) {
            key.setString("V", "32");
        }
        try (RegistryKey key =
                 RegistryKey.find(HKCU, path, RegistryKey.KEY_READ | view).orElseThrow()) {
            assertEquals("32", key.queryString("V"));
        }
        assertEquals(RegistryKey.ERROR_SUCCESS, RegistryKey.delete(HKCU, path));
    }

    @Test
    @SuppressWarnings("try") // the inner group is held, not used
    void storeGroupsNestAndEndOnTheThreadThatOpenedThem() throws Exception {
        String a = "Software\\NativesvcJava\\GroupA", b = "Software\\NativesvcJava\\GroupB";
        AtomicReference<Throwable> elsewhere = new AtomicReference<>();
        RegistryKey.Group outer = RegistryKey.group();
        try {
            try (RegistryKey.Group inner = RegistryKey.group();
                 RegistryKey key = RegistryKey.create(HKCU, a)) {
                key.setString("V", "a");
            }
            try (RegistryKey key = RegistryKey.create(HKCU, b)) {
                key.setString("V", "b");
            }
            Thread other = new Thread(() -> {
                try {
                    outer.close();
                } catch (Throwable t) {
                    elsewhere.set(t);
                }
            });
            other.start();
            other.join(60_000);
            assertFalse(other.isAlive());
        } finally {
            outer.close();
        }
        assertTrue(elsewhere.get() instanceof IllegalStateException, String.valueOf(elsewhere));
        for (String path : new String[] {a, b}) {
            try (RegistryKey key = RegistryKey.open(HKCU, path, RegistryKey.KEY_READ)) {
                assertEquals(path.endsWith("A") ? "a" : "b", key.queryString("V"));
            }
        }
        RegistryKey.Group once = RegistryKey.group();
        once.close();
        once.close(); // the second close ends nothing more
        assertEquals(
            WindowsError.NOT_LOCKED.code(), Natives.storeUnlock(), "the thread holds no group now");
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void createSetQueryAndDelete() {
        String path = "Software\\NativesvcJava\\Créé";
        RegistryKey.delete(HKCU, path);
        try (RegistryKey key = RegistryKey.create(HKCU, path)) {
            assertEquals(RegistryKey.REG_CREATED_NEW_KEY, key.disposition());
            assertNotEquals(0, key.handle());
            key.setString("Name", "Zoë €");
            assertEquals("Zoë €", key.queryString("Name"));
            RegistryKey.Value v = key.query("Name");
            assertEquals(RegistryKey.REG_SZ, v.type());
            assertEquals(
                "Zoë €".length() + 1, v.data().length, "one byte a character and the zero");
        }
        try (RegistryKey again = RegistryKey.create(HKCU, path)) {
            assertEquals(RegistryKey.REG_OPENED_EXISTING_KEY, again.disposition());
        }
        try (RegistryKey opened = RegistryKey.open(HKCU, path, RegistryKey.KEY_READ)) {
            assertEquals("Zoë €", opened.queryString("Name"));
        }
        assertEquals(0, RegistryKey.delete(HKCU, path));
        NativeServiceException gone = assertThrows(
            NativeServiceException.class, () -> RegistryKey.open(HKCU, path, RegistryKey.KEY_READ));
        assertEquals(RegistryKey.ERROR_FILE_NOT_FOUND == gone.code()
                ? RegistryKey.ERROR_FILE_NOT_FOUND
                : RegistryKey.ERROR_PATH_NOT_FOUND,
            gone.code());
    }

    @Test
    void longBinaryValuesAreReadWhole() {
        byte[] data = new byte[5000];
        for (int i = 0; i < data.length; ++i) data[i] = (byte) (i * 31);
        try (RegistryKey key = RegistryKey.create(HKCU, "Software\\NativesvcJava\\Binary")) {
            key.setBinary("Blob", data);
            RegistryKey.Value v = key.query("Blob");
            assertEquals(RegistryKey.REG_BINARY, v.type());
            assertArrayEquals(data, v.data());
        }
    }

    @Test
    void aClosedKeyIsRefused() {
        RegistryKey key = RegistryKey.create(HKCU, "Software\\NativesvcJava\\Closed");
        key.close();
        key.close(); // twice is fine
        assertThrows(IllegalStateException.class, () -> key.queryString("x"));
    }

    @Test
    void keysDroppedWithoutCloseAreClosedOnceUnreachable() {
        assertTrue(Gc.until(() -> Natives.liveKeys() == 0), "keys left open by earlier tests");
        for (int i = 0; i < 40; ++i) {
            RegistryKey key = RegistryKey.create(HKCU, "Software\\NativesvcJava\\Dropped");
            key.setString("Round", Integer.toString(i)); // a call made on the key, not closed
        }
        try (RegistryKey kept =
                 RegistryKey.open(HKCU, "Software\\NativesvcJava\\Dropped", RegistryKey.KEY_READ)) {
            assertTrue(Gc.until(() -> Natives.liveKeys() == 1), "open: " + Natives.liveKeys());
            assertEquals("39", kept.queryString("Round"), "the kept key still works");
        }
        assertEquals(0, Natives.liveKeys());
    }

    @Test
    void storeMessageIsReadable() {
        // Whatever the last load or save said; the call itself must work and give text.
        String message = RegistryKey.storeMessage();
        assertEquals(message, RegistryKey.storeMessage());
    }
}
