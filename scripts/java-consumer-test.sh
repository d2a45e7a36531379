#!/usr/bin/env bash
# The release jar as a Maven user gets it: installs the jar set (scripts/check-jar.sh's) into a
# fresh local Maven repository, builds bindings/java/consumer against it with Debian's packaged
# plugins (offline, nothing downloaded), runs the program and checks that java.io.tmpdir is left
# empty. With a JDK 24 or later under /usr/lib/jvm, also checks that no restricted-method
# warning is printed once native access is enabled (and that one is printed when it is not).
#   scripts/java-consumer-test.sh DIR    (a jar set that scripts/check-jar.sh passes)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(cd "$1" && pwd)
pom=$(ls "$dir"/nativesvc-*.pom)
version=${pom##*/nativesvc-}
version=${version%.pom}
fail() { echo "consumer: $*" >&2; exit 1; }
out=$PWD/build/java-consumer
rm -rf "$out" && mkdir -p "$out/tmp"
repo=$out/m2
# Maven offline, its output kept in $out/maven.log and shown when it fails.
settings=$PWD/bindings/java/consumer/settings.xml
maven() {
  mvn -B -o -s "$settings" -Dmaven.repo.local="$repo" \
    -Daether.offline.protocols=file "$@" >>"$out/maven.log" 2>&1 ||
    { tail -40 "$out/maven.log" >&2; fail "mvn $* failed (all of it in $out/maven.log)"; }
}

maven org.apache.maven.plugins:maven-install-plugin:3.1.0:install-file \
  -Dfile="$dir/nativesvc-$version.jar" -DpomFile="$dir/nativesvc-$version.pom" \
  -Dsources="$dir/nativesvc-$version-sources.jar" -Djavadoc="$dir/nativesvc-$version-javadoc.jar"
installed=$repo/org/nativesvc/nativesvc/$version
for f in nativesvc-$version.jar nativesvc-$version.pom nativesvc-$version-sources.jar \
  nativesvc-$version-javadoc.jar; do
  [ -f "$installed/$f" ] || fail "$f not in the local repository"
done
echo "consumer: org.nativesvc:nativesvc:$version installed into $repo"

cp -r bindings/java/consumer "$out/project"
(cd "$out/project" && maven -Dnativesvc.version="$version" package)
app=$out/project/target/consumer.jar
lib=$installed/nativesvc-$version.jar
main=org.example.consumer.Main
expected="nativesvc $version
field ACME
due 20240404 14:07:09"

# run JAVA ARG...: the program's output, checked; its standard error into $out/stderr.
run() {
  local java=$1; shift
  local output
  output=$("$java" -Djava.io.tmpdir="$out/tmp" "$@" 2>"$out/stderr") ||
    fail "$java $* failed: $(cat "$out/stderr")"
  [ "$output" = "$expected" ] || fail "$java $*: $output"
  [ -z "$(ls -A "$out/tmp")" ] || fail "$java $* left in java.io.tmpdir: $(ls -A "$out/tmp")"
}
run java -cp "$app:$lib" "$main"
# As the application ships: its executable jar, its manifest's Class-Path naming nativesvc's.
cp "$lib" "$out/project/target/"
run java -jar "$app"
echo "consumer: built with Maven, ran from the class path and with java -jar, java.io.tmpdir left empty"

newer=""
for java in /usr/lib/jvm/*/bin/java; do
  release=$("$java" -version 2>&1 | awk -F'"' '/version/ {print $2; exit}')
  if [ "${release%%.*}" -ge 24 ] 2>/dev/null; then newer=$java; break; fi
done
if [ -z "$newer" ]; then
  echo "consumer: no JDK 24 or later here; the native-access warning is not checked"
  exit 0
fi
run "$newer" -cp "$app:$lib" "$main"
grep -q 'restricted method' "$out/stderr" || fail "no restricted-method warning without native access"
run "$newer" --enable-native-access=ALL-UNNAMED -cp "$app:$lib" "$main"
[ ! -s "$out/stderr" ] || fail "class path with native access: $(cat "$out/stderr")"
run "$newer" --module-path "$lib" --add-modules org.nativesvc --enable-native-access=org.nativesvc \
  -cp "$app" "$main"
[ ! -s "$out/stderr" ] || fail "module path with native access: $(cat "$out/stderr")"
run "$newer" -jar "$app"
[ ! -s "$out/stderr" ] || fail "java -jar, Enable-Native-Access in its manifest: $(cat "$out/stderr")"
echo "consumer: $("$newer" -version 2>&1 | head -1): no warning with --enable-native-access" \
  "(class path and module path) or from java -jar with Enable-Native-Access, the warning without"
