// The settings file beside the running executable (for a JVM, beside its java launcher) or
// where the host chose, and typed reads and writes of single values by section and key, on
// that file or a named one.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.nio.file.Path;
import java.util.Objects;

/**
 * Settings in the initialisation-file format.
 *
 * <pre>{@code
 * Settings.write("SYS", "EDITOR", "vi", null);
 * String editor = Settings.read("SYS", "EDITOR", "NOTEPAD", null);
 * }</pre>
 * A null {@code file} means the settings file: beside the running executable, or the one the
 * host chose ({@link #useFile}, the system property {@value #FILE_PROPERTY}, the environment
 * variable NATIVESVC_SETTINGS_FILE). A null section or key is a {@link NullPointerException}.
 */
public final class Settings {
    /** The system property naming the settings file, applied when the library is loaded. */
    public static final String FILE_PROPERTY = "nativesvc.settings.file";

    private Settings() {}

    /**
     * Makes {@code file} the settings file from now on, for every call with a null file; null
     * returns to the default rule (NATIVESVC_SETTINGS_FILE when set, else the file beside the
     * running executable).
     *
     * @throws IllegalArgumentException for a path of 520 bytes or more in the code page
     */
    public static void useFile(Path file) {
        use(file == null ? null : file.toString());
    }

    /** Applies {@value #FILE_PROPERTY} when it is set and not empty (when the library loads). */
    static void applyFileProperty() {
        String file = System.getProperty(FILE_PROPERTY, "");
        if (!file.isEmpty())
            use(file);
    }

    private static void use(String file) {
        if (Natives.settingsUseFile(z(file)) != 0)
            throw new IllegalArgumentException("settings file path too long: " + file);
    }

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
        byte[] exe = z(Objects.requireNonNull(exePath, "exePath"));
        return Buffers.text(out -> Natives.programFolderOf(exe, lowerCaseFolder ? 1 : 0, out));
    }

    /** The settings file's path for the executable at {@code exePath}. */
    public static String settingsPathOf(String exePath, boolean lowerCaseFolder) {
        byte[] exe = z(Objects.requireNonNull(exePath, "exePath"));
        return Buffers.text(out -> Natives.settingsPathOf(exe, lowerCaseFolder ? 1 : 0, out));
    }

    /** The key's value, or {@code defaultText} when the key is absent. */
    public static String read(String section, String key, String defaultText, Path file) {
        byte[] s = name(section, "section"), k = name(key, "key"), d = z(defaultText);
        byte[] f = path(file);
        return Buffers.text(out -> Natives.readSetting(s, k, d, f, out));
    }

    /**
     * Writes a key, creating file, section and key as needed.
     *
     * @throws NativeServiceException with the Windows code and the library's words when the
     *     file cannot be written (ERROR_INVALID_PARAMETER for a section, key or value the format
     *     cannot hold: a line break, a section with ']', a key with '=')
     */
    public static void write(String section, String key, String value, Path file) {
        byte[] v = z(Objects.requireNonNull(value, "value"));
        written(Natives.writeSetting(name(section, "section"), name(key, "key"), v, path(file)));
    }

    /** Reads an integer; a missing key stores the default, a non-canonical value is rewritten. */
    public static int readInt(String section, String key, int defaultValue, Path file) {
        return Natives.readSettingInt(
            name(section, "section"), name(key, "key"), defaultValue, path(file));
    }

    /** Writes an integer as decimal. @throws NativeServiceException as {@link #write} */
    public static void writeInt(String section, String key, int value, Path file) {
        written(
            Natives.writeSettingInt(name(section, "section"), name(key, "key"), value, path(file)));
    }

    /** Reads a YES/NO switch; a missing key stores the default as "YES" or "NO". */
    public static boolean readBool(String section, String key, boolean defaultFlag, Path file) {
        return Natives.readSettingBool(
                   name(section, "section"), name(key, "key"), defaultFlag ? 1 : 0, path(file))
            != 0;
    }

    /** Throws the reason of a write that gave 0 (asked on the same thread, at once). */
    private static void written(int result) {
        if (result != 0)
            return;
        int[] code = new int[1];
        String line = Buffers.text(out -> Natives.settingsWriteFailure(code, out));
        throw new NativeServiceException(code[0], "settings write", line);
    }

    private static byte[] name(String text, String what) {
        return z(Objects.requireNonNull(text, what));
    }

    private static byte[] path(Path file) {
        return file == null ? null : z(file.toString());
    }
}
