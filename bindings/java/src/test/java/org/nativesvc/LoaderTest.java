// The native-loading scheme: the jar carries the JNI library for this platform under
// natives/<os>-<arch>/, and this run loaded it from there (no library path was given).
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

class LoaderTest {
    @Test
    void theJarCarriesThisPlatformsLibrary() {
        assertEquals("linux-x86_64", NativeLoader.platformFolder());
        assertEquals("/natives/linux-x86_64/libnativesvc_jni.so", NativeLoader.resourceName());
        assertNotNull(NativeLoader.class.getResource(NativeLoader.resourceName()));
        assertNull(System.getProperty(NativeLoader.LIBRARY_PROPERTY), "loaded from the jar");
    }

    @Test
    void theLoadedLibraryAnswers() {
        assertTrue(Nativesvc.version().matches("\\d+\\.\\d+\\.\\d+"), Nativesvc.version());
        assertTrue(Nativesvc.abiVersion() >= 1);
    }
}
