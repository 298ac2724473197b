#!/usr/bin/env bash
# Installs every package the hub needs to build, run and test on Debian 12 / Ubuntu.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config qt6-base-dev libcurl4-openssl-dev libzip-dev \
  nlohmann-json3-dev libssl-dev libgtest-dev libgmock-dev libcpp-httplib-dev fonts-dejavu-core fonts-liberation2 \
  g++-mingw-w64-x86-64 wine64 libbenchmark-dev python3 zip unzip curl xvfb xauth libarchive-tools
# clang with libFuzzer for the fuzz targets; Debian 12 ships the fuzzer runtime apart.
FUZZ_PACKAGES=(clang)
if apt-cache show libclang-rt-14-dev >/dev/null 2>&1; then FUZZ_PACKAGES+=(libclang-rt-14-dev); fi
$SUDO apt-get install -y --no-install-recommends "${FUZZ_PACKAGES[@]}"
