#!/usr/bin/env bash
# The build a user types first: a fresh Release tree with the default options does not treat
# warnings as errors, and with them on (as CI has them) Runner.cpp, where GCC 12 at -O3 warned
# falsely, still compiles.   usage: release_build_check.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src="$1"
dir="$2"
rm -rf "$dir"
cmake -G "Unix Makefiles" -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! grep -qx 'PAIRTALES_WERROR:BOOL=OFF' "$dir/CMakeCache.txt"; then
  echo "a plain build treats warnings as errors: PAIRTALES_WERROR must be off by default" >&2
  exit 1
fi
cmake -S "$src" -B "$dir" -DPAIRTALES_WERROR=ON >/dev/null
make -C "$dir" --no-print-directory src/engine/Runner.o
rm -rf "$dir"
