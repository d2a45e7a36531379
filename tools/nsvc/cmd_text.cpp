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
    // The two spelled words are compared before the length is tested, since "space" and "tab" are
    // longer than one character and would otherwise be refused. An empty text or one such as "ab"
    // matches no branch: the result is false and separator keeps whatever it held, so a caller
    // must not use it then.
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

// Declared ahead because kField stores its address, while the body needs the helpers that follow
// the table.
int RunField(const Args& args);

const Command kField{"field", "print fields FROM..TO of RECORD cut at SEP",
                     "nsvc field RECORD SEP FROM [TO]   (SEP: one character, space or tab)",
                     RunField,
                     "FROM and TO count from 1, or from the end when negative (-1 the last);\n"
                     "TO defaults to FROM.\n"
                     "results of GetField: -1 a reversed range, -2 no such field (exit 1).\n"};

// The separator argument \p index, or a usage error.
int ReadSeparator(const Args& args, size_t index, char& separator) {
    if (ParseSeparator(args[index], separator)) return kExitOk;
    // BadUsage returns kExitUsage, so the message and the exit code travel together and a caller
    // only has to pass on a result other than kExitOk.
    return BadUsage("SEP '%s' is not one character, space or tab", args[index]);
}

// The name is there only for the message, so that a command with several integers says which one
// was wrong.
int ReadInt(const char* name, const char* text, int& value) {
    if (ParseInt(text, value)) return kExitOk;
    return BadUsage("%s '%s' is not an integer", name, text);
}

// Checks all its operands before the library is called, so a usage error means nothing was tried.
// GetFieldTxt then fills field, and its result decides between the two failures and printing.
int RunField(const Args& args) {
    char separator;
    int from = 0, to = 0;
    // Has to come first: operator[] on Args does no bounds check, and only this call ensures that
    // args[0] to args[2] exist. Once it passes, the count is 3, or 4 with TO.
    if (int rc = ExpectOperands(args, 0, {"RECORD", "SEP", "FROM"}, {"TO"}); rc != kExitOk)
        return rc;
    if (int rc = ReadSeparator(args, 1, separator); rc != kExitOk) return rc;
    if (int rc = ReadInt("FROM", args[2], from); rc != kExitOk) return rc;
    if (args.Count() == 4) {
        if (int rc = ReadInt("TO", args[3], to); rc != kExitOk) return rc;
    } else {
        // Without TO the range is a single field: FROM 2 asks for 2 to 2, FROM -1 for -1 to -1.
        to = from;
    }
    CTxt field;
    int result = GetFieldTxt(args[0], separator, from, to, field);
    // Recorded before the failure returns below, so the JSON object holds the result code for a
    // failed run too.
    SetResult(result, result == -1 ? "reversed range" : result == -2 ? "no such field" : "found");
    if (result == -1) return Fail("reversed field range (%d, %d): GetField result -1", from, to);
    if (result == -2)
        return Fail("field %d does not exist (the record has %d fields): GetField result -2", from,
                    FieldCount(args[0], separator));
    Say("%s\n", field.Text());
    Values()["field"] = JsonText(field.Text());
    return kExitOk;
}

int RunCount(const Args& args);
int RunCompare(const Args& args);
int RunFind(const Args& args);
int RunScramble(const Args& args);
int RunOsFamily(const Args& args);
int RunMkdir(const Args& args);
int RunRm(const Args& args);
int RunSize(const Args& args);

const Command kCount{"count", "count the fields of RECORD cut at SEP",
                     "nsvc count RECORD SEP   (SEP: one character, space or tab)", RunCount};
const Command kCompare{
    "compare", "compare two texts ignoring case (modes 0, 1, 2)",
    "nsvc compare A B MODE   (MODE 1 equal, 2 B begins with A, 0 (or another) either)", RunCompare,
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
// Here "--file" has no "=" and is a plain switch, unlike the "--file=" of nsvc settings, which
// takes a value. The nullptr before it fills the details member, because options comes last in
// Command.
const Command kMkdir{"mkdir",
                     "create every folder along PATH",
                     "nsvc mkdir PATH [--file]   (--file: the last part is a file name)",
                     RunMkdir,
                     nullptr,
                     "--file"};
const Command kRm{
    "rm",  "delete a file", "nsvc rm PATH [--force]   (--force: clear read-only first)",
    RunRm, nullptr,         "--force"};
const Command kSize{"size", "size of a file in bytes", "nsvc size PATH", RunSize};

int RunCount(const Args& args) {
    char separator;
    if (int rc = ExpectOperands(args, 0, {"RECORD", "SEP"}); rc != kExitOk) return rc;
    if (int rc = ReadSeparator(args, 1, separator); rc != kExitOk) return rc;
    int count = FieldCount(args[0], separator);
    Say("%d\n", count);
    Values()["count"] = count;
    return kExitOk;
}

int RunCompare(const Args& args) {
    int mode = 0;
    if (int rc = ExpectOperands(args, 0, {"A", "B", "MODE"}); rc != kExitOk) return rc;
    if (int rc = ReadInt("MODE", args[2], mode); rc != kExitOk) return rc;
    // Indexed directly by the result of CompareText, so the order must follow the codes 0 to 3,
    // and a new code needs an entry here.
    static const char* const kMeaning[] = {"equal", "a character differs", "lengths differ",
                                           "a text is missing"};
    int result = CompareText(args[0], args[1], mode);
    Say("%d (%s)\n", result, kMeaning[result]);
    SetResult(result, kMeaning[result]);
    return kExitOk;
}

int RunFind(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {"TEXT", "SOUGHT"}); rc != kExitOk) return rc;
    int at = FindText(args[0], args[1]);
    // Index 0 is a match at the very start, so only a negative value counts as not found. Both
    // formats take the same single int.
    Say(at < 0 ? "%d (not found)\n" : "%d\n", at);
    SetResult(at, at < 0 ? "not found" : "found");
    return kExitOk;
}

int RunScramble(const Args& args) {
    int direction = 0, key = 0;
    if (int rc = ExpectOperands(args, 0, {"DIR", "KEY", "TEXT"}); rc != kExitOk) return rc;
    if (int rc = ReadInt("DIR", args[0], direction); rc != kExitOk) return rc;
    if (int rc = ReadInt("KEY", args[1], key); rc != kExitOk) return rc;
    CTxt text(args[2]);
    // Works in place: text holds the scrambled or restored form from here on.
    text.Scramble(direction, key);
    Say("%s\n", text.Text());
    // The length is passed explicitly so that the JSON value carries every byte, even a zero byte,
    // at which the %s above would stop.
    Values()["text"] = JsonText(std::string_view(text.Text(), static_cast<size_t>(text.Length())));
    return kExitOk;
}

int RunOsFamily(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {}); rc != kExitOk) return rc;
    int family = GetOsFamily();
    const char* words = family == 701 ? "NT family: OS begins with WINDOWS_NT"
                                      : "not the NT family: OS does not begin with WINDOWS_NT";
    Say("%d (%s)\n", family, words);
    SetResult(family, words);
    return kExitOk;
}

int RunMkdir(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {"PATH"}); rc != kExitOk) return rc;
    // Must precede the call, or FailureReason could report a platform failure left over from
    // earlier.
    ClearFailure();
    int result = MakeDirPath(args[0], args.Has("--file") ? 1 : 0);
    SetResult(result, result == 0 ? "created or already there" : "failed");
    if (result != 0) return Fail("cannot create '%s': %s", args[0], FailureReason().c_str());
    return kExitOk;
}

int RunRm(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {"PATH"}); rc != kExitOk) return rc;
    ClearFailure();
    int result = RemoveFile(args[0], args.Has("--force") ? 1 : 0);
    SetResult(result, result == 0 ? "deleted" : "failed");
    if (result == 1) return Fail("cannot delete '%s': there is no such file", args[0]);
    // Tested before the general negative case, which would take -1 for a negated error code and
    // report error 1.
    if (result == -1)
        return Fail("cannot clear the read-only attribute of '%s': %s", args[0],
                    FailureReason().c_str());
    // Any other negative result is a Windows error code with its sign turned: -5 is shown as the
    // words for 5, followed by (5).
    if (result < 0)
        return Fail("cannot delete '%s': %s (%d)", args[0], ErrorWords(-result).c_str(), -result);
    return kExitOk;
}

int RunSize(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {"PATH"}); rc != kExitOk) return rc;
    ClearFailure();
    int size = FileSize(args[0]);
    SetResult(size, size < 0 ? "failed" : "bytes");
    // Only a negative size is a failure; 0 is the valid size of an empty file.
    if (size < 0) return Fail("cannot read the size of '%s': %s", args[0], FailureReason().c_str());
    Say("%d\n", size);
    Values()["bytes"] = size;
    return kExitOk;
}

int TourText() {
    const char* key = "Software\\Vendor\\Tool";
    CTxt last;
    // From -1 to -1 picks the last of the three components, "Tool".
    GetFieldTxt(key, '\\', -1, -1, last);
    Say("   last component of '%s': '%s' (%d fields)\n", key, last.Text(), FieldCount(key, '\\'));
    Say("   month of '01/05/2024': %d\n", GetFieldInt("01/05/2024", '/', 1));
    CTxt text("Hello, World");
    text.Scramble(1, 7);
    // Taken between the two Scramble calls, because the second one restores text itself and the
    // scrambled form would be gone before it is printed.
    CTxt scrambled(text);
    text.Scramble(0, 7);
    Say("   scrambled with key 7: '%s', restored: '%s'\n", scrambled.Text(), text.Text());
    Say("   CompareText('abc', 'ABCD', 2) = %d, FindText('Hello World', 'WORLD') = %d\n",
        CompareText("abc", "ABCD", 2), FindText("Hello World", "WORLD"));
    // The step passes when the last component has the four characters of "Tool" and scrambling
    // with key 7 and back gives the starting text. The month, compare and find results are printed
    // but do not affect the outcome.
    return last.Length() == 4 && std::strcmp(text.Text(), "Hello, World") == 0 ? 0 : 1;
}

} // namespace

// Each line defines a static bool whose initialiser registers the command during static
// initialisation, so no central list names these commands. The variable's name is built from
// __LINE__, so two registrations cannot share a line.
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
