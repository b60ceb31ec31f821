#!/usr/bin/env bash
# Installs what the build lacks of the tools and libraries it needs (Debian packages). Quiet when everything
# is present; runs apt-get update only when something must be installed. Extra packages may be named as
# arguments (the benchmarks and docs use this).
set -euo pipefail

# The Python package and its tests: Debian's python3 with numpy, pybind11, pytest and scipy (the reference the
# tests compare with); setuptools, wheel, pip and venv build the wheel and install it into a virtual
# environment (pip install .), mypy checks the type stubs.
python_packages=(python3-dev python3-numpy pybind11-dev python3-pybind11 python3-pytest python3-scipy
                 python3-setuptools python3-wheel python3-pip python3-venv python3-mypy)
packages=(g++ cmake make pkg-config libgtest-dev libcminpack-dev libcli11-dev nlohmann-json3-dev libpng-dev
          libturbojpeg0-dev
          "${python_packages[@]}" "$@")
missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run as root, or install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
