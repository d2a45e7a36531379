// The settings file beside the running executable (for a JVM, beside its java launcher), and
// typed reads and writes of single values by section and key, on that file or a named one.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.nio.file.Path;

/**
 * Settings in the initialisation-file format.
 *
 * <pre>{@code
 * Settings.write("SYS", "EDITOR", "vi", null);
 * String editor = Settings.read("SYS", "EDITOR", "NOTEPAD", null);
 * }</pre>
 * A null {@code file} means the settings file beside the running executable.
 */
public final class Settings {
    private Settings() {}

    /** The running executable's folder as the library works it out. */
    public static String programFolder() {
        return Buffers.text(Natives::programFolder);
    }

    /** The settings file's path. */
    public static String settingsPath() {
        return Buffers.text(Natives::settingsPath);
    }

    /**
     * The program folder the library works out for the executable at {@code exePath}: the
     * folder part lower-cased when asked (where folder names ignore case), a last folder
     * debug or release removed, '/' throughout.
     */
    public static String programFolderOf(String exePath, boolean lowerCaseFolder) {
        byte[] exe = z(exePath);
        return Buffers.text(out -> Natives.programFolderOf(exe, lowerCaseFolder ? 1 : 0, out));
    }

    /** The settings file's path for the executable at {@code exePath}. */
    public static String settingsPathOf(String exePath, boolean lowerCaseFolder) {
        byte[] exe = z(exePath);
        return Buffers.text(out -> Natives.settingsPathOf(exe, lowerCaseFolder ? 1 : 0, out));
    }

    /** The key's value, or {@code defaultText} when the key is absent. */
    public static String read(String section, String key, String defaultText, Path file) {
        byte[] s = z(section), k = z(key), d = z(defaultText), f = path(file);
        return Buffers.text(out -> Natives.readSetting(s, k, d, f, out));
    }

    /** Writes a key, creating file, section and key as needed; true on success. */
    public static boolean write(String section, String key, String value, Path file) {
        return Natives.writeSetting(z(section), z(key), z(value), path(file)) != 0;
    }

    /** Reads an integer; a missing key stores the default, a non-canonical value is rewritten. */
    public static int readInt(String section, String key, int defaultValue, Path file) {
        return Natives.readSettingInt(z(section), z(key), defaultValue, path(file));
    }

    /** Writes an integer as decimal; true on success. */
    public static boolean writeInt(String section, String key, int value, Path file) {
        return Natives.writeSettingInt(z(section), z(key), value, path(file)) != 0;
    }

    /** Reads a YES/NO switch; a missing key stores the default as "YES" or "NO". */
    public static boolean readBool(String section, String key, boolean defaultFlag, Path file) {
        return Natives.readSettingBool(z(section), z(key), defaultFlag ? 1 : 0, path(file)) != 0;
    }

    private static byte[] path(Path file) {
        return file == null ? null : z(file.toString());
    }
}
