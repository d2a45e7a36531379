#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (needs root for apt-get).
# Sourced or run by the other scripts; safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build make pkgconf g++ clang clang-format python3 libtsan2
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  g++-mingw-w64-x86-64 wine wine64
  llvm lld abigail-tools clang-tidy
  libabsl-dev libspdlog-dev libsqlite3-dev liblmdb-dev
  openjdk-17-jdk-headless junit5 locales
  maven libmaven-compiler-plugin-java libmaven-resources-plugin-java libmaven-jar-plugin-java
  libmaven-install-plugin-java libsurefire-java
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
