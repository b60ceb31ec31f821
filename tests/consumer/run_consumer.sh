#!/usr/bin/env bash
# Installs the built library into a scratch prefix, then builds and runs a small program against it twice:
# once through find_package(qvmath) and once with the flags of pkg-config. Also checks what a user of the
# installed tree sees: every installed header compiles on its own without warnings, and neither the CMake
# package nor the pkg-config file asks the user for cminpack, the library's private dependency.
# The installed command-line tool runs, when it was built.
# With a fourth argument (a Python interpreter), also imports the installed Python package.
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
flags=$(pkg-config --cflags --libs qvmath)
warnings=(-std=c++17 -Wall -Wextra -Wpedantic -Werror)
# shellcheck disable=SC2086
c++ "${warnings[@]}" "$src/consumer.cpp" -o "$work/consumer-pc" $flags -Wl,-rpath,"$libdir"
"$work/consumer-pc"

if grep -qi cminpack <<< "$flags" || grep -qi cminpack "$libdir"/cmake/qvmath/*.cmake; then
  echo "the installed package names cminpack, a private dependency" >&2
  exit 1
fi

includedir=$(pkg-config --variable=includedir qvmath)
for header in "$includedir"/qvmath/*.h; do
  name=$(basename "$header")
  printf '#include <qvmath/%s>\n#include <qvmath/%s>\n' "$name" "$name" > "$work/header_$name.cpp"
  c++ "${warnings[@]}" -I"$includedir" -c "$work/header_$name.cpp" -o "$work/header_$name.o"
done
echo "installed headers compile alone: $(ls "$includedir"/qvmath/*.h | wc -l)"

# The command-line tool, when it was built: installed into bin/, it runs with the library found through its
# relative run path.
if [ -f "$build/tools/qvmath" ]; then
  tool=$prefix/bin/qvmath
  [ -x "$tool" ] || { echo "qvmath is not installed in $prefix/bin" >&2; exit 1; }
  roots=$(cd "$work" && env -u LD_LIBRARY_PATH "$tool" roots 2 -3 1 --format csv)
  [ "$(wc -l <<< "$roots")" -eq 3 ] || { echo "installed qvmath: unexpected output: $roots" >&2; exit 1; }
  echo "installed $(env -u LD_LIBRARY_PATH "$tool" --version) in $prefix/bin"
fi

# The Python package, when it was built: the system's Python imports it from the prefix's site-packages
# with nothing but PYTHONPATH (the extension finds libqvmath.so through its relative run path).
python=${4:-}
if [ -n "$python" ]; then
  site=$(dirname "$(find "$prefix" -path '*site-packages/qvmath/__init__.py' | head -n 1)")
  [ -d "$site" ] || { echo "the Python package is not installed in $prefix" >&2; exit 1; }
  (cd "$work" && env -u LD_LIBRARY_PATH PYTHONPATH="$(dirname "$site")" "$python" - "$prefix" <<'PY'
import sys
import qvmath
assert qvmath.__file__.startswith(sys.argv[1]), qvmath.__file__
coef = qvmath.polyfit([0.0, 1.0, 2.0], [1.0, 3.0, 5.0], 1).coef
assert abs(coef[0] - 1.0) < 1e-14 and abs(coef[1] - 2.0) < 1e-14, coef
print("import qvmath", qvmath.__version__, "from", qvmath.__file__)
PY
  )
fi
