#!/usr/bin/env bash
# Runs the README's kldevice lines as they are written, as one shell script
# over a device store of its own: every line must succeed, ids captured in
# shell variables included, and what they did must be in the store.
set -u
build=$1
readme=$2
block=$(awk '/^    k="build\/wine-run / { on = 1 } on && /^$/ { exit } on { sub(/^    /, ""); print }' "$readme")
[ -n "$block" ] || { echo "FAIL: no kldevice lines in $readme"; exit 1; }

work=$(mktemp -d)
store=$work/store
mkdir -p "$store"
# The lines name the build as build/, from the top of a clone.
ln -s "$build" "$work/build"
export VEL_DEVICE_STORE="Z:${store//\//\\}"
k="$build/wine-run $build/out/kldevice.exe"
# A missed call adds to the count in the registry, which the tests share.
missed=$($k list calls </dev/null | sed -n 's/.*Missed Call Count \([0-9]*\).*/\1/p')
trap '$k missed "${missed:-0}" >/dev/null </dev/null; rm -rf "$work"' EXIT

# Every name the lines capture a command's output in must hold a number.
checks=""
for name in $(printf '%s\n' "$block" | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)=\$(.*/\1/p'); do
  checks+="[[ \$$name =~ ^[0-9]+\$ ]] || { echo \"FAIL: $name holds '\$$name'\" | cat -A; exit 1; }"$'\n'
done
out=$(cd "$work" && bash -c "set -euo pipefail"$'\n'"$block"$'\n'"$checks" 2>&1 </dev/null)
rc=$?
printf '%s\n' "$out"
if [ $rc -ne 0 ]; then
  echo "FAIL: the README's kldevice lines stopped with exit code $rc"
  exit 1
fi
[ -n "$checks" ] || { echo "FAIL: the lines capture no id in a shell variable"; exit 1; }
# What they did, as the store lists it: the added contact deleted again, the
# message and the calls there.
listed=$($k list </dev/null)
for want in "Running late, 10 min" "Bo Chen" "+441632960003"; do
  [[ $listed == *"$want"* ]] || { echo "FAIL: '$want' is not in the store:"; echo "$listed"; exit 1; }
done
[[ $listed == *"contacts: 0"* ]] || { echo "FAIL: the added contact is still there:"; echo "$listed"; exit 1; }
echo "the README's kldevice lines ran as one script"
