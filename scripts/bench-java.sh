#!/usr/bin/env bash
# Builds the Java binding and its benchmark (release) and runs the Java peer benchmark in full:
# the binding against direct C++ loops and against java.time, String.split/indexOf and
# HttpClient, ending with a ratio table: on JDK 17 (JNI), and on a JDK 22+ through foreign
# functions and through JNI. Pass --smoke for a short pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build build/linux-release -j"${NSVC_JOBS:-6}" --target nativesvc_java_bench nativesvc_javabench nativesvc_java_runtime >/dev/null
env_file=build/linux-release/bindings/java/bench-env.sh
# shellcheck source=/dev/null
. "$env_file"
state=build/linux-release/bench-state/java
mkdir -p "$state"
# One run a path: JDK 17 through JNI, then (with a JDK 22+) its foreign-function path and its
# JNI path (-Dnativesvc.jni=true), the same cases and anchors each time.
runs=("$java")
if [ -n "${java22:-}" ]; then
  runs+=("$java22" "$java22 -Dnativesvc.jni=true")
fi
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086
  NATIVESVC_LOG_ROOT=$PWD/$state/logroot NATIVESVC_STORE_FILE=$PWD/$state/store/RDB.dat \
    NATIVESVC_REGISTRY_FILE=$PWD/$state/registry.ini \
    $run --enable-native-access=ALL-UNNAMED -cp "$classpath" \
    -Dnativesvc.bench.direct="$direct_loops" org.nativesvc.bench.JavaBench "$@"
done
