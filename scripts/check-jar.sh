#!/usr/bin/env bash
# Checks a release jar set as the Java build writes it into build/<preset>/java: the jar with
# the Linux and the Windows JNI and C libraries (release builds, stripped), its manifest (module
# name, native access, multi-release, version), its Java 22 classes, the sources and javadoc
# jars, and the pom's coordinates.
#   scripts/check-jar.sh DIR    (the version is read from the name of DIR's nativesvc-VERSION.pom)
set -euo pipefail
dir=$(cd "$1" && pwd)
pom=$(ls "$dir"/nativesvc-*.pom)
version=${pom##*/nativesvc-}
version=${version%.pom}
fail() { echo "jar: $*" >&2; exit 1; }
jar=$dir/nativesvc-$version.jar
for f in "$jar" "$dir/nativesvc-$version-sources.jar" "$dir/nativesvc-$version-javadoc.jar" \
  "$dir/nativesvc-$version.pom"; do
  [ -f "$f" ] || fail "$(basename "$f") missing from $dir"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && jar --extract --file "$jar")

# Both natives, with no symbol table (a debug or unstripped build keeps one).
# The JNI glue and the C library itself, which the foreign-function path of Java 22+ loads.
declare -A nm_of=([natives/linux-x86_64/libnativesvc_jni.so]=nm
                  [natives/linux-x86_64/libnativesvc.so]=nm
                  [natives/windows-x86_64/nativesvc_jni.dll]=x86_64-w64-mingw32-nm
                  [natives/windows-x86_64/nativesvc.dll]=x86_64-w64-mingw32-nm)
for native in "${!nm_of[@]}"; do
  [ -f "$work/$native" ] || fail "the jar lacks $native"
  "${nm_of[$native]}" "$work/$native" 2>&1 | grep -q 'no symbols' || fail "$native is not stripped"
  echo "jar: $native (stripped, $(stat -c %s "$work/$native") bytes)"
done

manifest=$(tr -d '\r' <"$work/META-INF/MANIFEST.MF")
for entry in "Automatic-Module-Name: org.nativesvc" "Enable-Native-Access: ALL-UNNAMED" \
  "Multi-Release: true" "Implementation-Title: nativesvc" "Implementation-Version: $version"; do
  grep -qx "$entry" <<<"$manifest" || fail "the manifest lacks \"$entry\""
done
# Java 22+ takes the foreign-function Natives (and JniNatives for -Dnativesvc.jni=true).
for class in Natives JniNatives; do
  entry=META-INF/versions/22/org/nativesvc/$class.class
  [ -f "$work/$entry" ] || fail "the jar lacks $entry"
  [ "$(od -An -j6 -N2 -tu1 "$work/$entry" | tr -s ' ')" = " 0 66" ] || fail "$entry is not a Java 22 class"
done
echo "jar: Java 22 classes in META-INF/versions/22"
module=$(jar --describe-module --file "$jar" | grep -m1 "automatic$" || true)
[ "$module" = "org.nativesvc@$version automatic" ] || fail "module: $module"
echo "jar: module $module"

# Every class of the jar has its source, and the javadoc covers the public classes.
sources=$(jar --list --file "$dir/nativesvc-$version-sources.jar")
for class in $(jar --list --file "$jar" | grep '\.class$' | grep -v '\$'); do
  grep -qx "${class%.class}.java" <<<"$sources" || fail "the sources jar lacks ${class%.class}.java"
done
docs=$(jar --list --file "$dir/nativesvc-$version-javadoc.jar")
for page in index.html org/nativesvc/Fields.html org/nativesvc/DateTime.html; do
  grep -qx "$page" <<<"$docs" || fail "the javadoc jar lacks $page"
done

coordinates=$(python3 - "$dir/nativesvc-$version.pom" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://maven.apache.org/POM/4.0.0"}
root = ET.parse(sys.argv[1]).getroot()
print(":".join(root.findtext("m:" + k, "", ns) for k in ("groupId", "artifactId", "version", "packaging")))
PY
)
[ "$coordinates" = "org.nativesvc:nativesvc:$version:jar" ] || fail "pom coordinates: $coordinates"
cmp -s "$work/META-INF/maven/org.nativesvc/nativesvc/pom.xml" "$dir/nativesvc-$version.pom" ||
  fail "the jar's META-INF/maven pom.xml differs from nativesvc-$version.pom"
echo "jar: $coordinates, sources and javadoc jars"
