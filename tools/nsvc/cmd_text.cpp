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
    if (std::strcmp(text, "space") == 0)
        separator = ' ';
    else if (std::strcmp(text, "tab") == 0)
        separator = '\t';
    else if (std::strlen(text) == 1)
        separator = text[0];
    else
        return false;
    return true;
}

int RunField(int argc, char** argv);

const Command kField{"field", "print fields FROM..TO of RECORD cut at SEP",
                     "nsvc field RECORD SEP FROM [TO]   (SEP: one character, space or tab)",
                     RunField,
                     "FROM and TO count from 1, or from the end when negative (-1 the last).\n"
                     "results of GetField: -1 a reversed range, -2 no such field (exit 1).\n"};

int RunField(int argc, char** argv) {
    char separator;
    int from = 0, to = 0;
    if (argc < 3 || argc > 4 || !ParseSeparator(argv[1], separator) || !ParseInt(argv[2], from) ||
        (argc == 4 && !ParseInt(argv[3], to)))
        return UsageError(kField);
    CTxt field;
    int result = GetFieldTxt(argv[0], separator, from, to, field);
    if (result == -1) return Fail("reversed field range (%d, %d): GetField result -1", from, to);
    if (result == -2)
        return Fail("field %d does not exist (the record has %d fields): GetField result -2", from,
                    FieldCount(argv[0], separator));
    std::printf("%s\n", field.Text());
    return 0;
}

int RunCount(int argc, char** argv);
int RunCompare(int argc, char** argv);
int RunFind(int argc, char** argv);
int RunScramble(int argc, char** argv);
int RunOsFamily(int argc, char** argv);
int RunMkdir(int argc, char** argv);
int RunRm(int argc, char** argv);
int RunSize(int argc, char** argv);

const Command kCount{"count", "count the fields of RECORD cut at SEP",
                     "nsvc count RECORD SEP   (SEP: one character, space or tab)", RunCount};
const Command kCompare{
    "compare", "compare two texts ignoring case (modes 0, 1, 2)",
    "nsvc compare A B MODE   (MODE 1 equal, 2 B begins with A, 0 either)", RunCompare,
    "results of CompareText: 0 equal (as MODE asks), 1 a character differs, 2 the lengths\n"
    "differ, 3 a text is missing. Every result is an answer: nsvc exits 0.\n"};
const Command kFind{"find", "index of SOUGHT in TEXT ignoring case, or -1",
                    "nsvc find TEXT SOUGHT   (prints the index from 0, or -1 (not found))",
                    RunFind};
const Command kScramble{"scramble", "scramble (DIR 1) or restore (DIR 0) TEXT with KEY",
                        "nsvc scramble DIR KEY TEXT   (DIR 1 scrambles, 0 restores)", RunScramble};
const Command kOsFamily{
    "osfamily", "701 for the NT family, 9501 otherwise", "nsvc osfamily", RunOsFamily,
    "Reads the environment variable OS: 701 (NT family) when it begins with WINDOWS_NT, ignoring\n"
    "case, else 9501. nsvc launch hands plain paths to the browser when it gives 9501.\n"};
const Command kMkdir{"mkdir", "create every folder along PATH",
                     "nsvc mkdir PATH [--file]   (--file: the last part is a file name)", RunMkdir};
const Command kRm{"rm", "delete a file",
                  "nsvc rm PATH [--force]   (--force: clear read-only first)", RunRm};
const Command kSize{"size", "size of a file in bytes", "nsvc size PATH", RunSize};

int RunCount(int argc, char** argv) {
    char separator;
    if (argc != 2 || !ParseSeparator(argv[1], separator)) return UsageError(kCount);
    std::printf("%d\n", FieldCount(argv[0], separator));
    return kExitOk;
}

int RunCompare(int argc, char** argv) {
    int mode = 0;
    if (argc != 3 || !ParseInt(argv[2], mode)) return UsageError(kCompare);
    static const char* const kMeaning[] = {"equal", "a character differs", "lengths differ",
                                           "a text is missing"};
    int result = CompareText(argv[0], argv[1], mode);
    std::printf("%d (%s)\n", result, kMeaning[result]);
    return kExitOk;
}

int RunFind(int argc, char** argv) {
    if (argc != 2) return UsageError(kFind);
    int at = FindText(argv[0], argv[1]);
    std::printf(at < 0 ? "%d (not found)\n" : "%d\n", at);
    return kExitOk;
}

int RunScramble(int argc, char** argv) {
    int direction = 0, key = 0;
    if (argc != 3 || !ParseInt(argv[0], direction) || !ParseInt(argv[1], key))
        return UsageError(kScramble);
    CTxt text(argv[2]);
    text.Scramble(direction, key);
    std::printf("%s\n", text.Text());
    return kExitOk;
}

int RunOsFamily(int argc, char**) {
    if (argc != 0) return UsageError(kOsFamily);
    int family = GetOsFamily();
    std::printf("%d (%s)\n", family,
                family == 701 ? "NT family: OS begins with WINDOWS_NT"
                              : "not the NT family: OS does not begin with WINDOWS_NT");
    return kExitOk;
}

int RunMkdir(int argc, char** argv) {
    bool isFile = argc == 2 && std::strcmp(argv[1], "--file") == 0;
    if (argc != 1 && !isFile) return UsageError(kMkdir);
    if (MakeDirPath(argv[0], isFile ? 1 : 0) != 0) return Fail("cannot create '%s'", argv[0]);
    return kExitOk;
}

int RunRm(int argc, char** argv) {
    bool force = argc == 2 && std::strcmp(argv[1], "--force") == 0;
    if (argc != 1 && !force) return UsageError(kRm);
    int result = RemoveFile(argv[0], force ? 1 : 0);
    if (result == 1) return Fail("no such file '%s'", argv[0]);
    if (result == -1) return Fail("cannot clear the read-only attribute of '%s'", argv[0]);
    if (result < 0) return Fail("cannot delete '%s' (error %d)", argv[0], -result);
    return kExitOk;
}

int RunSize(int argc, char** argv) {
    if (argc != 1) return UsageError(kSize);
    int size = FileSize(argv[0]);
    if (size < 0) return Fail("cannot read the status of '%s'", argv[0]);
    std::printf("%d\n", size);
    return kExitOk;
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

NSVC_COMMAND(kField);
NSVC_COMMAND(kCount);
NSVC_COMMAND(kCompare);
NSVC_COMMAND(kFind);
NSVC_COMMAND(kScramble);
NSVC_COMMAND(kOsFamily);
NSVC_COMMAND(kMkdir);
NSVC_COMMAND(kRm);
NSVC_COMMAND(kSize);
NSVC_TOUR_STEP(10, "text and fields", TourText);

} // namespace nsvc::tool
