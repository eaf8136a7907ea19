#!/usr/bin/env bash
# Runs one PE program under the project's Wine prefix (the build's crosscompiling
# emulator). Inside a session of the test or run script it only calls wine;
# alone it starts a display and a wineserver for this one run and stops them after.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
if [ -n "${VEL_WINE_SESSION:-}" ]; then
  # Wine's own start now and then fails at once, silently, on a machine
  # busy with many tests (seen in CI, never at will): a run that ends in
  # under a tenth of a second without success never reached the program,
  # and is made again.
  for try in 1 2 3; do
    started=$(date +%s%N)
    "$VEL_WINE" "$@"
    status=$?
    [ "$status" -eq 0 ] && exit 0
    [ $(( ($(date +%s%N) - started) / 1000000 )) -ge 100 ] && exit "$status"
    echo "wine-run: wine ended at once ($status); starting it again" >&2
  done
  exit "$status"
fi
trap vel_session_stop EXIT
vel_session_start || exit 1
vel_wine "$@"
