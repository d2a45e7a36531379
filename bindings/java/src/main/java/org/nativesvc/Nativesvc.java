// The library as a whole: its version and the version of its C interface, as loaded.
package org.nativesvc;

/** The loaded native library. */
public final class Nativesvc {
    private Nativesvc() {}

    /** The loaded library's version, "major.minor.patch". */
    public static String version() {
        return Buffers.text(Natives::version);
    }

    /** The C interface's ABI version (its major version: calls are only added within one). */
    public static int abiVersion() {
        return Natives.abiVersion();
    }

    /** The operating-system family code: 701 for the Windows NT family, 9501 otherwise. */
    public static int osFamily() {
        return Natives.osFamily();
    }
}
