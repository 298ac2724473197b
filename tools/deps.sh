#!/usr/bin/env bash
# Installs every package the hub needs to build, run and test on Debian 12 / Ubuntu.
# When all of them are installed already, the package lists are not fetched again.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libcurl4-openssl-dev libzip-dev
  nlohmann-json3-dev libssl-dev libgtest-dev libgmock-dev libcpp-httplib-dev fonts-dejavu-core fonts-liberation2
  g++-mingw-w64-x86-64 wine64 libbenchmark-dev python3 zip unzip curl xvfb xauth libarchive-tools
  clang)
# clang with libFuzzer for the fuzz targets; Debian 12 ships the fuzzer runtime apart.
OPTIONAL=(libclang-rt-14-dev)

installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${PACKAGES[@]}" "${OPTIONAL[@]}"; do installed "$p" || missing+=("$p"); done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "All ${#PACKAGES[@]} packages the build needs are installed."
  exit 0
fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
if apt-cache show "${OPTIONAL[@]}" >/dev/null 2>&1; then
  $SUDO apt-get install -y --no-install-recommends "${OPTIONAL[@]}"
fi
