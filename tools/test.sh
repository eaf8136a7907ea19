#!/usr/bin/env bash
# Installs what is missing, builds everything, compiles the whole tree for the
# phone's 32 bits too, and runs every test under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export VEL_BUILD_DIR=${VEL_BUILD_DIR:-$here/build}

"$here/tools/install-deps.sh"
cmake -S "$here" -B "$VEL_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The phone is 32-bit: pointer sizes and stdcall callbacks that only an i686
# build meets are caught by compiling (and linking) the same tree for it. It
# is never run here, so it carries no debugging information and is optimised
# only as far as the flow analysis behind the uninitialised-use warnings
# needs (a fifth less compile time than -O2); it is built beside the main
# build at a lower priority, to fill the cores the main build leaves idle,
# and finished before any test starts.
i686_dir=$VEL_BUILD_DIR/i686
i686_log=$i686_dir/build.log
cmake -S "$here" -B "$i686_dir" -G Ninja -DVEL_ARCH=i686 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" >/dev/null
# Ninja itself, in this session: a lower priority counts only against
# processes of the same session where the kernel groups them by session, and
# a stopped ninja stops its compilers.
nice -n 10 ninja -C "$i686_dir" >"$i686_log" 2>&1 &
i686_pid=$!
trap 'kill "$i686_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
cmake --build "$VEL_BUILD_DIR"
echo "test: waiting for the i686 build ($i686_log)"
if ! wait "$i686_pid"; then
  grep -E -A6 'error|FAILED' "$i686_log" | head -80 >&2 || tail -40 "$i686_log" >&2
  echo "test: the i686 build failed; all of it is in $i686_log" >&2
  exit 1
fi
trap - EXIT INT TERM
# Shown, not fatal: what it compiled this time and warned about.
grep -E ': warning:' "$i686_log" | sort -u | sed 's/^/test: i686: /' || true
echo "test: the i686 build is green"

source "$here/tools/wine-env.sh"
trap vel_session_stop EXIT
vel_session_start
ctest --test-dir "$VEL_BUILD_DIR" --output-on-failure -j "$(nproc)" "$@" </dev/null
