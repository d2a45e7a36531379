// nsvc subcommands over the text type and the field helpers: field, count, compare, find,
// scramble, osfamily, mkdir, rm, size; and the tour's first stop.
#include <cstdio>
#include <cstring>

#include "command.h"
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace nsvc::tool {
namespace {

// A separator argument is one character; "space", "tab" and "\\" spell the awkward ones.
bool ParseSeparator(const char* text, char& separator) {
    if (std::strcmp(text, "space") == 0) separator = ' ';
    else if (std::strcmp(text, "tab") == 0) separator = '\t';
    else if (std::strlen(text) == 1) separator = text[0];
    else return false;
    return true;
}

const Command kField = {"field", "print fields FROM..TO of RECORD cut at SEP",
                        "nsvc field RECORD SEP FROM [TO]   (SEP: one character, space or tab)",
                        nullptr};

int RunField(int argc, char** argv) {
    char separator;
    int from = 0, to = 0;
    if (argc < 3 || argc > 4 || !ParseSeparator(argv[1], separator) || !ParseInt(argv[2], from) ||
        (argc == 4 && !ParseInt(argv[3], to)))
        return UsageError(kField);
    CTxt field;
    int result = GetFieldTxt(argv[0], separator, from, to, field);
    if (result == -1) return Fail("reversed field range (%d, %d)", from, to);
    if (result == -2) return Fail("field %d does not exist (the record has %d fields)", from,
                                  FieldCount(argv[0], separator));
    std::printf("%s\n", field.Text());
    return 0;
}

int RunCount(int argc, char** argv) {
    char separator;
    if (argc != 2 || !ParseSeparator(argv[1], separator)) {
        std::fprintf(stderr, "usage: nsvc count RECORD SEP\n");
        return 2;
    }
    std::printf("%d\n", FieldCount(argv[0], separator));
    return 0;
}

int RunCompare(int argc, char** argv) {
    int mode = 0;
    if (argc != 3 || !ParseInt(argv[2], mode)) {
        std::fprintf(stderr, "usage: nsvc compare A B MODE   (MODE 1 equal, 2 B begins with A, 0 either)\n");
        return 2;
    }
    static const char* const kMeaning[] = {"equal", "a character differs", "lengths differ",
                                           "a text is missing"};
    int result = CompareText(argv[0], argv[1], mode);
    std::printf("%d (%s)\n", result, kMeaning[result]);
    return 0;
}

int RunFind(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nsvc find TEXT SOUGHT\n");
        return 2;
    }
    std::printf("%d\n", FindText(argv[0], argv[1]));
    return 0;
}

int RunScramble(int argc, char** argv) {
    int direction = 0, key = 0;
    if (argc != 3 || !ParseInt(argv[0], direction) || !ParseInt(argv[1], key)) {
        std::fprintf(stderr, "usage: nsvc scramble DIR KEY TEXT   (DIR 1 scrambles, 0 restores)\n");
        return 2;
    }
    CTxt text(argv[2]);
    text.Scramble(direction, key);
    std::printf("%s\n", text.Text());
    return 0;
}

int RunOsFamily(int argc, char**) {
    if (argc != 0) return Fail("osfamily takes no arguments");
    int family = GetOsFamily();
    std::printf("%d (%s)\n", family, family == 701 ? "NT family" : "not the NT family");
    return 0;
}

int RunMkdir(int argc, char** argv) {
    bool isFile = argc == 2 && std::strcmp(argv[1], "--file") == 0;
    if (argc != 1 && !isFile) {
        std::fprintf(stderr, "usage: nsvc mkdir PATH [--file]   (--file: the last part is a file name)\n");
        return 2;
    }
    if (MakeDirPath(argv[0], isFile ? 1 : 0) != 0) return Fail("cannot create '%s'", argv[0]);
    return 0;
}

int RunRm(int argc, char** argv) {
    bool force = argc == 2 && std::strcmp(argv[1], "--force") == 0;
    if (argc != 1 && !force) {
        std::fprintf(stderr, "usage: nsvc rm PATH [--force]   (--force: clear read-only first)\n");
        return 2;
    }
    int result = RemoveFile(argv[0], force ? 1 : 0);
    if (result == 1) return Fail("no such file '%s'", argv[0]);
    if (result == -1) return Fail("cannot clear the read-only attribute of '%s'", argv[0]);
    if (result < 0) return Fail("cannot delete '%s' (error %d)", argv[0], -result);
    return 0;
}

int RunSize(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: nsvc size PATH\n");
        return 2;
    }
    int size = FileSize(argv[0]);
    if (size < 0) return Fail("cannot read the status of '%s'", argv[0]);
    std::printf("%d\n", size);
    return 0;
}

int TourText() {
    const char* key = "Software\\Vendor\\Tool";
    CTxt last;
    GetFieldTxt(key, '\\', -1, -1, last);
    std::printf("   last component of '%s': '%s' (%d fields)\n", key, last.Text(),
                FieldCount(key, '\\'));
    std::printf("   month of '01/05/2024': %d\n", GetFieldInt("01/05/2024", '/', 1));
    CTxt text("Hello, World");
    text.Scramble(1, 7);
    CTxt scrambled(text);
    text.Scramble(0, 7);
    std::printf("   scrambled with key 7: '%s', restored: '%s'\n", scrambled.Text(), text.Text());
    std::printf("   CompareText('abc', 'ABCD', 2) = %d, FindText('Hello World', 'WORLD') = %d\n",
                CompareText("abc", "ABCD", 2), FindText("Hello World", "WORLD"));
    return last.Length() == 4 && std::strcmp(text.Text(), "Hello, World") == 0 ? 0 : 1;
}

} // namespace

NSVC_COMMAND("field", kField.summary, kField.usage, RunField);
NSVC_COMMAND("count", "count the fields of RECORD cut at SEP", "nsvc count RECORD SEP", RunCount);
NSVC_COMMAND("compare", "compare two texts ignoring case (modes 0, 1, 2)", "nsvc compare A B MODE",
             RunCompare);
NSVC_COMMAND("find", "index of SOUGHT in TEXT ignoring case, or -1", "nsvc find TEXT SOUGHT", RunFind);
NSVC_COMMAND("scramble", "scramble (DIR 1) or restore (DIR 0) TEXT with KEY",
             "nsvc scramble DIR KEY TEXT", RunScramble);
NSVC_COMMAND("osfamily", "701 for the NT family, 9501 otherwise", "nsvc osfamily", RunOsFamily);
NSVC_COMMAND("mkdir", "create every folder along PATH", "nsvc mkdir PATH [--file]", RunMkdir);
NSVC_COMMAND("rm", "delete a file", "nsvc rm PATH [--force]", RunRm);
NSVC_COMMAND("size", "size of a file in bytes", "nsvc size PATH", RunSize);
NSVC_TOUR_STEP(10, "text and fields", TourText);

} // namespace nsvc::tool
