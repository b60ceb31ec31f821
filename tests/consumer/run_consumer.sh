#!/usr/bin/env bash
# Installs the built library into a scratch prefix, then builds and runs a small program against it twice:
# once through find_package(qvmath) and once with the flags of pkg-config.
set -euo pipefail
build=$1
src=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

cmake -S "$src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
cmake --build "$work/cmake-build" > "$work/build.log"
"$work/cmake-build/consumer"

libdir=$(dirname "$(find "$prefix" -name 'libqvmath.so' | head -n 1)")
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
c++ -std=c++17 "$src/consumer.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs qvmath) -Wl,-rpath,"$libdir"
"$work/consumer-pc"
