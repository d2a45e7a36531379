/* Windows only: reads the version resource of a nativesvc.dll (the path given, the build's or a
   package's) through GetFileVersionInfoA and VerQueryValueA, as an installer or Explorer would,
   and compares it with the version macros of <nativesvc/version.h>. Exits 0 when all agree. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <nativesvc/version.h>

/* Counts mismatches instead of stopping at the first, so one run reports them all; main turns the
   count into the exit code. */
static int failures = 0;

/* Prints in hexadecimal because the version numbers are packed two to a DWORD. */
static void expect_number(const char* what, DWORD got, DWORD want) {
    if (got != want) {
        printf("FAIL %s: %#lx, want %#lx\n", what, (unsigned long)got, (unsigned long)want);
        ++failures;
    }
}

/* The string value `name` of the block the resource's first Translation entry names. */
static void expect_string(void* info, const char* block, const char* name, const char* want) {
    /* The longest query asked here, the one for OriginalFilename, takes 41 characters and fits
       easily. */
    char query[128];
    snprintf(query, sizeof query, "\\StringFileInfo\\%s\\%s", block, name);
    /* VerQueryValueA points this into info itself, so it is not freed here and is valid only while
       info is. */
    char* value = NULL;
    UINT length = 0;
    if (!VerQueryValueA(info, query, (void**)&value, &length) || value == NULL) {
        printf("FAIL %s: missing\n", name);
        ++failures;
    } else if (strcmp(value, want) != 0) {
        printf("FAIL %s: \"%s\", want \"%s\"\n", name, value, want);
        ++failures;
    }
}

/* The query "\\" is a single backslash, the root block, which holds the fixed binary part of the
   resource. */
static void check_fixed(void* info) {
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (!VerQueryValueA(info, "\\", (void**)&fixed, &length) || length < sizeof *fixed) {
        printf("FAIL no VS_FIXEDFILEINFO\n");
        ++failures;
        /* Without a whole structure the reads below would go through a null or short pointer. */
        return;
    }
    /* Major goes in the upper 16 bits and minor in the lower; patch fills the upper half of the
       second DWORD, and the fourth part is 0. Version 1.2.3 would give 0x10002 and 0x30000. */
    const DWORD ms = (NATIVESVC_VERSION_MAJOR << 16) | NATIVESVC_VERSION_MINOR;
    const DWORD ls = (DWORD)NATIVESVC_VERSION_PATCH << 16;
    expect_number("signature", fixed->dwSignature, 0xFEEF04BD);
    expect_number("file version (high)", fixed->dwFileVersionMS, ms);
    expect_number("file version (low)", fixed->dwFileVersionLS, ls);
    expect_number("product version (high)", fixed->dwProductVersionMS, ms);
    expect_number("product version (low)", fixed->dwProductVersionLS, ls);
    expect_number("file type", fixed->dwFileType, VFT_DLL);
}

static void check_strings(void* info) {
    WORD* translation = NULL;
    UINT length = 0;
    /* The length is in bytes, and one language and code page pair takes two WORDs. */
    if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", (void**)&translation, &length) ||
        length < 2 * sizeof(WORD)) {
        printf("FAIL no Translation\n");
        ++failures;
        return;
    }
    char block[16];
    /* The zero padding matters, since the block's name has four digits for each half: 0x0409 and
       0x04b0 give "040904b0". */
    snprintf(block, sizeof block, "%04x%04x", translation[0], translation[1]);
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"FileVersion", NATIVESVC_VERSION_STRING},
        {"ProductVersion", NATIVESVC_VERSION_STRING},
        {"ProductName", "nativesvc"},
        {"OriginalFilename", "nativesvc.dll"},
        {"FileDescription", "nativesvc native service library"},
        {"CompanyName", "The nativesvc authors"},
        {"LegalCopyright", "Copyright (c) The nativesvc authors"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        expect_string(info, block, cases[i].name, cases[i].want);
}

/* Exits 2 on wrong usage and 1 on a resource that is missing, unreadable or different. */
int main(int argc, char** argv) {
    if (argc != 2) {
        printf("usage: versioninfo_check PATH-OF-nativesvc.dll\n");
        return 2;
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
    if (size == 0) {
        printf("FAIL %s: no version resource (error %lu)\n", argv[1],
               (unsigned long)GetLastError());
        return 1;
    }
    void* info = malloc(size);
    if (info == NULL || !GetFileVersionInfoA(argv[1], 0, size, info)) {
        printf("FAIL %s: GetFileVersionInfoA (error %lu)\n", argv[1],
               (unsigned long)GetLastError());
        /* Serves both failures, as free does nothing with NULL. */
        free(info);
        return 1;
    }
    check_fixed(info);
    check_strings(info);
    /* Only after both checks, whose pointers lead into this buffer. */
    free(info);
    printf("version resource of %s: %s, %d failed\n", argv[1], NATIVESVC_VERSION_STRING, failures);
    return failures == 0 ? 0 : 1;
}
