/* A C program (scripts/check-package-tree.sh) built from `pkg-config --cflags --libs nativesvc`
   alone, against an installed or unpacked package wherever it now lies. Exits 0 when the loaded
   library is the one of the headers and answers a call. */
#include <stdio.h>
#include <string.h>

#include <nativesvc/nativesvc.h>
#include <nativesvc/version.h>

int main(void) {
    char field[16] = "";
    int failures = 0;
    if (strcmp(nsvc_library_version(), NATIVESVC_VERSION_STRING) != 0) {
        printf("FAIL version: library %s, headers %s\n", nsvc_library_version(),
               NATIVESVC_VERSION_STRING);
        ++failures;
    }
    if ((nsvc_abi_version() >> 16) != NSVC_C_ABI_VERSION_MAJOR) {
        printf("FAIL C interface %#x, headers %#x\n", (unsigned)nsvc_abi_version(),
               (unsigned)NSVC_C_ABI_VERSION);
        ++failures;
    }
    int32_t length =
        nsvc_field_get("Software\\Vendor\\Tool", '\\', -1, -1, field, (int32_t)sizeof field, NULL);
    if (length != 4 || strcmp(field, "Tool") != 0) {
        printf("FAIL nsvc_field_get: \"%s\"\n", field);
        ++failures;
    }
    printf("pkg-config consumer: nativesvc %s, %d failed\n", nsvc_library_version(), failures);
    return failures == 0 ? 0 : 1;
}
