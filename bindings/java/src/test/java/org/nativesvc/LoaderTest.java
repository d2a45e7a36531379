// The native-loading scheme: the jar carries the JNI library for this platform under
// natives/<os>-<arch>/, this run loaded it from there, and JVMs of their own show what each way
// of loading leaves in the temporary folder: nothing, and the folders of ended JVMs swept.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.net.URISyntaxException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;

class LoaderTest {
    /** The library this JVM's path loads: the JNI glue, or the C library on Java 22+. */
    private static final String LIB = loadedLibrary();

    private static String loadedLibrary() {
        Natives.ensureLoaded();
        return NativeLoader.libraryName();
    }

    @Test
    void theJarCarriesThisPlatformsLibrary() {
        assertEquals("linux-x86_64", NativeLoader.platformFolder());
        assertEquals("/natives/linux-x86_64/" + LIB, NativeLoader.resourceName());
        assertNotNull(NativeLoader.class.getResource(NativeLoader.resourceName()));
        assertNull(System.getProperty(NativeLoader.LIBRARY_PROPERTY), "loaded from the jar");
    }

    @Test
    void theLoadedLibraryAnswers() {
        assertTrue(Nativesvc.version().matches("\\d+\\.\\d+\\.\\d+"), Nativesvc.version());
        assertTrue(Nativesvc.abiVersion() >= 1);
    }

    @Test
    void onlyThePathsOwnLibraryIsMapped() throws IOException {
        Natives.ensureLoaded();
        List<String> mapped = Files.readAllLines(Path.of("/proc/self/maps"))
                                  .stream()
                                  .map(l -> l.replaceAll(".*/", "").replace(" (deleted)", ""))
                                  .filter(name -> name.startsWith("libnativesvc"))
                                  .distinct()
                                  .collect(Collectors.toList());
        // The foreign-function path calls the C library itself; no JNI glue is loaded there.
        String expected = Natives.viewsEndAtClose() ? "libnativesvc.so" : "libnativesvc_jni.so";
        assertEquals(List.of(expected), mapped);
    }

    /** What a JVM of its own printed, its exit code and what its temp folder held after. */
    record Run(int exit, String output, String after) {
        String line(String key) {
            return output.lines()
                .filter(l -> l.startsWith(key + " "))
                .findFirst()
                .map(l -> l.substring(key.length() + 1))
                .orElse("(none)");
        }
    }

    /** Runs LoaderChild with java.io.tmpdir = tmp and the given -D options. */
    static Run child(Path tmp, Path listed, List<String> options) throws Exception {
        Process process = start(tmp, listed, options);
        String output;
        try (var in = process.getInputStream()) {
            output = new String(in.readAllBytes(), StandardCharsets.UTF_8);
        }
        assertTrue(process.waitFor(60, TimeUnit.SECONDS), "the child JVM hangs");
        return new Run(process.exitValue(), output, entries(tmp));
    }

    static Process start(Path tmp, Path listed, List<String> options) throws Exception {
        List<String> command = new ArrayList<>();
        command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        command.add("-Djava.io.tmpdir=" + tmp);
        // The child takes this JVM's path (JNI or foreign functions).
        command.add("--enable-native-access=ALL-UNNAMED");
        command.add("-Dnativesvc.jni=" + Boolean.getBoolean("nativesvc.jni"));
        command.addAll(options);
        command.add("-cp");
        command.add(codeSource(NativeLoader.class) + java.io.File.pathSeparator
            + codeSource(LoaderChild.class));
        command.add(LoaderChild.class.getName());
        command.add(listed.toString());
        return new ProcessBuilder(command).redirectErrorStream(true).start();
    }

    static String codeSource(Class<?> c) throws URISyntaxException {
        return Path.of(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    }

    static String entries(Path dir) throws IOException {
        try (var list = Files.list(dir)) {
            return list.map(p -> p.getFileName().toString())
                .sorted()
                .collect(Collectors.joining(" "));
        }
    }

    @Test
    void noWayOfLoadingLeavesAnythingInTheTempFolder() throws Exception {
        Path root = TestState.folder(LoaderTest.class).resolve("ways");
        Path installed = Path.of(System.getenv("NSVC_JNI_DIR"));
        Path chosen = root.resolve("chosen");
        record Case(String name, List<String> options, Path listed, String loadedFrom) {}
        Case[] cases = {
            new Case("from the jar, into java.io.tmpdir", List.of(), null, "tmp/nativesvc-jni-"),
            new Case("from the jar, into nativesvc.native.dir",
                List.of("-D" + NativeLoader.NATIVE_DIR_PROPERTY + "=" + chosen), chosen,
                "chosen/nativesvc-jni-"),
            new Case("an installed library from nativesvc.library.path",
                List.of("-D" + NativeLoader.LIBRARY_PATH_PROPERTY + "=" + installed), null,
                installed.resolve(LIB).toString()),
            new Case("a given file from nativesvc.library",
                List.of("-D" + NativeLoader.LIBRARY_PROPERTY + "=" + installed.resolve(LIB)), null,
                installed.resolve(LIB).toString()),
        };
        for (Case c : cases) {
            Path tmp = Files.createDirectories(root.resolve("tmp"));
            Path listed = c.listed() != null ? c.listed() : tmp;
            Run run = child(tmp, listed, c.options());
            assertEquals(0, run.exit(), c.name() + ": " + run.output());
            String loaded = run.line("loaded");
            String expected = c.loadedFrom().startsWith("/")
                ? c.loadedFrom()
                : root.resolve(c.loadedFrom()).toString();
            assertTrue(loaded.startsWith(expected), c.name() + ": loaded " + loaded);
            assertEquals("", run.after(), c.name() + ": left in java.io.tmpdir");
            if (c.listed() != null)
                assertEquals("", entries(c.listed()), c.name() + ": left in the chosen folder");
            Files.delete(tmp);
        }
    }

    @Test
    void aChosenPlaceThatCannotServeFailsLoudly() throws Exception {
        Path root = TestState.folder(LoaderTest.class).resolve("refused");
        Path tmp = Files.createDirectories(root.resolve("tmp"));
        Path aFile = Files.writeString(root.resolve("a-file"), "not a folder");
        Path empty = Files.createDirectories(root.resolve("empty"));
        record Case(String name, String option, String message) {}
        Case[] cases = {
            new Case("nativesvc.native.dir names a file",
                NativeLoader.NATIVE_DIR_PROPERTY + "=" + aFile, aFile.toString()),
            new Case("nativesvc.library.path holds no library",
                NativeLoader.LIBRARY_PATH_PROPERTY + "=" + empty, empty.resolve(LIB).toString()),
        };
        for (Case c : cases) {
            Run run = child(tmp, tmp, List.of("-D" + c.option()));
            assertTrue(run.exit() != 0, c.name() + ": " + run.output());
            assertTrue(
                run.output().contains("UnsatisfiedLinkError") && run.output().contains(c.message()),
                c.name() + ": " + run.output());
            assertEquals("", run.after(), c.name() + ": nothing extracted elsewhere instead");
        }
    }

    /** A folder as an ended JVM left it on Windows: its lock file and its library. */
    static Path leftFolder(Path parent, String name) throws IOException {
        Path dir = Files.createDirectories(parent.resolve(name));
        Files.writeString(dir.resolve(NativeLoader.LOCK_FILE), "");
        Files.writeString(dir.resolve(LIB), "library bytes");
        return dir;
    }

    @Test
    void foldersOfEndedJvmsAreSweptAtStartAndNothingElse() throws Exception {
        Path root = TestState.folder(LoaderTest.class).resolve("sweep");
        Path tmp = Files.createDirectories(root.resolve("tmp"));
        leftFolder(tmp, "nativesvc-jni-ended1");
        leftFolder(tmp, "nativesvc-jni-ended2");
        Path live = leftFolder(tmp, "nativesvc-jni-live");
        // Being set up by another JVM: its lock file is there, its library not yet.
        Files.delete(leftFolder(tmp, "nativesvc-jni-starting").resolve(LIB));
        // Not of our making: a folder inside, a link to a folder elsewhere, another name.
        Files.createDirectories(leftFolder(tmp, "nativesvc-jni-nested").resolve("inner"));
        Path outside = leftFolder(root, "outside");
        Files.createSymbolicLink(tmp.resolve("nativesvc-jni-link"), outside);
        leftFolder(tmp, "someone-else");
        String kept = "nativesvc-jni-link nativesvc-jni-live nativesvc-jni-nested "
            + "nativesvc-jni-starting someone-else";
        try (FileChannel channel =
                 FileChannel.open(live.resolve(NativeLoader.LOCK_FILE), StandardOpenOption.WRITE);
             FileLock held = channel.lock()) {
            assertTrue(held.isValid());
            Run run = child(tmp, tmp, List.of());
            assertEquals(0, run.exit(), run.output());
            assertEquals(kept, run.line("during"), "the child's own folder is gone once loaded");
            assertEquals(kept, run.after());
        }
        String both = LIB + " " + NativeLoader.LOCK_FILE;
        assertEquals(both, entries(outside), "a link is not followed");
        assertEquals(both, entries(live));
    }

    @Test
    void jvmsStartingTogetherNeitherSweepNorLeaveEachOthersFolders() throws Exception {
        Path tmp = Files.createDirectories(TestState.folder(LoaderTest.class).resolve("together"));
        List<Process> processes = new ArrayList<>();
        for (int i = 0; i < 8; ++i) processes.add(start(tmp, tmp, List.of()));
        for (Process process : processes) {
            String output;
            try (var in = process.getInputStream()) {
                output = new String(in.readAllBytes(), StandardCharsets.UTF_8);
            }
            assertTrue(process.waitFor(60, TimeUnit.SECONDS), "a child JVM hangs");
            assertEquals(0, process.exitValue(), output);
            assertTrue(output.contains("version "), output);
        }
        assertEquals("", entries(tmp));
    }
}
