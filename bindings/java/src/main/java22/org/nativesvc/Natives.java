// The native methods for Java 22 and later: the same static methods as the JNI Natives of the
// base classes, done by java.lang.foreign downcalls straight into the C interface of the loaded
// library (no glue library). -Dnativesvc.jni=true sends every call to the JNI glue instead.
package org.nativesvc;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_FLOAT;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_LONG;
import static java.lang.foreign.ValueLayout.JAVA_LONG_UNALIGNED;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.Linker;
import java.lang.foreign.MemoryLayout;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicLong;

final class Natives {
    /** The system property that sends the calls through the JNI glue (for comparison). */
    static final String JNI_PROPERTY = "nativesvc.jni";
    /** true when this JVM calls through JNI (the property), else the downcalls below. */
    static final boolean JNI = Boolean.getBoolean(JNI_PROPERTY);

    static final int NON_ASCII = 1 << 30;
    static final int RECORD_NOT_ASCII = Integer.MIN_VALUE;

    private static final int E_FIRST = -1900000099;
    private static final int E_LAST = -1900000001;
    private static final int E_ARGUMENT = -1900000001;
    private static final int E_BUFFER_TOO_SMALL = -1900000002;
    private static final int E_NO_MEMORY = -1900000003;
    private static final int TEXT_MAX = 32;
    private static final int C_ABI_MAJOR = 1;

    private static final Linker LINKER = Linker.nativeLinker();
    private static final SymbolLookup LIBRARY = library();

    private Natives() {}

    private static SymbolLookup library() {
        if (JNI) {
            JniNatives.ensureLoaded();
            return null;
        }
        NativeLoader.load(NativeLoader.C_LIBRARY);
        return SymbolLookup.loaderLookup();
    }

    /** Ensures the library is loaded (the class initialiser does it). */
    static void ensureLoaded() {}

    /** Whether a body's views stop reading at close() (they are segments of a closed arena). */
    static boolean viewsEndAtClose() {
        return !JNI;
    }

    // ---- downcall handles ---------------------------------------------------------------------

    /**
     * A handle for a short call that makes no upcall: no thread-state change, and arrays may
     * be passed as heap segments.
     */
    private static MethodHandle fast(String name, MemoryLayout result, MemoryLayout... args) {
        return handle(name, true, result, args);
    }

    /** A handle for a call that may block (files, network, processes) or call back. */
    private static MethodHandle slow(String name, MemoryLayout result, MemoryLayout... args) {
        return handle(name, false, result, args);
    }

    private static MethodHandle handle(
        String name, boolean critical, MemoryLayout result, MemoryLayout... args) {
        if (JNI)
            return null;
        MemorySegment symbol = LIBRARY.find(name).orElseThrow(
            () -> new UnsatisfiedLinkError("nativesvc: the library lacks " + name));
        FunctionDescriptor descriptor =
            result == null ? FunctionDescriptor.ofVoid(args) : FunctionDescriptor.of(result, args);
        return critical ? LINKER.downcallHandle(symbol, descriptor, Linker.Option.critical(true))
                        : LINKER.downcallHandle(symbol, descriptor);
    }

    private static final MemoryLayout I = JAVA_INT, J = JAVA_LONG, P = ADDRESS, B = JAVA_BYTE;

    private static final MethodHandle ABI_VERSION = fast("nsvc_abi_version", I);
    private static final MethodHandle LIBRARY_VERSION = fast("nsvc_library_version", P);
    private static final MethodHandle ERROR_NAME = fast("nsvc_error_name", P, I);
    private static final MethodHandle TEXT_NEW = fast("nsvc_text_new", P);
    private static final MethodHandle TEXT_FREE = fast("nsvc_text_free", null, P);
    private static final MethodHandle TEXT_DATA = fast("nsvc_text_data", P, P);
    private static final MethodHandle TEXT_LENGTH = fast("nsvc_text_length", I, P);
    private static final MethodHandle TEXT_ASSIGN_BYTES =
        fast("nsvc_text_assign_bytes", I, P, P, I);
    private static final MethodHandle TEXT_SAVE = slow("nsvc_text_save_to_file", I, P, P, I);
    private static final MethodHandle TEXT_LOAD = slow("nsvc_text_load_from_file", I, P, P);
    private static final MethodHandle FIELD_COUNT = fast("nsvc_field_count", I, P, B);
    private static final MethodHandle FIELD_GET = fast("nsvc_field_get", I, P, B, I, I, P, I, P);
    private static final MethodHandle FIELD_GET_INT = fast("nsvc_field_get_int", I, P, B, I);
    private static final MethodHandle STR_COMPARE = fast("nsvc_str_compare", I, P, P, I);
    private static final MethodHandle STR_FIND = fast("nsvc_str_find", I, P, P);
    private static final MethodHandle STR_FIND_CHAR = fast("nsvc_str_find_char", I, B, P);
    private static final MethodHandle STR_SCRAMBLE = fast("nsvc_str_scramble", I, P, I, I, I);
    private static final MethodHandle OS_FAMILY = fast("nsvc_env_os_family", I);
    private static final MethodHandle MAKE_DIR_PATH = slow("nsvc_fs_make_dir_path", I, P, I);
    private static final MethodHandle REMOVE_FILE = slow("nsvc_fs_remove_file", I, P, I);
    private static final MethodHandle FILE_SIZE = slow("nsvc_fs_file_size", I, P);
    private static final MethodHandle NORMALIZE_FOLDER = fast("nsvc_fs_normalize_folder", I, P);
    private static final MethodHandle PROGRAM_FOLDER =
        slow("nsvc_settings_program_folder", I, P, I, P);
    private static final MethodHandle SETTINGS_PATH = slow("nsvc_settings_path", I, P, I, P);
    private static final MethodHandle PROGRAM_FOLDER_OF =
        slow("nsvc_settings_program_folder_of", I, P, I, P, I, P);
    private static final MethodHandle SETTINGS_PATH_OF =
        slow("nsvc_settings_path_of", I, P, I, P, I, P);
    private static final MethodHandle SETTINGS_READ =
        slow("nsvc_settings_read", I, P, P, P, P, P, I, P);
    private static final MethodHandle SETTINGS_WRITE = slow("nsvc_settings_write", I, P, P, P, P);
    private static final MethodHandle SETTINGS_READ_INT =
        slow("nsvc_settings_read_int", I, P, P, I, P);
    private static final MethodHandle SETTINGS_WRITE_INT =
        slow("nsvc_settings_write_int", I, P, P, I, P);
    private static final MethodHandle SETTINGS_READ_BOOL =
        slow("nsvc_settings_read_bool", I, P, P, I, P);
    private static final MethodHandle LOG_WRITE = slow("nsvc_log_write", I, P, P, I);
    private static final MethodHandle LOG_FILE_NAME = slow("nsvc_log_file_name", I, P, I, P);
    private static final MethodHandle DAYS_IN_MONTH = fast("nsvc_datetime_days_in_month", I, I, I);
    private static final MethodHandle VALID_DATE_INT =
        fast("nsvc_datetime_is_valid_date_int", I, I);
    private static final MethodHandle VALID_TIME_INT =
        fast("nsvc_datetime_is_valid_time_int", I, I);
    private static final MethodHandle MONTH_NAME =
        fast("nsvc_datetime_month_name", I, I, I, P, I, P);
    private static final MethodHandle DT_SET = fast("nsvc_datetime_set", I, P, I, I);
    private static final MethodHandle DT_SET_NOW = fast("nsvc_datetime_set_now", I, P);
    private static final MethodHandle DT_IS_VALID = fast("nsvc_datetime_is_valid", I, P);
    private static final MethodHandle DT_DATE_AS_INT = fast("nsvc_datetime_date_as_int", I, P, I);
    private static final MethodHandle DT_ADD_DAYS = fast("nsvc_datetime_add_days", I, P, I);
    private static final MethodHandle DT_ADD_SECONDS = fast("nsvc_datetime_add_seconds", I, P, I);
    private static final MethodHandle DT_WEEKDAY = fast("nsvc_datetime_weekday", I, P, I);
    private static final MethodHandle DT_JULIAN_DAY = fast("nsvc_datetime_julian_day", I, P);
    private static final MethodHandle DT_COMPARE = fast("nsvc_datetime_compare", I, P, P, I);
    private static final MethodHandle DT_SECONDS_TO = fast("nsvc_datetime_seconds_to", I, P, P, P);
    private static final MethodHandle DT_DAYS_TO = fast("nsvc_datetime_days_to", I, P, P, P);
    private static final MethodHandle DT_TO_TEXT = fast("nsvc_datetime_to_text", I, P, I, P, I, P);
    private static final MethodHandle PARSE_DATE = fast("nsvc_datetime_parse_date", I, P);
    private static final MethodHandle PARSE_TIME = fast("nsvc_datetime_parse_time", I, P);
    private static final MethodHandle PARSE_DATE_FIELDS =
        fast("nsvc_datetime_parse_date_fields", I, P, I, I, I, B);
    private static final MethodHandle PARSE_TIME_DECIMAL =
        fast("nsvc_datetime_parse_time_decimal", I, P);
    private static final MethodHandle CLOCK_FROM_TEXT = fast("nsvc_clock_from_text", I, P, P);
    private static final MethodHandle HTTP_GET = slow("nsvc_http_get_status", I, P, P, P);
    private static final MethodHandle HTTP_GET_TO = slow("nsvc_http_get_to", I, P, P, P);
    // The settings file's choice is shared with threads that may be writing it: these may wait.
    private static final MethodHandle SETTINGS_WRITE_FAILURE =
        slow("nsvc_settings_write_failure", I, P, P, I, P);
    private static final MethodHandle SETTINGS_USE_FILE = slow("nsvc_settings_use_file", I, P);
    private static final MethodHandle STORE_LOCK = slow("nsvc_regstore_lock", I);
    private static final MethodHandle STORE_UNLOCK = slow("nsvc_regstore_unlock", I);
    private static final MethodHandle SYNC_TIME = slow("nsvc_clock_sync_time", I, P, P, I);
    private static final MethodHandle NOW_EST = fast("nsvc_clock_now_est", I, P);
    private static final MethodHandle EST_OFFSET = fast("nsvc_clock_est_offset", I);
    private static final MethodHandle LAUNCH_FILE = slow("nsvc_launch_file", I, P, I);
    private static final MethodHandle VIEW_IN_BROWSER =
        slow("nsvc_launch_view_in_browser", I, P, I);
    private static final MethodHandle REG_OPEN = slow("nsvc_reg_open_key", I, J, P, I, I, P);
    private static final MethodHandle REG_CREATE =
        slow("nsvc_reg_create_key", I, J, P, I, P, I, I, P, P);
    private static final MethodHandle REG_QUERY = slow("nsvc_reg_query_value", I, J, P, P, P, P, P);
    private static final MethodHandle REG_SET = slow("nsvc_reg_set_value", I, J, P, I, I, P, I);
    private static final MethodHandle REG_DELETE = slow("nsvc_reg_delete_key", I, J, P);
    private static final MethodHandle REG_CLOSE = slow("nsvc_reg_close_key", I, J);
    private static final MethodHandle STORE_MESSAGE = slow("nsvc_regstore_message", I, P, I, P);

    static {
        // As the glue's JNI_OnLoad: a library of another major interface version is refused.
        if (!JNI && (abiVersion() >> 16) != C_ABI_MAJOR)
            throw new UnsatisfiedLinkError("nativesvc: the library's C interface is version "
                + (abiVersion() >> 16) + ", the binding's " + C_ABI_MAJOR);
    }

    static {
        // The host's settings file, before any call can read the settings (JniNatives does
        // the same for itself).
        if (!JNI)
            Settings.applyFileProperty();
    }

    // ---- shared helpers (what jni_support.c does for the glue) -------------------------------

    /**
     * What a caught Throwable is rethrown as: the library's exceptions and errors as they are,
     * a checked one (the handles declare Throwable; none is thrown) wrapped.
     */
    private static RuntimeException failed(Throwable t) {
        if (t instanceof RuntimeException r)
            return r;
        if (t instanceof Error e)
            throw e;
        return new IllegalStateException("nativesvc: downcall failed", t);
    }

    private static boolean isInterfaceError(int code) {
        return code >= E_FIRST && code <= E_LAST;
    }

    /** \returns code, or throws NativeServiceException for one of the interface's errors. */
    private static int checked(int code) {
        if (isInterfaceError(code)) {
            String name;
            try {
                MemorySegment p = (MemorySegment) ERROR_NAME.invokeExact(code);
                name = p.equals(MemorySegment.NULL) ? "nativesvc error"
                                                    : p.reinterpret(64).getString(0);
            } catch (Throwable t) {
                throw failed(t);
            }
            throw new NativeServiceException(code, name);
        }
        return code;
    }

    /**
     * A zero-terminated heap copy of a text for a fast call (null stays null). The arrays the
     * public classes give carry no terminator.
     */
    private static MemorySegment heap(byte[] text) {
        return text == null ? MemorySegment.NULL
                            : MemorySegment.ofArray(Arrays.copyOf(text, text.length + 1));
    }

    /** A zero-terminated native copy of a text in arena, for a call that may block. */
    private static MemorySegment in(Arena arena, byte[] text) {
        if (text == null)
            return MemorySegment.NULL;
        MemorySegment s = arena.allocate(text.length + 1L);
        MemorySegment.copy(text, 0, s, JAVA_BYTE, 0, text.length);
        return s;
    }

    /** NON_ASCII when a byte of the n at s is not ASCII, else 0 (eight bytes a step). */
    private static int asciiFlag(MemorySegment s, int n) {
        long any = 0;
        int i = 0;
        for (; i + 8 <= n; i += 8) any |= s.get(JAVA_LONG_UNALIGNED, i);
        for (; i < n; ++i) any |= s.get(JAVA_BYTE, i);
        return (any & 0x8080808080808080L) != 0 ? NON_ASCII : 0;
    }

    /** The thread's scratch at address: Scratch.SIZE bytes of native memory. */
    private static MemorySegment scratch(long address) {
        return MemorySegment.ofAddress(address).reinterpret(Scratch.SIZE);
    }

    /**
     * Where a short record is copied in the scratch: its upper half, the field going to its
     * start. A record below HALF bytes and its field (never longer) both fit.
     */
    private static final int HALF = Scratch.SIZE / 2;

    /** The record's length bytes and a terminator into the scratch's upper half. */
    private static MemorySegment recordInScratch(MemorySegment scratch, byte[] record, int length) {
        MemorySegment.copy(record, 0, scratch, JAVA_BYTE, HALF, length);
        scratch.set(JAVA_BYTE, HALF + length, (byte) 0);
        return scratch.asSlice(HALF, length + 1L);
    }

    /** A call that writes a short text: (out, out_size, needed). */
    @FunctionalInterface
    private interface OutCall {
        int call(MemorySegment out, int size, MemorySegment needed) throws Throwable;
    }

    /**
     * Runs call on a native buffer one byte longer than out and hands the result back as the
     * glue's out_close does: the bytes copied into out, -(length needed + 1) when it is too
     * small, another interface error thrown.
     */
    private static int out(Arena arena, byte[] out, OutCall call) {
        int size = (out == null ? 0 : out.length) + 1;
        MemorySegment chars = arena.allocate(size);
        MemorySegment needed = arena.allocate(JAVA_INT);
        int r;
        try {
            r = call.call(chars, size, needed);
        } catch (Throwable t) {
            throw failed(t);
        }
        int n = needed.get(JAVA_INT, 0);
        if (r == E_BUFFER_TOO_SMALL)
            return -(n - 1) - 1;
        checked(r);
        if (out != null && n > 1)
            MemorySegment.copy(chars, JAVA_BYTE, 0, out, 0, n - 1);
        return r;
    }

    private static int out(byte[] out, OutCall call) {
        try (Arena arena = Arena.ofConfined()) {
            return out(arena, out, call);
        }
    }

    /** The six bytes in file order in one word (year lowest), as the C value lies in memory. */
    private static long[] value(long packed) {
        return new long[] {Long.reverseBytes(packed) >>> 16};
    }

    /** The value's six bytes packed again as DateTime.pack does. */
    private static long packed(long[] value) {
        return Long.reverseBytes(value[0] << 16);
    }

    private static MemorySegment of(long[] value) {
        return MemorySegment.ofArray(value);
    }

    /** The bytes of a library text (nothing when null). */
    private static byte[] bytes(MemorySegment text) throws Throwable {
        int n = (int) TEXT_LENGTH.invokeExact(text);
        MemorySegment data = (MemorySegment) TEXT_DATA.invokeExact(text);
        byte[] b = new byte[n];
        MemorySegment.copy(data.reinterpret(n), JAVA_BYTE, 0, b, 0, n);
        return b;
    }

    private static MemorySegment newText() throws Throwable {
        return (MemorySegment) TEXT_NEW.invokeExact();
    }

    private static void free(MemorySegment text) throws Throwable {
        TEXT_FREE.invokeExact(text);
    }

    // ---- library ------------------------------------------------------------------------------

    static int abiVersion() {
        if (JNI)
            return JniNatives.abiVersion();
        try {
            return (int) ABI_VERSION.invokeExact();
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int version(byte[] out) {
        if (JNI)
            return JniNatives.version(out);
        try {
            MemorySegment v = ((MemorySegment) LIBRARY_VERSION.invokeExact()).reinterpret(256);
            byte[] b = v.getString(0, java.nio.charset.StandardCharsets.ISO_8859_1)
                           .getBytes(java.nio.charset.StandardCharsets.ISO_8859_1);
            if (out == null || out.length < b.length)
                return -b.length - 1;
            System.arraycopy(b, 0, out, 0, b.length);
            return b.length;
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    // ---- text and fields ----------------------------------------------------------------------

    static int fieldCount(byte[] record, byte separator) {
        if (JNI)
            return JniNatives.fieldCount(record, separator);
        try {
            return checked((int) FIELD_COUNT.invokeExact(heap(record), separator));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    /** A field read into out (size bytes), with NON_ASCII for a field that is not all ASCII. */
    private static int fieldAt(
        MemorySegment record, byte sep, int from, int to, MemorySegment out, int size) {
        int r;
        try {
            r = (int) FIELD_GET.invokeExact(record, sep, from, to, out, size, MemorySegment.NULL);
        } catch (Throwable t) {
            throw failed(t);
        }
        checked(r);
        return r > 0 ? r | asciiFlag(out, r) : r;
    }

    /** The first length bytes of record, terminated, as a heap segment (null stays null). */
    private static MemorySegment record(byte[] record, int length) {
        if (record == null)
            return MemorySegment.NULL;
        byte[] copy = new byte[length + 1];
        System.arraycopy(record, 0, copy, 0, length);
        return MemorySegment.ofArray(copy);
    }

    static int getField(byte[] record, int length, byte separator, int from, int to, byte[] out) {
        if (JNI)
            return JniNatives.getField(record, length, separator, from, to, out);
        byte[] field = new byte[length + 1];
        int r = fieldAt(
            record(record, length), separator, from, to, MemorySegment.ofArray(field), length + 1);
        if (r > 0)
            System.arraycopy(field, 0, out, 0, r & ~NON_ASCII);
        return r;
    }

    static int getFieldAt(
        byte[] record, int length, byte separator, int from, int to, long scratch) {
        if (JNI)
            return JniNatives.getFieldAt(record, length, separator, from, to, scratch);
        MemorySegment s = scratch(scratch);
        // A short record goes into the scratch itself: no allocation on the way in.
        MemorySegment in = record != null && length < HALF ? recordInScratch(s, record, length)
                                                           : record(record, length);
        return fieldAt(in, separator, from, to, s, length + 1);
    }

    static int getFieldString(
        String record, int length, byte separator, int from, int to, long scratch) {
        if (JNI)
            return JniNatives.getFieldString(record, length, separator, from, to, scratch);
        // An all-ASCII String is its own UTF-8 (the JDK copies it without a decoder); a longer
        // encoding means a character outside ASCII, which the caller encodes with the code page.
        byte[] ascii = record.getBytes(java.nio.charset.StandardCharsets.UTF_8);
        if (ascii.length != length)
            return RECORD_NOT_ASCII;
        MemorySegment s = scratch(scratch);
        MemorySegment in =
            length < HALF ? recordInScratch(s, ascii, length) : record(ascii, length);
        int r;
        try {
            r = (int) FIELD_GET.invokeExact(
                in, separator, from, to, s, length + 1, MemorySegment.NULL);
        } catch (Throwable t) {
            throw failed(t);
        }
        // A field of an all-ASCII record is all ASCII: no NON_ASCII to look for.
        return checked(r);
    }

    static int getFieldInt(byte[] record, byte separator, int field) {
        if (JNI)
            return JniNatives.getFieldInt(record, separator, field);
        try {
            return checked((int) FIELD_GET_INT.invokeExact(heap(record), separator, field));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int compareText(byte[] a, byte[] b, int mode) {
        if (JNI)
            return JniNatives.compareText(a, b, mode);
        try {
            return checked((int) STR_COMPARE.invokeExact(heap(a), heap(b), mode));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int findText(byte[] text, byte[] sought) {
        if (JNI)
            return JniNatives.findText(text, sought);
        try {
            return checked((int) STR_FIND.invokeExact(heap(text), heap(sought)));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int findChar(byte c, byte[] text) {
        if (JNI)
            return JniNatives.findChar(c, text);
        try {
            return checked((int) STR_FIND_CHAR.invokeExact(c, heap(text)));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int scramble(byte[] chars, int direction, int key) {
        if (JNI)
            return JniNatives.scramble(chars, direction, key);
        MemorySegment s = chars == null ? MemorySegment.NULL : MemorySegment.ofArray(chars);
        int n = chars == null ? 0 : chars.length;
        try {
            return checked((int) STR_SCRAMBLE.invokeExact(s, n, direction, key));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int saveToFile(byte[] bytes, byte[] path, int append, byte[][] message) {
        if (JNI)
            return JniNatives.saveToFile(bytes, path, append, message);
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment text = newText();
            try {
                int r = text.equals(MemorySegment.NULL)
                    ? E_NO_MEMORY
                    : (int) TEXT_ASSIGN_BYTES.invokeExact(
                        text, MemorySegment.ofArray(bytes), bytes.length);
                if (r == 0)
                    r = (int) TEXT_SAVE.invokeExact(text, in(arena, path), append);
                if (r < 0 && !isInterfaceError(r) && message != null && message.length > 0)
                    message[0] = bytes(text);
                return checked(r);
            } finally {
                free(text);
            }
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int loadFromFile(byte[] path, byte[][] content) {
        if (JNI)
            return JniNatives.loadFromFile(path, content);
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment text = newText();
            try {
                int r = text.equals(MemorySegment.NULL)
                    ? E_NO_MEMORY
                    : (int) TEXT_LOAD.invokeExact(text, in(arena, path));
                if (!isInterfaceError(r) && content != null && content.length > 0)
                    content[0] = bytes(text);
                return checked(r);
            } finally {
                free(text);
            }
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int osFamily() {
        if (JNI)
            return JniNatives.osFamily();
        try {
            return (int) OS_FAMILY.invokeExact();
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    /** A call of one text and one int that may block. */
    private static int textInt(MethodHandle call, byte[] text, int arg) {
        try (Arena arena = Arena.ofConfined()) {
            return checked((int) call.invokeExact(in(arena, text), arg));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int makeDirPath(byte[] path, int isFile) {
        if (JNI)
            return JniNatives.makeDirPath(path, isFile);
        return textInt(MAKE_DIR_PATH, path, isFile);
    }

    static int removeFile(byte[] path, int clearReadOnly) {
        if (JNI)
            return JniNatives.removeFile(path, clearReadOnly);
        return textInt(REMOVE_FILE, path, clearReadOnly);
    }

    static int fileSize(byte[] path) {
        if (JNI)
            return JniNatives.fileSize(path);
        try (Arena arena = Arena.ofConfined()) {
            return checked((int) FILE_SIZE.invokeExact(in(arena, path)));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int normalizeFolder(byte[] path, byte[] out) {
        if (JNI)
            return JniNatives.normalizeFolder(path, out);
        MemorySegment p = heap(path);
        int r;
        try {
            r = (int) NORMALIZE_FOLDER.invokeExact(p);
        } catch (Throwable t) {
            throw failed(t);
        }
        if (r >= 0) {
            // In place and never longer: the result goes back as a short output does.
            if (out.length < r)
                r = -r - 1;
            else
                MemorySegment.copy(p, JAVA_BYTE, 0, out, 0, r);
        }
        return r < 0 && isInterfaceError(r) ? checked(r) : r;
    }

    // ---- settings -----------------------------------------------------------------------------

    static int programFolder(byte[] out) {
        if (JNI)
            return JniNatives.programFolder(out);
        return out(out, (o, size, needed) -> (int) PROGRAM_FOLDER.invokeExact(o, size, needed));
    }

    static int settingsPath(byte[] out) {
        if (JNI)
            return JniNatives.settingsPath(out);
        return out(out, (o, size, needed) -> (int) SETTINGS_PATH.invokeExact(o, size, needed));
    }

    private static int locationOf(MethodHandle call, byte[] exePath, int lowerCase, byte[] out) {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment exe = in(arena, exePath);
            return out(arena, out,
                (o, size, needed) -> (int) call.invokeExact(exe, lowerCase, o, size, needed));
        }
    }

    static int programFolderOf(byte[] exePath, int lowerCaseFolder, byte[] out) {
        if (JNI)
            return JniNatives.programFolderOf(exePath, lowerCaseFolder, out);
        return locationOf(PROGRAM_FOLDER_OF, exePath, lowerCaseFolder, out);
    }

    static int settingsPathOf(byte[] exePath, int lowerCaseFolder, byte[] out) {
        if (JNI)
            return JniNatives.settingsPathOf(exePath, lowerCaseFolder, out);
        return locationOf(SETTINGS_PATH_OF, exePath, lowerCaseFolder, out);
    }

    static int readSetting(
        byte[] section, byte[] key, byte[] defaultText, byte[] file, byte[] out) {
        if (JNI)
            return JniNatives.readSetting(section, key, defaultText, file, out);
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment s = in(arena, section), k = in(arena, key), d = in(arena, defaultText),
                          f = in(arena, file);
            return out(arena, out,
                (o, size, needed) -> (int) SETTINGS_READ.invokeExact(s, k, d, f, o, size, needed));
        }
    }

    static int writeSetting(byte[] section, byte[] key, byte[] value, byte[] file) {
        if (JNI)
            return JniNatives.writeSetting(section, key, value, file);
        try (Arena arena = Arena.ofConfined()) {
            return checked((int) SETTINGS_WRITE.invokeExact(
                in(arena, section), in(arena, key), in(arena, value), in(arena, file)));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    private static int intSetting(
        MethodHandle call, byte[] section, byte[] key, int value, byte[] file) {
        try (Arena arena = Arena.ofConfined()) {
            return checked(
                (int) call.invokeExact(in(arena, section), in(arena, key), value, in(arena, file)));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int readSettingInt(byte[] section, byte[] key, int defaultValue, byte[] file) {
        if (JNI)
            return JniNatives.readSettingInt(section, key, defaultValue, file);
        return intSetting(SETTINGS_READ_INT, section, key, defaultValue, file);
    }

    static int writeSettingInt(byte[] section, byte[] key, int value, byte[] file) {
        if (JNI)
            return JniNatives.writeSettingInt(section, key, value, file);
        return intSetting(SETTINGS_WRITE_INT, section, key, value, file);
    }

    static int readSettingBool(byte[] section, byte[] key, int defaultFlag, byte[] file) {
        if (JNI)
            return JniNatives.readSettingBool(section, key, defaultFlag, file);
        return intSetting(SETTINGS_READ_BOOL, section, key, defaultFlag, file);
    }

    static int settingsWriteFailure(int[] code, byte[] out) {
        if (JNI)
            return JniNatives.settingsWriteFailure(code, out);
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment c = arena.allocate(JAVA_INT);
            int r = out(arena, out,
                (o, size, needed) -> (int) SETTINGS_WRITE_FAILURE.invokeExact(c, o, size, needed));
            if (code != null && code.length > 0)
                code[0] = c.get(JAVA_INT, 0);
            return r;
        }
    }

    static int settingsUseFile(byte[] path) {
        if (JNI)
            return JniNatives.settingsUseFile(path);
        try (Arena arena = Arena.ofConfined()) {
            // The library's own rule for null: the default file again. NSVC_E_ARGUMENT is the
            // answer for a path too long: a value for the caller to report, as the glue gives it.
            int r = (int) SETTINGS_USE_FILE.invokeExact(in(arena, path));
            return r == E_ARGUMENT ? r : checked(r);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    // ---- log ----------------------------------------------------------------------------------

    static int logWrite(byte[] tag, byte[] text, int level) {
        if (JNI)
            return JniNatives.logWrite(tag, text, level);
        try (Arena arena = Arena.ofConfined()) {
            return checked((int) LOG_WRITE.invokeExact(in(arena, tag), in(arena, text), level));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int logFileName(byte[] out) {
        if (JNI)
            return JniNatives.logFileName(out);
        return out(out, (o, size, needed) -> (int) LOG_FILE_NAME.invokeExact(o, size, needed));
    }

    // ---- date and time ------------------------------------------------------------------------

    static int daysInMonth(int year, int month) {
        if (JNI)
            return JniNatives.daysInMonth(year, month);
        try {
            return (int) DAYS_IN_MONTH.invokeExact(year, month);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static boolean isValidDateInt(int date) {
        if (JNI)
            return JniNatives.isValidDateInt(date);
        try {
            return (int) VALID_DATE_INT.invokeExact(date) != 0;
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static boolean isValidTimeInt(int time) {
        if (JNI)
            return JniNatives.isValidTimeInt(time);
        try {
            return (int) VALID_TIME_INT.invokeExact(time) != 0;
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int monthName(int month, int abbreviated, byte[] out) {
        if (JNI)
            return JniNatives.monthName(month, abbreviated, out);
        return out(out,
            (o, size, needed) -> (int) MONTH_NAME.invokeExact(month, abbreviated, o, size, needed));
    }

    static long dateTimeSet(int date, int time, int[] code) {
        if (JNI)
            return JniNatives.dateTimeSet(date, time, code);
        long[] v = new long[1];
        int r;
        try {
            r = checked((int) DT_SET.invokeExact(of(v), date, time));
        } catch (Throwable t) {
            throw failed(t);
        }
        if (code != null && code.length > 0)
            code[0] = r;
        return packed(v);
    }

    /** A call that changes the value in place and gives a code. */
    @FunctionalInterface
    private interface ValueCall {
        int call(MemorySegment value) throws Throwable;
    }

    private static long changed(long packed, ValueCall call) {
        long[] v = value(packed);
        try {
            checked(call.call(of(v)));
        } catch (Throwable t) {
            throw failed(t);
        }
        return packed(v);
    }

    static long dateTimeNow() {
        if (JNI)
            return JniNatives.dateTimeNow();
        return changed(0, v -> (int) DT_SET_NOW.invokeExact(v));
    }

    static boolean dateTimeIsValid(long value) {
        if (JNI)
            return JniNatives.dateTimeIsValid(value);
        try {
            return (int) DT_IS_VALID.invokeExact(of(value(value))) != 0;
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int dateTimeDateAsInt(long value, int form) {
        if (JNI)
            return JniNatives.dateTimeDateAsInt(value, form);
        try {
            return (int) DT_DATE_AS_INT.invokeExact(of(value(value)), form);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static long dateTimeAddDays(long value, int days) {
        if (JNI)
            return JniNatives.dateTimeAddDays(value, days);
        return changed(value, v -> (int) DT_ADD_DAYS.invokeExact(v, days));
    }

    static long dateTimeAddSeconds(long value, int seconds) {
        if (JNI)
            return JniNatives.dateTimeAddSeconds(value, seconds);
        return changed(value, v -> (int) DT_ADD_SECONDS.invokeExact(v, seconds));
    }

    static int dateTimeWeekday(long value, int mondayFirst) {
        if (JNI)
            return JniNatives.dateTimeWeekday(value, mondayFirst);
        try {
            return checked((int) DT_WEEKDAY.invokeExact(of(value(value)), mondayFirst));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int dateTimeJulianDay(long value) {
        if (JNI)
            return JniNatives.dateTimeJulianDay(value);
        try {
            return checked((int) DT_JULIAN_DAY.invokeExact(of(value(value))));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int dateTimeCompare(long value, long other, int fieldCount) {
        if (JNI)
            return JniNatives.dateTimeCompare(value, other, fieldCount);
        try {
            return checked(
                (int) DT_COMPARE.invokeExact(of(value(value)), of(value(other)), fieldCount));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static long dateTimeSecondsTo(long value, long other) {
        if (JNI)
            return JniNatives.dateTimeSecondsTo(value, other);
        long[] seconds = new long[1];
        try {
            checked(
                (int) DT_SECONDS_TO.invokeExact(of(value(value)), of(value(other)), of(seconds)));
        } catch (Throwable t) {
            throw failed(t);
        }
        return seconds[0];
    }

    static float dateTimeDaysTo(long value, long other) {
        if (JNI)
            return JniNatives.dateTimeDaysTo(value, other);
        float[] days = new float[1];
        try {
            checked((int) DT_DAYS_TO.invokeExact(
                of(value(value)), of(value(other)), MemorySegment.ofArray(days)));
        } catch (Throwable t) {
            throw failed(t);
        }
        return days[0];
    }

    /** A style text into out (TEXT_MAX bytes), with NON_ASCII as the glue gives it. */
    private static int toText(long value, int style, MemorySegment out) {
        int r;
        try {
            r = (int) DT_TO_TEXT.invokeExact(
                of(value(value)), style, out, TEXT_MAX, MemorySegment.NULL);
        } catch (Throwable t) {
            throw failed(t);
        }
        checked(r);
        return r > 0 ? r | asciiFlag(out, r) : r;
    }

    static int dateTimeToText(long value, int style, byte[] out) {
        if (JNI)
            return JniNatives.dateTimeToText(value, style, out);
        byte[] text = new byte[TEXT_MAX];
        int r = toText(value, style, MemorySegment.ofArray(text));
        if (r > 0)
            System.arraycopy(text, 0, out, 0, r & ~NON_ASCII);
        return r;
    }

    static int dateTimeToTextAt(long value, int style, long address) {
        if (JNI)
            return JniNatives.dateTimeToTextAt(value, style, address);
        // The value goes into the scratch's last eight bytes (one store, as the glue stores it),
        // the text to its start: nothing allocated.
        MemorySegment s = scratch(address);
        s.set(JAVA_LONG_UNALIGNED, Scratch.SIZE - 8, Long.reverseBytes(value) >>> 16);
        int r;
        try {
            r = (int) DT_TO_TEXT.invokeExact(
                s.asSlice(Scratch.SIZE - 8, 8), style, s, TEXT_MAX, MemorySegment.NULL);
        } catch (Throwable t) {
            throw failed(t);
        }
        checked(r);
        return r > 0 ? r | asciiFlag(s, r) : r;
    }

    static long bufferAddress(ByteBuffer buffer) {
        if (JNI)
            return JniNatives.bufferAddress(buffer);
        return MemorySegment.ofBuffer(buffer).address();
    }

    /** A fast call of one text. */
    private static int text(MethodHandle call, byte[] text) {
        try {
            return checked((int) call.invokeExact(heap(text)));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int parseDate(byte[] text) {
        if (JNI)
            return JniNatives.parseDate(text);
        return text(PARSE_DATE, text);
    }

    static int parseTime(byte[] text) {
        if (JNI)
            return JniNatives.parseTime(text);
        return text(PARSE_TIME, text);
    }

    static int parseDateFields(
        byte[] text, int yearField, int monthField, int dayField, byte separator) {
        if (JNI)
            return JniNatives.parseDateFields(text, yearField, monthField, dayField, separator);
        try {
            return checked((int) PARSE_DATE_FIELDS.invokeExact(
                heap(text), yearField, monthField, dayField, separator));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int parseTimeDecimal(byte[] text) {
        if (JNI)
            return JniNatives.parseTimeDecimal(text);
        return text(PARSE_TIME_DECIMAL, text);
    }

    static long dateTimeFromText(byte[] text, int[] code) {
        if (JNI)
            return JniNatives.dateTimeFromText(text, code);
        long[] v = new long[1];
        int r;
        try {
            r = checked((int) CLOCK_FROM_TEXT.invokeExact(of(v), heap(text)));
        } catch (Throwable t) {
            throw failed(t);
        }
        if (code != null && code.length > 0)
            code[0] = r;
        return packed(v);
    }

    // ---- network and clock --------------------------------------------------------------------

    /** Bodies of httpGetDirect not yet freed, and their bytes (for the tests). */
    private static final AtomicLong LIVE_BODIES = new AtomicLong();
    private static final AtomicLong LIVE_BODY_BYTES = new AtomicLong();
    /**
     * The arena of each body whose buffer was made: its views are segments of that arena, so
     * they stop reading (IllegalStateException) when textFree closes it.
     */
    private static final ConcurrentHashMap<Long, Arena> VIEWS = new ConcurrentHashMap<>();

    /**
     * Fetches url into a new library text; \returns it (NULL when none could be had), the
     * result in result[0] and the first answer's status in result[1].
     */
    private static MemorySegment fetch(byte[] url, int[] result) throws Throwable {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment body = newText();
            MemorySegment status = arena.allocate(JAVA_INT);
            result[0] = body.equals(MemorySegment.NULL)
                ? E_NO_MEMORY
                : (int) HTTP_GET.invokeExact(in(arena, url), body, status);
            result[1] = status.get(JAVA_INT, 0);
            return body;
        }
    }

    static int httpGet(byte[] url, byte[][] out, int[] status) {
        if (JNI)
            return JniNatives.httpGet(url, out, status);
        try {
            int[] r = new int[2];
            MemorySegment body = fetch(url, r);
            try {
                if (status != null && status.length > 0)
                    status[0] = r[1];
                if (!isInterfaceError(r[0]) && out != null && out.length > 0)
                    out[0] = bytes(body);
            } finally {
                free(body);
            }
            return checked(r[0]);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static long httpGetDirect(byte[] url, int[] codeAndStatus) {
        if (JNI)
            return JniNatives.httpGetDirect(url, codeAndStatus);
        try {
            int[] r = new int[2];
            MemorySegment body = fetch(url, r);
            if (isInterfaceError(r[0])) {
                free(body);
                checked(r[0]);
            }
            if (codeAndStatus != null && codeAndStatus.length > 0)
                codeAndStatus[0] = r[0];
            if (codeAndStatus != null && codeAndStatus.length > 1)
                codeAndStatus[1] = r[1];
            LIVE_BODIES.incrementAndGet();
            LIVE_BODY_BYTES.addAndGet((int) TEXT_LENGTH.invokeExact(body));
            return body.address();
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    /** nsvc_http_sink: the context and the two callbacks. */
    private static final MemoryLayout SINK_LAYOUT = MemoryLayout.structLayout(
        ADDRESS.withName("context"), ADDRESS.withName("begin"), ADDRESS.withName("piece"));

    /**
     * One httpGetTo's sink as the library calls it back, on the calling thread. An upcall must
     * not throw (the JVM would end), so a throwable stops the transfer and is rethrown after.
     */
    private static final class Upcalls {
        private final HttpSink sink;
        private Throwable thrown;

        Upcalls(HttpSink sink) {
            this.sink = sink;
        }

        int begin(MemorySegment context, int status, long length) {
            try {
                return sink.begin(status, length);
            } catch (Throwable t) {
                thrown = t;
                return 1;
            }
        }

        int piece(MemorySegment context, MemorySegment data, int size) {
            try {
                return sink.piece(data.address(), size);
            } catch (Throwable t) {
                thrown = t;
                return 1;
            }
        }
    }

    static int httpGetTo(byte[] url, HttpSink sink, int[] status) {
        if (JNI)
            return JniNatives.httpGetTo(url, sink, status);
        if (sink == null)
            return checked(E_ARGUMENT);
        Upcalls calls = new Upcalls(sink);
        int r;
        try (Arena arena = Arena.ofConfined()) {
            java.lang.invoke.MethodHandles.Lookup lookup = java.lang.invoke.MethodHandles.lookup();
            MemorySegment begin =
                LINKER.upcallStub(lookup
                                      .findVirtual(Upcalls.class, "begin",
                                          java.lang.invoke.MethodType.methodType(int.class,
                                              MemorySegment.class, int.class, long.class))
                                      .bindTo(calls),
                    FunctionDescriptor.of(I, P, I, J), arena);
            MemorySegment piece =
                LINKER.upcallStub(lookup
                                      .findVirtual(Upcalls.class, "piece",
                                          java.lang.invoke.MethodType.methodType(int.class,
                                              MemorySegment.class, MemorySegment.class, int.class))
                                      .bindTo(calls),
                    FunctionDescriptor.of(I, P, P, I), arena);
            MemorySegment callbacks = arena.allocate(SINK_LAYOUT);
            callbacks.set(ADDRESS, 0, MemorySegment.NULL);
            callbacks.set(ADDRESS, ADDRESS.byteSize(), begin);
            callbacks.set(ADDRESS, 2 * ADDRESS.byteSize(), piece);
            MemorySegment s = arena.allocate(JAVA_INT);
            r = (int) HTTP_GET_TO.invokeExact(in(arena, url), callbacks, s);
            if (calls.thrown == null && status != null && status.length > 0)
                status[0] = s.get(JAVA_INT, 0);
        } catch (Throwable t) {
            throw failed(t);
        }
        if (calls.thrown != null)
            throw failed(calls.thrown);
        return checked(r);
    }

    static void copyBytes(long address, byte[] to, int offset, int size) {
        if (JNI) {
            JniNatives.copyBytes(address, to, offset, size);
            return;
        }
        MemorySegment.copy(
            MemorySegment.ofAddress(address).reinterpret(size), JAVA_BYTE, 0, to, offset, size);
    }

    static ByteBuffer textBuffer(long text) {
        if (JNI)
            return JniNatives.textBuffer(text);
        try {
            MemorySegment t = MemorySegment.ofAddress(text);
            int n = (int) TEXT_LENGTH.invokeExact(t);
            MemorySegment data = (MemorySegment) TEXT_DATA.invokeExact(t);
            Arena arena = VIEWS.computeIfAbsent(text, k -> Arena.ofShared());
            return data.reinterpret(n, arena, null).asByteBuffer();
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static void textFree(long text) {
        if (JNI) {
            JniNatives.textFree(text);
            return;
        }
        Arena views = VIEWS.remove(text);
        if (views != null)
            views.close(); // every view now throws IllegalStateException: none reads freed memory
        try {
            MemorySegment t = MemorySegment.ofAddress(text);
            LIVE_BODY_BYTES.addAndGet(-(int) TEXT_LENGTH.invokeExact(t));
            LIVE_BODIES.decrementAndGet();
            free(t);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static long liveBodies() {
        return JNI ? JniNatives.liveBodies() : LIVE_BODIES.get();
    }

    static long liveBodyBytes() {
        return JNI ? JniNatives.liveBodyBytes() : LIVE_BODY_BYTES.get();
    }

    static long syncTime(int mode, int[] code, byte[][] message) {
        if (JNI)
            return JniNatives.syncTime(mode, code, message);
        long[] v = new long[1];
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment value = arena.allocate(8);
            MemorySegment m = newText();
            int r;
            try {
                r = m.equals(MemorySegment.NULL) ? E_NO_MEMORY
                                                 : (int) SYNC_TIME.invokeExact(value, m, mode);
                if (!isInterfaceError(r) && message != null && message.length > 0)
                    message[0] = bytes(m);
            } finally {
                free(m);
            }
            v[0] = value.get(JAVA_LONG, 0);
            r = checked(r);
            if (code != null && code.length > 0)
                code[0] = r;
        } catch (Throwable t) {
            throw failed(t);
        }
        return packed(v);
    }

    static long nowEst() {
        if (JNI)
            return JniNatives.nowEst();
        return changed(0, v -> (int) NOW_EST.invokeExact(v));
    }

    static int estOffset() {
        if (JNI)
            return JniNatives.estOffset();
        try {
            return (int) EST_OFFSET.invokeExact();
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    // ---- launching ----------------------------------------------------------------------------

    static int fileLaunch(byte[] command, int showErrors) {
        if (JNI)
            return JniNatives.fileLaunch(command, showErrors);
        return textInt(LAUNCH_FILE, command, showErrors);
    }

    static int viewInBrowser(byte[] target, int wait) {
        if (JNI)
            return JniNatives.viewInBrowser(target, wait);
        return textInt(VIEW_IN_BROWSER, target, wait);
    }

    // ---- registry facade and store ------------------------------------------------------------

    private static final AtomicLong LIVE_KEYS = new AtomicLong();

    private static void setLong(long[] holder, int index, long value) {
        if (holder != null && holder.length > index)
            holder[index] = value;
    }

    static int regOpenKey(long root, byte[] subKey, int access, long[] handleOut) {
        if (JNI)
            return JniNatives.regOpenKey(root, subKey, access, handleOut);
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment key = arena.allocate(JAVA_LONG);
            int r = (int) REG_OPEN.invokeExact(root, in(arena, subKey), 0, access, key);
            long k = key.get(JAVA_LONG, 0);
            if (r == 0 && k != 0)
                LIVE_KEYS.incrementAndGet();
            setLong(handleOut, 0, k);
            return checked(r);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int regCreateKey(long root, byte[] subKey, int access, long[] handleOut) {
        if (JNI)
            return JniNatives.regCreateKey(root, subKey, access, handleOut);
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment key = arena.allocate(JAVA_LONG);
            MemorySegment disposition = arena.allocate(JAVA_INT);
            int r = (int) REG_CREATE.invokeExact(
                root, in(arena, subKey), 0, MemorySegment.NULL, 0, access, key, disposition);
            long k = key.get(JAVA_LONG, 0);
            if (r == 0 && k != 0)
                LIVE_KEYS.incrementAndGet();
            setLong(handleOut, 0, k);
            setLong(handleOut, 1, Integer.toUnsignedLong(disposition.get(JAVA_INT, 0)));
            return checked(r);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int regQueryValue(long key, byte[] name, int[] typeAndLength, byte[] data) {
        if (JNI)
            return JniNatives.regQueryValue(key, name, typeAndLength, data);
        try (Arena arena = Arena.ofConfined()) {
            int capacity = data == null ? 0 : data.length;
            MemorySegment buffer = capacity > 0 ? arena.allocate(capacity) : MemorySegment.NULL;
            MemorySegment type = arena.allocate(JAVA_INT);
            MemorySegment length = arena.allocate(JAVA_INT);
            length.set(JAVA_INT, 0, capacity);
            int r = (int) REG_QUERY.invokeExact(
                key, in(arena, name), MemorySegment.NULL, type, buffer, length);
            int n = length.get(JAVA_INT, 0);
            if (r == 0 && capacity > 0 && Integer.compareUnsigned(n, capacity) <= 0)
                MemorySegment.copy(buffer, JAVA_BYTE, 0, data, 0, n);
            if (typeAndLength != null && typeAndLength.length > 0)
                typeAndLength[0] = type.get(JAVA_INT, 0);
            if (typeAndLength != null && typeAndLength.length > 1)
                typeAndLength[1] = n;
            return checked(r);
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int regSetValue(long key, byte[] name, int type, byte[] data, int length) {
        if (JNI)
            return JniNatives.regSetValue(key, name, type, data, length);
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment bytes = MemorySegment.NULL;
            if (data != null) {
                bytes = arena.allocate(Math.max(data.length, 1));
                MemorySegment.copy(data, 0, bytes, JAVA_BYTE, 0, data.length);
            }
            return checked((int) REG_SET.invokeExact(key, in(arena, name), 0, type, bytes, length));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int regDeleteKey(long root, byte[] subKey) {
        if (JNI)
            return JniNatives.regDeleteKey(root, subKey);
        try (Arena arena = Arena.ofConfined()) {
            return checked((int) REG_DELETE.invokeExact(root, in(arena, subKey)));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int regCloseKey(long key) {
        if (JNI)
            return JniNatives.regCloseKey(key);
        LIVE_KEYS.decrementAndGet();
        try {
            return checked((int) REG_CLOSE.invokeExact(key));
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static long liveKeys() {
        return JNI ? JniNatives.liveKeys() : LIVE_KEYS.get();
    }

    static int storeLock() {
        if (JNI)
            return JniNatives.storeLock();
        try {
            return checked((int) STORE_LOCK.invokeExact());
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int storeUnlock() {
        if (JNI)
            return JniNatives.storeUnlock();
        try {
            return checked((int) STORE_UNLOCK.invokeExact());
        } catch (Throwable t) {
            throw failed(t);
        }
    }

    static int storeMessage(byte[] out) {
        if (JNI)
            return JniNatives.storeMessage(out);
        return out(out, (o, size, needed) -> (int) STORE_MESSAGE.invokeExact(o, size, needed));
    }
}
