// The native methods of the JNI glue (src/main/native/), one per C interface call. Texts go in
// as byte arrays in the system code page (the glue terminates its copy); short texts come back
// into a byte array the caller passes, the result being the length stored or, when the array
// is too small, minus the length needed minus one (see Buffers); date-time values cross packed
// into a long (DateTime.pack). Only the public classes of this package call these.
package org.nativesvc;

final class Natives {
    static {
        NativeLoader.load();
        // The host's settings file, before any call can read the settings.
        Settings.applyFileProperty();
    }

    private Natives() {}

    /** Ensures the library is loaded (the class initialiser does it). */
    static void ensureLoaded() {}

    /**
     * Whether a body's views stop reading at close(): false here, where a view keeps the
     * memory until it is unreachable; the foreign-function Natives of Java 22+ closes them.
     */
    static boolean viewsEndAtClose() {
        return false;
    }

    // library
    static native int abiVersion();
    static native int version(byte[] out);

    // text and fields
    static native int fieldCount(byte[] record, byte separator);
    /**
     * Set in the length a field read or a text style gives back when its bytes are not all
     * ASCII (they are then decoded with the code page; ASCII bytes are copied as they are).
     */
    static final int NON_ASCII = 1 << 30;
    /** What getFieldString gives for a record holding a character outside ASCII. */
    static final int RECORD_NOT_ASCII = Integer.MIN_VALUE;
    /** out holds at least the record's length in bytes; the result may carry NON_ASCII. */
    static native int getField(
        byte[] record, int length, byte separator, int from, int to, byte[] out);
    /** The same into the thread's scratch at address, for a record shorter than Scratch.SIZE. */
    static native int getFieldAt(
        byte[] record, int length, byte separator, int from, int to, long scratch);
    /**
     * The same for a String record of length characters (below Scratch.SIZE), read by the glue
     * without an encoding step when it is all ASCII (the code page being ASCII-compatible), the
     * field written into the thread's scratch; else RECORD_NOT_ASCII.
     */
    static native int getFieldString(
        String record, int length, byte separator, int from, int to, long scratch);
    static native int getFieldInt(byte[] record, byte separator, int field);
    static native int compareText(byte[] a, byte[] b, int mode);
    static native int findText(byte[] text, byte[] sought);
    static native int findChar(byte c, byte[] text);
    static native int scramble(byte[] chars, int direction, int key);
    /** \returns the length written, or -1 with the library's message in message[0]. */
    static native int saveToFile(byte[] bytes, byte[] path, int append, byte[][] message);
    /** \returns the length, the content (or the message when -1) in content[0]. */
    static native int loadFromFile(byte[] path, byte[][] content);
    static native int osFamily();
    static native int makeDirPath(byte[] path, int isFile);
    static native int removeFile(byte[] path, int clearReadOnly);
    static native int fileSize(byte[] path);
    static native int normalizeFolder(byte[] path, byte[] out);

    // settings
    static native int programFolder(byte[] out);
    static native int settingsPath(byte[] out);
    static native int programFolderOf(byte[] exePath, int lowerCaseFolder, byte[] out);
    static native int settingsPathOf(byte[] exePath, int lowerCaseFolder, byte[] out);
    static native int readSetting(
        byte[] section, byte[] key, byte[] defaultText, byte[] file, byte[] out);
    static native int writeSetting(byte[] section, byte[] key, byte[] value, byte[] file);
    static native int readSettingInt(byte[] section, byte[] key, int defaultValue, byte[] file);
    static native int writeSettingInt(byte[] section, byte[] key, int value, byte[] file);
    static native int readSettingBool(byte[] section, byte[] key, int defaultFlag, byte[] file);
    /**
     * Why this thread's last writeSetting or writeSettingInt that gave 0 failed: the Windows code
     * into code[0], its line ("rename 'path': words (code)") into out.
     */
    static native int settingsWriteFailure(int[] code, byte[] out);
    /**
     * The settings file to use from now on; null or empty: the default rule again. \returns 0,
     * or NSVC_E_ARGUMENT for a path too long.
     */
    static native int settingsUseFile(byte[] path);

    // log
    static native int logWrite(byte[] tag, byte[] text, int level);
    static native int logFileName(byte[] out);

    // date and time
    static native int daysInMonth(int year, int month);
    static native boolean isValidDateInt(int date);
    static native boolean isValidTimeInt(int time);
    static native int monthName(int month, int abbreviated, byte[] out);
    static native long dateTimeSet(int date, int time, int[] code);
    static native long dateTimeNow();
    static native boolean dateTimeIsValid(long value);
    static native int dateTimeDateAsInt(long value, int form);
    static native long dateTimeAddDays(long value, int days);
    static native long dateTimeAddSeconds(long value, int seconds);
    static native int dateTimeWeekday(long value, int mondayFirst);
    static native int dateTimeJulianDay(long value);
    static native int dateTimeCompare(long value, long other, int fieldCount);
    static native long dateTimeSecondsTo(long value, long other);
    static native float dateTimeDaysTo(long value, long other);
    /** out holds DateTime.TEXT_MAX bytes; the result may carry NON_ASCII. */
    static native int dateTimeToText(long value, int style, byte[] out);
    /** The same into Scratch.SIZE bytes of native memory at address (no call into the JVM). */
    static native int dateTimeToTextAt(long value, int style, long address);
    /** The address of a direct buffer's memory. */
    static native long bufferAddress(java.nio.ByteBuffer buffer);
    static native int parseDate(byte[] text);
    static native int parseTime(byte[] text);
    static native int parseDateFields(
        byte[] text, int yearField, int monthField, int dayField, byte separator);
    static native int parseTimeDecimal(byte[] text);
    static native long dateTimeFromText(byte[] text, int[] code);

    // network and clock
    /** The body into out[0], the first answer's status into status[0]; \returns the result. */
    static native int httpGet(byte[] url, byte[][] out, int[] status);
    /**
     * The body left in a library-owned text; \returns its handle, the result in
     * codeAndStatus[0] and the first answer's status in codeAndStatus[1].
     */
    static native long httpGetDirect(byte[] url, int[] codeAndStatus);
    /**
     * Every byte of the body handed to sink as it arrives (nsvc_http_get_to), the first
     * answer's status into status[0]; \returns the result.
     */
    static native int httpGetTo(byte[] url, HttpSink sink, int[] status);
    /** Copies size bytes at address (a piece handed to an HttpSink) into to at offset. */
    static native void copyBytes(long address, byte[] to, int offset, int size);
    static native java.nio.ByteBuffer textBuffer(long text);
    static native void textFree(long text);
    /** Bodies of httpGetDirect not yet freed by textFree, and their bytes (for the tests). */
    static native long liveBodies();
    static native long liveBodyBytes();
    static native long syncTime(int mode, int[] code, byte[][] message);
    static native long nowEst();
    static native int estOffset();

    // launching
    static native int fileLaunch(byte[] command, int showErrors);
    static native int viewInBrowser(byte[] target, int wait);

    // registry facade and store
    /** \returns the Windows code; the handle in handleOut[0], the disposition in handleOut[1]. */
    static native int regOpenKey(long root, byte[] subKey, int access, long[] handleOut);
    static native int regCreateKey(long root, byte[] subKey, int access, long[] handleOut);
    /**
     * \returns the Windows code; type and length in typeAndLength, data into data (may be null).
     */
    static native int regQueryValue(long key, byte[] name, int[] typeAndLength, byte[] data);
    static native int regSetValue(long key, byte[] name, int type, byte[] data, int length);
    static native int regDeleteKey(long root, byte[] subKey);
    static native int regCloseKey(long key);
    /** Keys given out by regOpenKey and regCreateKey and not yet closed (for the tests). */
    static native long liveKeys();
    static native int storeMessage(byte[] out);
    /** The store's group lock (nsvc_regstore_lock / nsvc_regstore_unlock). */
    static native int storeLock();
    static native int storeUnlock();
}
