#!/usr/bin/env bash
# Redraws the pictures of docs/cli.md with the tool's --plot: examples/tool/make_pictures.sh TOOL
set -euo pipefail
tool=$1
cd "$(dirname "$0")/../.."
d=examples/tool/data
out=docs/images
"$tool" fit $d/nist_pontius.csv --order 2 --plot $out/cli_fit.svg > /dev/null
"$tool" interp $d/nist_wampler1.csv --at 2.5,7.5,12.5,17.5 --plot $out/cli_interp.svg > /dev/null
"$tool" spectrum $d/tone.csv --rate 1000 --peaks 3 --plot $out/cli_spectrum.svg > /dev/null
"$tool" spectrum $d/noisy.csv --t t --method welch --nperseg 512 --plot $out/cli_welch.svg > /dev/null
"$tool" roots -1 0 0 0 0 1 --plot $out/cli_roots.svg > /dev/null
"$tool" corners $d/board.png --plot $out/cli_corners.svg > /dev/null
echo "pictures written to $out/cli_*.svg"
